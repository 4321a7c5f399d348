// The --stats report printed when the board ends: how much ran, how fast
// against the wall clock, how deep the stack went, how long interrupts
// stayed masked, and what each interrupt handler cost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/board.h"

namespace quillop::sim {

struct RunFigures {
  double virtual_seconds = 0;
  double wall_seconds = 0;
  std::uint32_t stack_top = 0;    // initial SP, the stack grows down from it
  std::uint32_t stack_size = 0;   // bytes reserved for it
};

// `name_exception(n)` names exception n; `name_address(a)` says where a
// code address lies ("PutChar+6"), or is empty.
std::string format_stats(const BoardStats& stats, const RunFigures& figures,
                         const std::function<std::string(unsigned)>& name_exception,
                         const std::function<std::string(std::uint32_t)>& name_address);

}  // namespace quillop::sim
