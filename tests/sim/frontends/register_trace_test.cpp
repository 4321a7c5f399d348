#include "sim/frontends/register_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/frontends/cycle_clock.h"

namespace quillop::sim {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

TEST(RegisterTrace, HeaderNamesTheColumnsAndEachAccessIsOneLine) {
  std::ostringstream out;
  RegisterTraceWriter trace(out, 48e6);
  trace.write({48, 0x4C4, true, 4, 0x40048100, 0, "SIM_COPC"});
  trace.write({96, 0x1A2, false, 1, 0x4006A004, 0xC0, "UART0_S1"});
  trace.write({144, 0x1A6, true, 2, 0x4006A00C, 0x1FFFF, ""});  // no name in the model
  const auto lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(fields_of(lines[0]),
            (std::vector<std::string>{"#", "time_s", "cycle", "pc", "op", "bits", "register", "value"}));
  EXPECT_EQ(fields_of(lines[1]),
            (std::vector<std::string>{"0.000001000", "48", "0x000004c4", "W", "32", "SIM_COPC", "0x00000000"}));
  EXPECT_EQ(fields_of(lines[2]),
            (std::vector<std::string>{"0.000002000", "96", "0x000001a2", "R", "8", "UART0_S1", "0xc0"}));
  // The value is as wide as the access.
  EXPECT_EQ(fields_of(lines[3]),
            (std::vector<std::string>{"0.000003000", "144", "0x000001a6", "W", "16", "0x4006a00c", "0xffff"}));
}

TEST(RegisterTrace, VirtualTimeFollowsAClockChange) {
  std::ostringstream out;
  RegisterTraceWriter trace(out, 20e6);
  trace.set_core_clock(20000000, 48e6);  // one second at 20 MHz, then 48 MHz
  trace.write({20000000 + 48000000, 0, false, 4, 0x40037104, 5, "PIT_CVAL0"});
  EXPECT_EQ(fields_of(lines_of(out.str())[1])[0], "2.000000000");
}

TEST(CycleClock, PiecesKeepTheirOwnRate) {
  CycleClock clock(10.0);
  clock.set_rate(100, 20.0);  // 10 s at 10 Hz
  clock.set_rate(300, 40.0);  // then 10 s at 20 Hz
  struct Case {
    Cycles when;
    double seconds;
  };
  for (const Case& c : {Case{0, 0.0}, Case{50, 5.0}, Case{100, 10.0}, Case{200, 15.0}, Case{300, 20.0},
                        Case{340, 21.0}}) {
    EXPECT_DOUBLE_EQ(clock.seconds(c.when), c.seconds) << c.when;
  }
  EXPECT_EQ(clock.nanoseconds(340), 21000000000U);
  clock.set_rate(200, 0.0);  // a stopped clock changes nothing recorded
  EXPECT_DOUBLE_EQ(clock.seconds(340), 21.0);
}

}  // namespace
}  // namespace quillop::sim
