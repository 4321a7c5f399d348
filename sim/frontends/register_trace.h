// The register-access trace: one line per load or store that reached a
// peripheral or the core's private peripherals, in program order, after a
// header line naming the columns:
//
//   time_s       cycle  pc          op  bits  register     value
//   0.000000042      2  0x000004c4  W   32    SIM_COPC     0x00000000
//
// time_s is virtual time, cycle the core cycle stamp, op R or W, bits the
// access width, register the reference-manual name (the address where the
// model has no name for it), value what was read or stored, as wide as the
// access.
#pragma once

#include <ostream>

#include "sim/board.h"
#include "sim/frontends/cycle_clock.h"

namespace quillop::sim {

class RegisterTraceWriter {
 public:
  RegisterTraceWriter(std::ostream& out, double core_hz);

  // The core clock changed at `at` (keeps time_s right across SystemInit).
  void set_core_clock(Cycles at, double core_hz) { clock_.set_rate(at, core_hz); }
  void write(const RegisterAccess& access);

 private:
  std::ostream& out_;
  CycleClock clock_;
};

}  // namespace quillop::sim
