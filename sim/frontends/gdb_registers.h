// The Cortex-M register file as GDB is told of it: the target description
// XML (org.gnu.gdb.arm.m-profile plus a system feature, as OpenOCD and QEMU
// expose an Armv6-M core) and the numbers and order that the g, G, p and P
// packets use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim/frontends/gdb_target.h"

namespace quillop::sim::gdb {

struct RegisterSlot {
  unsigned number;  // GDB's remote register number (p and P packets)
  CoreRegister reg;
};

// Every register in the order of the g packet.
std::span<const RegisterSlot> register_slots();

// The register behind remote number n, if there is one.
std::optional<CoreRegister> register_by_number(unsigned number);

// The document served for qXfer:features:read:target.xml.
std::string_view target_description_xml();

}  // namespace quillop::sim::gdb
