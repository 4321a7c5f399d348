#include "tests/system/register_sequence.h"

#include <cstdio>
#include <utility>

namespace quillop::system_test {

Step Store(const char* name, std::uint32_t address, unsigned width, std::uint32_t value) {
  return {Step::Kind::kStore, name, address, width, value, {}, {}};
}

Step Modify(const char* name, std::uint32_t address, unsigned width,
            std::function<std::uint32_t(std::uint32_t)> modify, unsigned readWidth) {
  return {Step::Kind::kModify, name, address, width, 0, std::move(modify), {}, readWidth};
}

Step WaitUntil(const char* name, std::uint32_t address, std::function<bool(std::uint32_t)> done) {
  return {Step::Kind::kWait, name, address, 1, 0, {}, std::move(done)};
}

namespace {

std::string Show(const Access& a) {
  char text[80];
  std::snprintf(text, sizeof text, "%s%u 0x%08X = 0x%X", a.write ? "store" : "load", a.width * 8,
                a.address, a.value);
  return text;
}

std::string Expected(const Step& step, const char* what) {
  return std::string("step ") + step.name + ": expected " + what;
}

}  // namespace

std::string MatchSequence(const std::vector<Access>& trace, const std::vector<Step>& steps) {
  std::size_t at = 0;
  auto next = [&](bool write, std::uint32_t address, unsigned width) -> const Access* {
    if (at == trace.size()) {
      return nullptr;
    }
    const Access& a = trace[at];
    if (a.write != write || a.address != address || a.width != width) {
      return nullptr;
    }
    ++at;
    return &a;
  };
  auto seen = [&] { return at < trace.size() ? Show(trace[at]) : std::string("the end of the trace"); };
  for (const Step& step : steps) {
    char what[96];
    switch (step.kind) {
      case Step::Kind::kStore: {
        std::snprintf(what, sizeof what, "store%u 0x%08X = 0x%X", step.width * 8, step.address, step.value);
        const Access* a = next(true, step.address, step.width);
        if (a == nullptr || a->value != step.value) {
          return Expected(step, what) + ", saw " + (a != nullptr ? Show(*a) : seen());
        }
        break;
      }
      case Step::Kind::kModify: {
        const unsigned readWidth = step.readWidth != 0 ? step.readWidth : step.width;
        std::snprintf(what, sizeof what, "load%u 0x%08X", readWidth * 8, step.address);
        const Access* read = next(false, step.address, readWidth);
        if (read == nullptr) {
          return Expected(step, what) + ", saw " + seen();
        }
        const std::uint32_t wanted = step.modify(read->value);
        std::snprintf(what, sizeof what, "store%u 0x%08X = 0x%X (from 0x%X)", step.width * 8, step.address,
                      wanted, read->value);
        const Access* write = next(true, step.address, step.width);
        if (write == nullptr || write->value != wanted) {
          return Expected(step, what) + ", saw " + (write != nullptr ? Show(*write) : seen());
        }
        break;
      }
      case Step::Kind::kWait: {
        std::snprintf(what, sizeof what, "loads of 0x%08X until the condition holds", step.address);
        for (;;) {
          const Access* read = next(false, step.address, step.width);
          if (read == nullptr) {
            return Expected(step, what) + ", saw " + seen();
          }
          if (step.done(read->value)) {
            break;
          }
        }
        break;
      }
    }
  }
  if (at != trace.size()) {
    return "after the last step, unexpected " + Show(trace[at]);
  }
  return {};
}

}  // namespace quillop::system_test
