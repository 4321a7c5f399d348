// A register sequence as a table of steps, matched against a trace: plain
// stores, read-modify-writes (the store must be a function of the value
// read) and polling waits (reads of one register until a condition holds).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/system/firmware_board.h"

namespace quillop::system_test {

struct Step {
  enum class Kind { kStore, kModify, kWait };
  Kind kind;
  const char* name;
  std::uint32_t address;
  unsigned width;        // bytes of the store (and of the read, unless readWidth)
  std::uint32_t value;   // kStore: the value stored
  std::function<std::uint32_t(std::uint32_t)> modify;  // kModify: store from read
  std::function<bool(std::uint32_t)> done;             // kWait: the read that ends it
  unsigned readWidth = 0;                              // kModify: when it differs
};

Step Store(const char* name, std::uint32_t address, unsigned width, std::uint32_t value);
Step Modify(const char* name, std::uint32_t address, unsigned width,
            std::function<std::uint32_t(std::uint32_t)> modify, unsigned readWidth = 0);
Step WaitUntil(const char* name, std::uint32_t address, std::function<bool(std::uint32_t)> done);

// Empty if `trace` is exactly `steps`, else where and how it differs.
std::string MatchSequence(const std::vector<Access>& trace, const std::vector<Step>& steps);

}  // namespace quillop::system_test
