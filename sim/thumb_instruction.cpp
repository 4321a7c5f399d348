#include "sim/thumb_instruction.h"

#include <bit>

namespace quillop::sim {
namespace {

constexpr std::uint8_t kSp = 13;
constexpr std::uint8_t kPc = 15;

std::uint8_t RegisterCount(unsigned list) {
  return static_cast<std::uint8_t>(std::popcount(list));
}

MemoryShape BaseImm(unsigned base, std::uint32_t imm, unsigned width, bool store) {
  MemoryShape m;
  m.kind = MemoryShape::Kind::kBaseImm;
  m.base = static_cast<std::uint8_t>(base);
  m.imm = imm;
  m.width = static_cast<std::uint8_t>(width);
  m.store = store;
  return m;
}

MemoryShape Multiple(unsigned base, unsigned count, bool store, bool push) {
  MemoryShape m;
  m.kind = MemoryShape::Kind::kMultiple;
  m.base = static_cast<std::uint8_t>(base);
  m.count = static_cast<std::uint8_t>(count);
  m.width = 4;
  m.store = store;
  m.push = push;
  return m;
}

ThumbInstruction Branch(std::uint8_t cycles) {
  ThumbInstruction in;
  in.cycles = cycles;
  in.ends_block = true;
  return in;
}

// ADD, CMP, MOV on high registers; BX and BLX.
ThumbInstruction SpecialDataOrBranch(std::uint16_t hw) {
  const unsigned op = (hw >> 8) & 3U;
  if (op == 3) {
    return Branch(2);
  }
  const unsigned rd = (hw & 7U) | ((hw >> 4) & 8U);
  ThumbInstruction in;
  if (op != 1 && rd == kPc) {
    in = Branch(2);
  } else if (op != 1 && rd == kSp) {
    in.lowers_sp = true;
  }
  return in;
}

// Loads and stores with a register offset: STR STRH STRB LDRSB LDR LDRH LDRB LDRSH.
ThumbInstruction RegisterOffset(std::uint16_t hw) {
  static constexpr std::uint8_t kWidth[8] = {4, 2, 1, 1, 4, 2, 1, 2};
  const unsigned op = (hw >> 9) & 7U;
  ThumbInstruction in;
  in.cycles = 2;
  in.memory.kind = MemoryShape::Kind::kBaseReg;
  in.memory.base = static_cast<std::uint8_t>((hw >> 3) & 7U);
  in.memory.index = static_cast<std::uint8_t>((hw >> 6) & 7U);
  in.memory.width = kWidth[op];
  in.memory.store = op < 3;
  return in;
}

ThumbInstruction LoadStoreImmediate(std::uint16_t hw) {
  ThumbInstruction in;
  in.cycles = 2;
  const bool load = ((hw >> 11) & 1U) != 0;
  const unsigned imm5 = (hw >> 6) & 31U;
  const unsigned base = (hw >> 3) & 7U;
  switch (hw >> 12) {
    case 0x6: in.memory = BaseImm(base, imm5 * 4U, 4, !load); break;
    case 0x7: in.memory = BaseImm(base, imm5, 1, !load); break;
    case 0x8: in.memory = BaseImm(base, imm5 * 2U, 2, !load); break;
    default: in.memory = BaseImm(kSp, (hw & 0xFFU) * 4U, 4, !load); break;  // 0x9
  }
  return in;
}

ThumbInstruction Miscellaneous(std::uint16_t hw) {
  ThumbInstruction in;
  if ((hw & 0xFF80) == 0xB080) {  // SUB SP, #imm
    in.lowers_sp = true;
  } else if ((hw & 0xFE00) == 0xB400) {  // PUSH {list, LR}
    const std::uint8_t n = RegisterCount((hw & 0xFFU) | ((hw & 0x100U) << 6));
    in.cycles = static_cast<std::uint8_t>(1 + n);
    in.memory = Multiple(kSp, n, true, true);
    in.lowers_sp = true;
  } else if ((hw & 0xFFE0) == 0xB660) {  // CPSIE / CPSID
    in.changes_primask = (hw & 2U) != 0;
  } else if ((hw & 0xFE00) == 0xBC00) {  // POP {list, PC}: N counts the list without PC
    const bool pc = (hw & 0x100U) != 0;
    const std::uint8_t n = RegisterCount(hw & 0xFFU);
    in.cycles = static_cast<std::uint8_t>((pc ? 3 : 1) + n);
    in.ends_block = pc;
    in.memory = Multiple(kSp, n + (pc ? 1U : 0U), false, false);
  } else if ((hw & 0xFF00) == 0xBE00) {  // BKPT
    in.ends_block = true;
  } else if ((hw & 0xFF0F) == 0xBF00) {  // hints
    const unsigned hint = (hw >> 4) & 0xFU;
    if (hint == 2 || hint == 3) {
      in.cycles = 2;
      in.wait_for_interrupt = hint == 3;
    }
  }
  return in;
}

ThumbInstruction ConditionalOrSupervisor(std::uint16_t hw) {
  const unsigned cond = (hw >> 8) & 0xFU;
  if (cond >= 0xE) {  // UDF, SVC: an exception follows
    return Branch(1);
  }
  ThumbInstruction in = Branch(1);
  in.taken_extra = 1;
  if ((hw & 0xFFU) == 0xFF) {  // offset -2 + 4: the next instruction
    in.condition_to_next = static_cast<std::int8_t>(cond);
  }
  return in;
}

ThumbInstruction Decode32(std::uint16_t hw, std::uint16_t hw2) {
  ThumbInstruction in;
  in.length = 4;
  if ((hw & 0xF800) == 0xF000 && (hw2 & 0xD000) == 0xD000) {  // BL
    in = Branch(3);
    in.length = 4;
  } else if ((hw & 0xFFF0) == 0xF380 && (hw2 & 0xFF00) == 0x8800) {  // MSR
    in.cycles = 3;
    const unsigned sysm = hw2 & 0xFFU;
    in.changes_primask = sysm == 16;
    in.lowers_sp = sysm == 8 || sysm == 9 || sysm == 20;
  } else if ((hw == 0xF3EF && (hw2 & 0xF000) == 0x8000) ||    // MRS
             (hw == 0xF3BF && (hw2 & 0xFF00) == 0x8F00)) {   // DSB, DMB, ISB
    in.cycles = 3;
  } else {  // not an ARMv6-M instruction: the core faults
    in.ends_block = true;
  }
  return in;
}

}  // namespace

bool ConditionHolds(unsigned cond, std::uint32_t apsr) {
  const bool n = ((apsr >> 31) & 1U) != 0;
  const bool z = ((apsr >> 30) & 1U) != 0;
  const bool c = ((apsr >> 29) & 1U) != 0;
  const bool v = ((apsr >> 28) & 1U) != 0;
  switch (cond) {
    case 0: return z;
    case 1: return !z;
    case 2: return c;
    case 3: return !c;
    case 4: return n;
    case 5: return !n;
    case 6: return v;
    case 7: return !v;
    case 8: return c && !z;
    case 9: return !c || z;
    case 10: return n == v;
    case 11: return n != v;
    case 12: return !z && n == v;
    case 13: return z || n != v;
    default: return true;
  }
}

ThumbInstruction DecodeThumb(std::uint16_t hw, std::uint16_t hw2) {
  if (IsThumb32(hw)) {
    return Decode32(hw, hw2);
  }
  switch (hw >> 12) {
    case 0x4:
      if ((hw >> 10) == 0x11) {
        return SpecialDataOrBranch(hw);
      }
      if ((hw >> 11) == 0x9) {  // LDR Rt, [PC, #imm]
        ThumbInstruction in;
        in.cycles = 2;
        in.memory.kind = MemoryShape::Kind::kLiteral;
        in.memory.imm = (hw & 0xFFU) * 4U;
        in.memory.width = 4;
        return in;
      }
      return {};  // data processing, MULS included
    case 0x5:
      return RegisterOffset(hw);
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
      return LoadStoreImmediate(hw);
    case 0xB:
      return Miscellaneous(hw);
    case 0xC: {  // STM, LDM
      ThumbInstruction in;
      const std::uint8_t n = RegisterCount(hw & 0xFFU);
      in.cycles = static_cast<std::uint8_t>(1 + n);
      in.memory = Multiple((hw >> 8) & 7U, n, ((hw >> 11) & 1U) == 0, false);
      return in;
    }
    case 0xD:
      return ConditionalOrSupervisor(hw);
    case 0xE: {  // B
      ThumbInstruction in = Branch(2);
      in.self_branch = hw == 0xE7FE;
      return in;
    }
    default:
      return {};  // shifts, add/sub, move/compare immediate, ADR, ADD SP
  }
}

}  // namespace quillop::sim
