#include "sim/frontends/gdb_registers.h"

#include <algorithm>
#include <array>

namespace quillop::sim::gdb {
namespace {

// xPSR is number 25 in GDB's Arm numbering: 16..24 once held the FPA
// registers, which no Cortex-M has. The g packet leaves no room for gaps.
constexpr std::array<RegisterSlot, 21> kSlots = {{
    {0, CoreRegister::kR0},
    {1, CoreRegister{1}},
    {2, CoreRegister{2}},
    {3, CoreRegister{3}},
    {4, CoreRegister{4}},
    {5, CoreRegister{5}},
    {6, CoreRegister{6}},
    {7, CoreRegister{7}},
    {8, CoreRegister{8}},
    {9, CoreRegister{9}},
    {10, CoreRegister{10}},
    {11, CoreRegister{11}},
    {12, CoreRegister::kR12},
    {13, CoreRegister::kSp},
    {14, CoreRegister::kLr},
    {15, CoreRegister::kPc},
    {25, CoreRegister::kXpsr},
    {26, CoreRegister::kMsp},
    {27, CoreRegister::kPsp},
    {28, CoreRegister::kPrimask},
    {29, CoreRegister::kControl},
}};

constexpr std::string_view kTargetXml = R"(<?xml version="1.0"?>
<!DOCTYPE target SYSTEM "gdb-target.dtd">
<target version="1.0">
  <architecture>arm</architecture>
  <feature name="org.gnu.gdb.arm.m-profile">
    <reg name="r0" bitsize="32" regnum="0" type="uint32" group="general"/>
    <reg name="r1" bitsize="32" type="uint32" group="general"/>
    <reg name="r2" bitsize="32" type="uint32" group="general"/>
    <reg name="r3" bitsize="32" type="uint32" group="general"/>
    <reg name="r4" bitsize="32" type="uint32" group="general"/>
    <reg name="r5" bitsize="32" type="uint32" group="general"/>
    <reg name="r6" bitsize="32" type="uint32" group="general"/>
    <reg name="r7" bitsize="32" type="uint32" group="general"/>
    <reg name="r8" bitsize="32" type="uint32" group="general"/>
    <reg name="r9" bitsize="32" type="uint32" group="general"/>
    <reg name="r10" bitsize="32" type="uint32" group="general"/>
    <reg name="r11" bitsize="32" type="uint32" group="general"/>
    <reg name="r12" bitsize="32" type="uint32" group="general"/>
    <reg name="sp" bitsize="32" type="data_ptr" group="general"/>
    <reg name="lr" bitsize="32" type="uint32" group="general"/>
    <reg name="pc" bitsize="32" type="code_ptr" group="general"/>
    <reg name="xpsr" bitsize="32" regnum="25" type="uint32" group="general"/>
  </feature>
  <feature name="org.gnu.gdb.arm.m-system">
    <reg name="msp" bitsize="32" regnum="26" type="data_ptr" group="system"/>
    <reg name="psp" bitsize="32" regnum="27" type="data_ptr" group="system"/>
    <reg name="primask" bitsize="32" regnum="28" type="uint32" group="system"/>
    <reg name="control" bitsize="32" regnum="29" type="uint32" group="system"/>
  </feature>
</target>
)";

}  // namespace

std::span<const RegisterSlot> register_slots() { return kSlots; }

std::optional<CoreRegister> register_by_number(unsigned number) {
  const auto* found =
      std::find_if(kSlots.begin(), kSlots.end(), [number](const RegisterSlot& slot) { return slot.number == number; });
  if (found == kSlots.end()) return std::nullopt;
  return found->reg;
}

std::string_view target_description_xml() { return kTargetXml; }

}  // namespace quillop::sim::gdb
