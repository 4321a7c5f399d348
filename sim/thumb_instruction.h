// One ARMv6-M Thumb instruction as the virtual board needs to know it: how
// many core cycles it takes on the Cortex-M0+, whether it ends a basic block,
// and which memory it touches (to tell which instruction of a block made a
// peripheral access).
//
// Cycle figures are those of the Cortex-M0+ Technical Reference Manual
// (Arm DDI 0484, "Instruction set summary", zero-wait-state memory, the
// single-cycle multiplier the KL46Z implements):
//   data processing, MOVS, ADDS, CMP, MULS, extend, REV, ADR, ADD/SUB SP,
//   CPSID/CPSIE, NOP, hints ......................... 1
//   LDR*, STR* (any addressing mode) ................... 2
//   LDM, STM, PUSH, POP without PC ...................... 1 + N registers
//   POP with PC ......................................... 3 + N
//   B<cond> ............................................. 1 not taken, 2 taken
//   B, BX, BLX, MOV/ADD with PC as destination .......... 2
//   BL .................................................. 3
//   MSR, MRS, DMB, DSB, ISB ............................. 3
//   WFI, WFE ............................................ 2
// Flash wait states and the bus's peripheral wait states are not modelled:
// every access costs what the table says.
#pragma once

#include <cstdint>

namespace quillop::sim {

// The memory an instruction addresses, as a function of its registers.
struct MemoryShape {
  enum class Kind : std::uint8_t {
    kNone,
    kBaseImm,   // [Rn + imm]
    kBaseReg,   // [Rn + Rm]
    kLiteral,   // [Align(PC, 4) + imm]
    kMultiple,  // count words from [Rn], or below SP for PUSH
  };
  Kind kind = Kind::kNone;
  bool store = false;
  bool push = false;      // kMultiple: the words lie below SP
  std::uint8_t base = 0;  // register number
  std::uint8_t index = 0; // kBaseReg
  std::uint8_t width = 0; // bytes per access: 1, 2 or 4
  std::uint8_t count = 0; // kMultiple: number of words
  std::uint32_t imm = 0;
};

struct ThumbInstruction {
  std::uint8_t length = 2;       // bytes: 2, or 4 for BL, MSR, MRS, barriers
  std::uint8_t cycles = 1;       // when it does not branch, or always for B/BL/BX
  std::uint8_t taken_extra = 0;  // B<cond>: added when the branch is taken
  bool ends_block = false;       // writes PC
  bool self_branch = false;      // "b ." : a branch to its own address
  bool changes_primask = false;  // CPSID, CPSIE, MSR
  bool lowers_sp = false;        // PUSH, SUB SP, MSR MSP: a new stack depth may follow
  bool wait_for_interrupt = false;  // WFI
  // B<cond> to the instruction after it: taken or not, the next PC is the
  // same, so the cycle model must evaluate the condition (0..13) itself.
  std::int8_t condition_to_next = -1;
  MemoryShape memory;
};

// first: the halfword at the instruction's address; second: the one after
// (used only by 32-bit encodings).
ThumbInstruction DecodeThumb(std::uint16_t first, std::uint16_t second);

// Whether condition code `cond` (0 EQ .. 13 LE) holds for the APSR flags
// (N, Z, C, V in bits 31..28).
bool ConditionHolds(unsigned cond, std::uint32_t apsr);

// True if `first` starts a 32-bit Thumb encoding.
constexpr bool IsThumb32(std::uint16_t first) { return (first >> 11) >= 0x1D; }

}  // namespace quillop::sim
