// FTFA, the flash memory module (0x40020000): 8-bit registers, the layout
// and write rules that FtfaModel runs its commands on. FSEC, FOPT and
// FPROT0..3 load at reset from the flash configuration field; the values
// here are those of the field this firmware ships (FSEC 0xFE: unsecured;
// FOPT and FPROT 0xFF). FSTAT resets with CCIF set (idle, as after the
// reset sequence).
#include <cstdio>

#include "sim/chip/register_maps/register_maps.h"

namespace quillop::sim::register_maps {

RegisterMap Ftfa() {
  RegisterMap map = Module("FTFA", 0x40020000, ClockGate::kFtf);
  // FSTAT: CCIF (7, a 1 launches a command: FtfaModel) read-only here; RDCOLERR,
  // ACCERR, FPVIOL write-1-to-clear; MGSTAT0 read-only.
  map.registers.push_back(Reg8("FSTAT", 0x00, 0x80, 0x00, 0x70));
  // FCNFG: CCIE, RDCOLLIE, ERSSUSP; ERSAREQ read-only.
  map.registers.push_back(Reg8("FCNFG", 0x01, 0x00, 0xD0));
  map.registers.push_back(Reg8("FSEC", 0x02, 0xFE, 0x00));
  map.registers.push_back(Reg8("FOPT", 0x03, 0xFF, 0x00));
  // FCCOB0..B, big-endian within each word: FCCOB3 at offset 4.
  const unsigned order[12] = {3, 2, 1, 0, 7, 6, 5, 4, 0xB, 0xA, 9, 8};
  for (unsigned i = 0; i < 12; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "FCCOB%X", order[i]);
    map.registers.push_back(Reg8(name, 0x04 + i, 0x00, 0xFF));
  }
  // FPROT3..0: a protected region can only be added (a 0 written clears a bit).
  for (unsigned i = 0; i < 4; ++i) {
    RegisterDefinition fprot = Reg8("FPROT" + std::to_string(3 - i), 0x10 + i, 0xFF, 0x00);
    fprot.w0c = 0xFF;
    map.registers.push_back(fprot);
  }
  return map;
}

}  // namespace quillop::sim::register_maps
