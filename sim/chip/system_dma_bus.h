// The system bus as DMA0 sees it: flash (read-only) and SRAM through the
// memory the board holds, the peripheral windows through their models. A
// hole, a store to flash, or a model whose clock gate is off, faults.
// The core's private peripherals (NVIC, SCB, SysTick) are not on this bus.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/chip/dma.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class SystemDmaBus final : public DmaBus {
 public:
  // The host bytes behind [address, address + length) of flash or SRAM, or
  // nullptr.
  using Memory = std::function<std::uint8_t*(std::uint32_t address, std::uint32_t length)>;

  // The bytes of SRAM [address, address + length) were written (the core
  // decodes again whatever code it had decoded there).
  using Written = std::function<void(std::uint32_t address, std::uint32_t length)>;

  explicit SystemDmaBus(const std::vector<Peripheral*>& models) : models_(models) {}
  void connect_memory(Memory memory, Written written = {}) {
    memory_ = std::move(memory);
    written_ = std::move(written);
  }

  bool read(std::uint32_t address, unsigned width, std::uint32_t& value) override;
  bool write(std::uint32_t address, unsigned width, std::uint32_t value) override;

 private:
  Peripheral* model_at(std::uint32_t address) const;

  const std::vector<Peripheral*>& models_;
  Memory memory_;
  Written written_;
};

}  // namespace quillop::sim
