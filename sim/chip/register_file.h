// A module of the KL46Z that answers with its registers only: each register
// as the reference manual's memory map lists it, reset value and which bits
// a write stores, clears or leaves alone. Nothing happens beyond that: no
// counter counts, no flag sets, no interrupt is raised.
//
// Access: every byte lane of an access that falls on a register reaches it,
// so a wide access to a module of 8-bit registers covers the registers at
// the following offsets (as the peripheral bridge does); bytes of the access
// on no register read 0 and ignore writes. An access that falls on no
// register at all, or whose width a register it touches does not allow, is
// a hole and faults on the bus. The first access in a run (a chip reset
// does not count) reports once that the module has no functional model.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip/sim.h"
#include "sim/peripheral.h"

namespace quillop::sim {

// Access widths a register allows, as a bit set of byte counts.
inline constexpr std::uint8_t kByteAccess = 1;
inline constexpr std::uint8_t kHalfAccess = 2;
inline constexpr std::uint8_t kWordAccess = 4;
inline constexpr std::uint8_t kAnyAccess = kByteAccess | kHalfAccess | kWordAccess;

struct RegisterDefinition {
  std::string name;                  // the manual's name without the module: "SC", "C0V"
  std::uint32_t offset = 0;          // from the module's base
  unsigned size = 4;                 // bytes: 1, 2 or 4
  std::uint32_t reset = 0;           // the manual's reset value
  std::uint32_t writable = 0;        // bits a write stores
  std::uint32_t w1c = 0;             // bits a written 1 clears (a 0 leaves them)
  std::uint32_t w0c = 0;             // bits a written 0 clears (a 1 leaves them)
  std::uint8_t widths = kAnyAccess;  // widths an access may have
};
// Every other bit is read-only: it keeps its reset value. Write-only bits
// (commands such as DMA_DCR[START]) are read-only zeros here: they read 0
// and, with no functional model, a write to them does nothing.

// One module's map: where it answers, which gate clocks it, its registers.
struct RegisterMap {
  std::string name;    // "TPM0"
  std::string prefix;  // of register names, when not name ("LCD" for SLCD)
  std::uint32_t base = 0;
  std::uint32_t size = 0x1000;    // the module's slot; holes inside fault
  std::optional<ClockGate> gate;  // SIM_SCGCx gate; none: never gated
  bool functional = false;        // the registers are all there is (ROM table)
  std::vector<RegisterDefinition> registers;
};

class RegisterFile final : public Peripheral {
 public:
  // gate_on is consulted when the map has a gate.
  RegisterFile(PeripheralContext& context, RegisterMap map, std::function<bool()> gate_on = {});

  std::string_view name() const override { return map_.name; }
  std::uint32_t base() const override { return map_.base; }
  std::uint32_t size() const override { return map_.size; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override;
  bool decodes(std::uint32_t offset, unsigned width) const override;
  std::string_view register_name(std::uint32_t offset) const override;

  const RegisterMap& map() const { return map_; }
  // The register at offset's current value (for tests and a debugger).
  std::uint32_t value_at(std::uint32_t offset) const;
  // The hardware side of a model built on a register file: sets the
  // register at offset whatever its write rules (flags, status, counters).
  void set_value_at(std::uint32_t offset, std::uint32_t value);

 private:
  int register_at(std::uint32_t offset) const;
  void report_first_use();

  PeripheralContext& context_;
  RegisterMap map_;
  std::function<bool()> gate_on_;
  std::vector<std::string> full_names_;  // "TPM0_SC"
  std::vector<std::int16_t> owner_;      // per byte of the window: register index or -1
  std::vector<std::uint32_t> values_;
  bool reported_ = false;
};

}  // namespace quillop::sim
