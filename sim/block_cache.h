// Basic blocks as the core executes them, decoded once: their cycle cost,
// their instructions' offsets and memory shapes, and the few facts the run
// loop watches for (PRIMASK or SP may have changed, a branch to itself,
// WFI).
//
// The cost of a block is the sum of its instructions' cycles with a final
// conditional branch counted as not taken; taken_extra is added when the
// next block is not the fall-through. Blocks in flash are cached by start
// address (flash changes only through the debugger, which invalidates);
// blocks in SRAM are decoded afresh every time, since code there may change.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "sim/scheduler.h"
#include "sim/thumb_instruction.h"

namespace quillop::sim {

struct BlockStep {
  std::uint16_t offset;         // from the block's start
  std::uint16_t cycles_before;  // cost of the instructions before this one
  ThumbInstruction instruction;
};

struct DecodedBlock {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  Cycles cycles = 0;
  std::uint8_t taken_extra = 0;
  bool changes_primask = false;
  bool lowers_sp = false;
  bool self_loop = false;  // the block is "b ." and nothing else
  bool stores = false;     // some instruction writes memory
  std::vector<BlockStep> steps;

  std::uint32_t end() const { return address + size; }
  // Cycles of the instructions that start before `pc` (pc inside the block).
  Cycles cycles_before(std::uint32_t pc) const;
  // Index of the step that starts at pc, or steps.size().
  std::size_t step_at(std::uint32_t pc) const;
};

// Decodes a block from halfwords; fetch(address) returns the halfword there.
DecodedBlock DecodeBlock(std::uint32_t address, std::uint32_t size,
                         const std::function<std::uint16_t(std::uint32_t)>& fetch);

class BlockCache {
 public:
  using Fetch = std::function<std::uint16_t(std::uint32_t)>;
  BlockCache(std::uint32_t cached_base, std::uint32_t cached_size, Fetch fetch);

  const DecodedBlock& get(std::uint32_t address, std::uint32_t size);
  // Decoded afresh and not kept (the memory is about to change back).
  const DecodedBlock& uncached(std::uint32_t address, std::uint32_t size);
  void invalidate();

 private:
  std::uint32_t base_;
  std::uint32_t size_;
  Fetch fetch_;
  // Per halfword of the cached range: the block decoded there, or null. The
  // deque never moves its elements, so the pointers stay good until
  // invalidate().
  std::vector<DecodedBlock*> index_;
  std::deque<DecodedBlock> blocks_;
  DecodedBlock uncached_;
};

}  // namespace quillop::sim
