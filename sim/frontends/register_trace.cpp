#include "sim/frontends/register_trace.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillop::sim {

RegisterTraceWriter::RegisterTraceWriter(std::ostream& out, double core_hz) : out_(out), clock_(core_hz) {
  out_ << "# time_s          cycle  pc          op  bits  register      value\n";
}

void RegisterTraceWriter::write(const RegisterAccess& access) {
  char address[16];
  std::snprintf(address, sizeof address, "0x%08x", access.address);
  const std::string name = access.name.empty() ? std::string(address) : std::string(access.name);
  const int digits = static_cast<int>(access.width * 2);
  const std::uint32_t value =
      access.width >= 4 ? access.value : access.value & ((1U << (access.width * 8U)) - 1U);
  char line[160];
  std::snprintf(line, sizeof line, "%.9f %12llu  0x%08x  %c   %-4u  %-12s  0x%0*x\n", clock_.seconds(access.when),
                static_cast<unsigned long long>(access.when), access.pc, access.write ? 'W' : 'R',
                access.width * 8, name.c_str(), digits, value);
  out_ << line;
}

}  // namespace quillop::sim
