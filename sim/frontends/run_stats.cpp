#include "sim/frontends/run_stats.h"

#include <cstdarg>
#include <cstdio>

namespace quillop::sim {
namespace {

__attribute__((format(printf, 2, 3))) void line(std::string& out, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out += text;
}

double share(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

}  // namespace

std::string format_stats(const BoardStats& stats, const RunFigures& figures,
                         const std::function<std::string(unsigned)>& name_exception,
                         const std::function<std::string(std::uint32_t)>& name_address) {
  std::string out = "quillop-board statistics\n";
  line(out, "  instructions          %llu\n", static_cast<unsigned long long>(stats.instructions));
  line(out, "  cycles                %llu\n", static_cast<unsigned long long>(stats.cycles));
  line(out, "  virtual time          %.6f s\n", figures.virtual_seconds);
  line(out, "  wall time             %.6f s\n", figures.wall_seconds);
  if (figures.wall_seconds > 0) {
    line(out, "  real-time factor      %.2f\n", figures.virtual_seconds / figures.wall_seconds);
  } else {
    out += "  real-time factor      n/a\n";
  }
  line(out, "  fast-forwarded        %.1f %% of cycles (%llu jumps)\n",
       share(static_cast<double>(stats.fast_forwarded_cycles), static_cast<double>(stats.cycles)),
       static_cast<unsigned long long>(stats.fast_forward_jumps));

  const bool sp_seen = stats.lowest_sp != 0xFFFFFFFFU && stats.lowest_sp <= figures.stack_top;
  if (sp_seen && figures.stack_size > 0) {
    const std::uint32_t used = figures.stack_top - stats.lowest_sp;
    line(out, "  stack high-water      %u of %u bytes (lowest SP 0x%08x)%s\n", used, figures.stack_size,
         stats.lowest_sp, used > figures.stack_size ? "  OVERFLOW" : "");
  } else {
    out += "  stack high-water      not measured\n";
  }
  if (stats.lowest_psp != 0xFFFFFFFFU) {
    // The task stacks' bounds are the firmware's own: only where PSP got to.
    const std::string where = name_address ? name_address(stats.lowest_psp) : std::string();
    line(out, "  process stack         lowest PSP 0x%08x%s%s%s\n", stats.lowest_psp,
         where.empty() ? "" : " (", where.c_str(), where.empty() ? "" : ")");
  }

  if (stats.longest_primask_cycles > 0) {
    const std::string where = name_address ? name_address(stats.longest_primask_pc) : std::string();
    line(out, "  longest PRIMASK set   %llu cycles from 0x%08x%s%s%s\n",
         static_cast<unsigned long long>(stats.longest_primask_cycles), stats.longest_primask_pc,
         where.empty() ? "" : " (", where.c_str(), where.empty() ? "" : ")");
  } else {
    out += "  longest PRIMASK set   never set\n";
  }
  for (const PowerModeTime& mode : stats.power_modes) {
    line(out, "  time in %-14s %.6f s (%.1f %%)\n", mode.mode.c_str(), mode.seconds,
         share(mode.seconds, figures.virtual_seconds));
  }
  if (stats.chip_resets > 0) line(out, "  chip resets           %llu\n", static_cast<unsigned long long>(stats.chip_resets));

  bool header = false;
  for (unsigned n = 0; n < stats.exceptions.size(); ++n) {
    const ExceptionStats& e = stats.exceptions[n];
    if (e.entries == 0) continue;
    if (!header) {
      out += "  cycles per handler entry, entry to return   entries     min    mean     max\n";
      header = true;
    }
    const std::string name = name_exception ? name_exception(n) : "exception " + std::to_string(n);
    line(out, "    %-38s %9llu %7llu %7.1f %7llu\n", name.c_str(), static_cast<unsigned long long>(e.entries),
         static_cast<unsigned long long>(e.min_cycles), e.mean_cycles(),
         static_cast<unsigned long long>(e.max_cycles));
  }
  if (!header) out += "  no exception was taken\n";
  return out;
}

}  // namespace quillop::sim
