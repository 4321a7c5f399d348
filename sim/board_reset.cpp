// The board's construction, its image, the chip reset and the core's
// registers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/board_impl.h"
#include "sim/chip/kl46z_peripherals.h"
#include "sim/frdm/frdm_parts.h"
#include "sim/hex.h"

namespace quillop::sim {
namespace {

constexpr std::uint32_t kSectorSize = 1024;  // the flash's erase unit

CoreMemory MemoryOf(std::vector<std::uint8_t>& flash, std::vector<std::uint8_t>& ram) {
  return CoreMemory{flash.data(), kFlashSize, ram.data(), kSramBase, kSramSize};
}

}  // namespace

Board::Impl::Impl(const ElfImage& image, const BoardOptions& options)
    : image_(image),
      options_(options),
      flash_(kFlashSize, 0xFF),
      ram_(kSramSize, options.ram_fill),
      core_(MemoryOf(flash_, ram_), *this, nvic_),
      scs_(*this, nvic_, core_) {
  load_image();
  core_.set_fast_forward(options_.fast_forward);
  if (options_.semihosting) {
    core_.set_semihosting(this);
  }
  chip_ = std::make_unique<Kl46zPeripherals>(*this, options_);
  core_.set_sleep_controller(this);
  // DMA0 reaches flash and SRAM, the buffers the core runs from; its
  // stores drop the code the core decoded there, as the core's own do.
  chip_->connect_memory(
      [this](std::uint32_t address, std::uint32_t length) { return host_pointer(address, length); },
      [this](std::uint32_t address, std::uint32_t length) { core_.invalidate_code(address, length); });
  frdm_ = std::make_unique<FrdmParts>(*this, *chip_);
  // The I2C sensors sample in virtual seconds, whatever the core clock.
  chip_->accelerometer().set_clock([this] { return seconds(); });
  chip_->magnetometer().set_clock([this] { return seconds(); });
  frdm_->on_lcd_changed = [this](const std::string& text, Cycles when) {
    for (const LcdListener& listener : lcd_listeners_) {
      if (listener) listener(text, when);
    }
  };
  chip_->wiring().on_leds_changed = [this](const LedState& leds, Cycles when) {
    for (const LedListener& listener : led_listeners_) {
      if (listener) listener(leds, when);
    }
    if (predicate_ != nullptr) {
      core_.request_return();
    }
  };
  map_peripherals();
  chip_reset(true);
}

Board::Impl::~Impl() = default;

void Board::Impl::load_image() {
  for (const ElfSegment& segment : image_.segments) {
    const auto length = static_cast<std::uint32_t>(segment.bytes.size());
    if (length != 0 && !InFlash(segment.paddr, length)) {
      throw std::invalid_argument(image_.path + ": segment at " + Hex(segment.paddr) + " (" +
                                  std::to_string(length) + " bytes) loads outside flash");
    }
  }
  // Copied into the buffer the core already points at.
  std::vector<std::uint8_t> programmed = image_.flash_bytes(kFlashBase, kFlashSize);
  programmed.resize(kFlashSize, 0xFF);
  if (options_.flash_contents.empty()) {
    std::copy(programmed.begin(), programmed.end(), flash_.begin());
    return;
  }
  if (options_.flash_contents.size() != kFlashSize) {
    throw std::invalid_argument("the flash contents hold " +
                                std::to_string(options_.flash_contents.size()) + " bytes, not " +
                                std::to_string(kFlashSize));
  }
  std::copy(options_.flash_contents.begin(), options_.flash_contents.end(), flash_.begin());
  // As a programmer does: each sector the image occupies erased and written.
  for (const ElfSegment& segment : image_.segments) {
    if (segment.bytes.empty()) {
      continue;
    }
    const std::uint32_t start = segment.paddr - kFlashBase;
    const std::uint32_t first = start / kSectorSize * kSectorSize;
    const auto end = start + static_cast<std::uint32_t>(segment.bytes.size());
    const std::uint32_t last = (end + kSectorSize - 1) / kSectorSize * kSectorSize;
    std::copy(programmed.data() + first, programmed.data() + last, flash_.data() + first);
  }
}

void Board::Impl::chip_reset(bool power_on) {
  const Cycles now = std::max(core_.cycles(), scheduler_.now());
  core_.skip_to(now);
  scheduler_.clear(now);
  nvic_.reset();
  if (!chip_->power().retains_ram_over_reset()) {  // a reset ending VLLS3 keeps SRAM
    std::fill(ram_.begin(), ram_.end(), options_.ram_fill);
  }
  report_.reset();
  stuck_ = false;
  reset_requested_ = false;
  resume_from_breakpoint_ = false;
  if (!power_on) {
    ++stats_.chip_resets;
  }
  scs_.reset();
  chip_->reset(power_on ? ResetCause::kPowerOn : reset_cause_);
  reset_cause_ = ResetCause::kPin;
  core_.reset();
  // A reset vector that is no Thumb address in flash or SRAM locks the core
  // up at once: resetting again would change nothing, so that lockup stays.
  const std::uint32_t entry = read_flash_word(4);
  lockup_resets_ = (entry & 1U) != 0 && (InFlash(entry & ~1U, 2) || InSram(entry & ~1U, 2)) &&
                   !core_.locked_up();
  if (core_.locked_up()) {
    report_lockup();
  }
}

void Board::Impl::entering_sleep(bool deep, bool wake_pending) {
  chip_->power().enter_sleep(deep, wake_pending);
}

bool Board::Impl::may_wake(bool wake_pending) { return chip_->power().wakes(wake_pending); }

void Board::Impl::woke() { chip_->power().wake(); }

std::uint32_t Board::Impl::reg(Reg r) const {
  const auto n = static_cast<unsigned>(r);
  if (n < 16) {
    return core_.reg(n);
  }
  switch (r) {
    case Reg::XPSR: return core_.xpsr();
    case Reg::MSP: return core_.msp();
    case Reg::PSP: return core_.psp();
    case Reg::PRIMASK: return core_.primask() ? 1U : 0U;
    default: return core_.control();
  }
}

void Board::Impl::set_reg(Reg r, std::uint32_t value) {
  const auto n = static_cast<unsigned>(r);
  if (n < 16) {
    core_.set_reg(n, value);
    return;
  }
  switch (r) {
    // A debugger writes the flags; the Thumb bit stays, as GDB expects.
    case Reg::XPSR: core_.set_xpsr(value | 0x01000000U); break;
    case Reg::MSP: core_.set_msp(value); break;
    case Reg::PSP: core_.set_psp(value); break;
    case Reg::PRIMASK: core_.set_primask((value & 1U) != 0); break;
    default: core_.set_control(value); break;
  }
}

std::uint8_t* Board::Impl::host_pointer(std::uint32_t address, std::uint32_t length) {
  if (InFlash(address, length)) {
    return flash_.data() + (address - kFlashBase);
  }
  if (address - kSramBase < kSramSize && kSramSize - (address - kSramBase) >= length) {
    return ram_.data() + (address - kSramBase);
  }
  return nullptr;
}

std::uint32_t Board::Impl::read_flash_word(std::uint32_t address) const {
  std::uint32_t word = 0;
  if (InFlash(address, 4)) {
    std::memcpy(&word, flash_.data() + (address - kFlashBase), 4);
  }
  return word;
}

}  // namespace quillop::sim
