#include "sim/chip/system_dma_bus.h"

#include <algorithm>

#include "sim/memory_map.h"

namespace quillop::sim {

Peripheral* SystemDmaBus::model_at(std::uint32_t address) const {
  const auto found = std::find_if(models_.begin(), models_.end(), [address](Peripheral* model) {
    return address - model->base() < model->size();
  });
  return found == models_.end() || !(*found)->clock_enabled() ? nullptr : *found;
}

bool SystemDmaBus::read(std::uint32_t address, unsigned width, std::uint32_t& value) {
  if (InFlash(address, width) || InSram(address, width)) {
    const std::uint8_t* bytes = memory_ ? memory_(address, width) : nullptr;
    if (bytes == nullptr) {
      return false;
    }
    value = 0;
    for (unsigned b = 0; b < width; ++b) {
      value |= std::uint32_t{bytes[b]} << (8 * b);
    }
    return true;
  }
  Peripheral* model = model_at(address);
  if (model == nullptr) {
    return false;
  }
  value = model->read(address - model->base(), width);
  return true;
}

bool SystemDmaBus::write(std::uint32_t address, unsigned width, std::uint32_t value) {
  if (InSram(address, width)) {
    std::uint8_t* bytes = memory_ ? memory_(address, width) : nullptr;
    if (bytes == nullptr) {
      return false;
    }
    for (unsigned b = 0; b < width; ++b) {
      bytes[b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    if (written_) {
      written_(address, width);
    }
    return true;
  }
  if (InFlash(address, width)) {
    return false;  // flash is programmed through the FTFA only
  }
  Peripheral* model = model_at(address);
  if (model == nullptr) {
    return false;
  }
  model->write(address - model->base(), width, value);
  return true;
}

}  // namespace quillop::sim
