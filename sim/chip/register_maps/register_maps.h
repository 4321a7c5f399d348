// The memory maps of the KL46Z modules that the board runs as register files
// (see RegisterFile), one function per module, from the module's "Memory map
// and register definition" section of the reference manual
// (KL46P121M48SF4RM). Each table lives in a file named after its module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sim/chip/register_file.h"

namespace quillop::sim::register_maps {

// A module's map with no registers yet: name, base, its clock gate if any.
inline RegisterMap Module(std::string name, std::uint32_t base,
                          std::optional<ClockGate> gate = std::nullopt) {
  RegisterMap map;
  map.name = std::move(name);
  map.base = base;
  map.gate = gate;
  return map;
}

// RegisterDefinition shorthands: name, offset, reset value, writable bits, w1c bits.
inline RegisterDefinition Reg(std::string name, std::uint32_t offset, unsigned size, std::uint32_t reset,
                        std::uint32_t writable, std::uint32_t w1c) {
  RegisterDefinition definition;
  definition.name = std::move(name);
  definition.offset = offset;
  definition.size = size;
  definition.reset = reset;
  definition.writable = writable;
  definition.w1c = w1c;
  return definition;
}
inline RegisterDefinition Reg8(std::string name, std::uint32_t offset, std::uint32_t reset,
                         std::uint32_t writable, std::uint32_t w1c = 0) {
  return Reg(std::move(name), offset, 1, reset, writable, w1c);
}
inline RegisterDefinition Reg16(std::string name, std::uint32_t offset, std::uint32_t reset,
                          std::uint32_t writable, std::uint32_t w1c = 0) {
  return Reg(std::move(name), offset, 2, reset, writable, w1c);
}
inline RegisterDefinition Reg32(std::string name, std::uint32_t offset, std::uint32_t reset,
                          std::uint32_t writable, std::uint32_t w1c = 0) {
  return Reg(std::move(name), offset, 4, reset, writable, w1c);
}

// The CoreSight identification block at 0xFD0..0xFFC of a debug component:
// PERIPHID4..7, PERIPHID0..3, COMPID0..3, all read-only.
void AddCoreSightIds(RegisterMap& map, const std::uint8_t (&periph_id)[8],
                     const std::uint8_t (&component_id)[4]);

RegisterMap Aips();            // 0x40000000
RegisterMap Ftfa();            // 0x40020000 (the FTFA model's registers)
RegisterMap I2s0();            // 0x4002F000
RegisterMap Usb0();            // 0x40072000
RegisterMap Rcm();             // 0x4007F000 (the RCM model's registers)
RegisterMap Mtb();             // 0xF0000000
RegisterMap MtbDwt();          // 0xF0001000
RegisterMap RomTable();        // 0xF0002000
RegisterMap Mcm();             // 0xF0003000

}  // namespace quillop::sim::register_maps
