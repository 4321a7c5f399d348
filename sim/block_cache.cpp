#include "sim/block_cache.h"

#include <algorithm>
#include <utility>

namespace quillop::sim {

Cycles DecodedBlock::cycles_before(std::uint32_t pc) const {
  const std::size_t i = step_at(pc);
  return i < steps.size() ? steps[i].cycles_before : cycles;
}

std::size_t DecodedBlock::step_at(std::uint32_t pc) const {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (address + steps[i].offset >= pc) {
      return i;
    }
  }
  return steps.size();
}

DecodedBlock DecodeBlock(std::uint32_t address, std::uint32_t size,
                         const std::function<std::uint16_t(std::uint32_t)>& fetch) {
  DecodedBlock block;
  block.address = address;
  block.size = size;
  std::uint32_t offset = 0;
  Cycles cycles = 0;
  while (offset < size) {
    const std::uint16_t first = fetch(address + offset);
    const std::uint16_t second = IsThumb32(first) ? fetch(address + offset + 2) : 0;
    const ThumbInstruction in = DecodeThumb(first, second);
    block.steps.push_back(BlockStep{static_cast<std::uint16_t>(offset),
                                    static_cast<std::uint16_t>(cycles), in});
    cycles += in.cycles;
    block.changes_primask = block.changes_primask || in.changes_primask;
    block.lowers_sp = block.lowers_sp || in.lowers_sp;
    block.stores = block.stores || in.memory.store;
    block.taken_extra = in.taken_extra;  // only the last instruction may branch
    offset += in.length;
  }
  block.cycles = cycles;
  block.self_loop = block.steps.size() == 1 && block.steps[0].instruction.self_branch;
  return block;
}

BlockCache::BlockCache(std::uint32_t cached_base, std::uint32_t cached_size, Fetch fetch)
    : base_(cached_base), size_(cached_size), fetch_(std::move(fetch)), index_(cached_size / 2, nullptr) {}

const DecodedBlock& BlockCache::get(std::uint32_t address, std::uint32_t size) {
  if (address - base_ >= size_) {
    uncached_ = DecodeBlock(address, size, fetch_);
    return uncached_;
  }
  DecodedBlock*& slot = index_[(address - base_) / 2];
  if (slot != nullptr) {
    if (slot->size == size) {
      return *slot;
    }
    // The core split the block differently (a breakpoint, a step): decode anew.
    *slot = DecodeBlock(address, size, fetch_);
    return *slot;
  }
  slot = &blocks_.emplace_back(DecodeBlock(address, size, fetch_));
  return *slot;
}

const DecodedBlock& BlockCache::uncached(std::uint32_t address, std::uint32_t size) {
  uncached_ = DecodeBlock(address, size, fetch_);
  return uncached_;
}

void BlockCache::invalidate() {
  std::fill(index_.begin(), index_.end(), nullptr);
  blocks_.clear();
}

}  // namespace quillop::sim
