#include "sim/frontends/run_stats.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quillop::sim {
namespace {

struct RunStatsFixture : testing::Test {
  BoardStats stats;
  RunFigures figures{12.0, 4.0, 0x1FFFE538, 1024};

  std::string report() const {
    return format_stats(
        stats, figures, [](unsigned n) { return n == 28 ? std::string("IRQ 12 (UART0_IRQHandler)") : "#" + std::to_string(n); },
        [](std::uint32_t address) { return address == 0x1A4 ? std::string("PutChar+4") : std::string(); });
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(RunStatsFixture, ReportsEveryFigure) {
  stats.instructions = 1000;
  stats.cycles = 576000000;
  stats.fast_forwarded_cycles = 432000000;
  stats.fast_forward_jumps = 7;
  stats.lowest_sp = 0x1FFFE538 - 200;
  stats.longest_primask_cycles = 86;
  stats.longest_primask_pc = 0x1A4;
  stats.exceptions[28] = {3, 40, 90, 190};
  const std::string text = report();
  EXPECT_TRUE(has(text, "instructions          1000\n")) << text;
  EXPECT_TRUE(has(text, "cycles                576000000\n"));
  EXPECT_TRUE(has(text, "virtual time          12.000000 s"));
  EXPECT_TRUE(has(text, "wall time             4.000000 s"));
  EXPECT_TRUE(has(text, "real-time factor      3.00"));
  EXPECT_TRUE(has(text, "fast-forwarded        75.0 % of cycles (7 jumps)"));
  EXPECT_TRUE(has(text, "stack high-water      200 of 1024 bytes (lowest SP 0x1fffe470)"));
  EXPECT_TRUE(has(text, "longest PRIMASK set   86 cycles from 0x000001a4 (PutChar+4)"));
  EXPECT_TRUE(has(text, "IRQ 12 (UART0_IRQHandler)"));
  // Entries, min, mean and max cycles for the one interrupt that was taken.
  std::istringstream lines(text);
  std::vector<std::string> row;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;  // readable in an 80-column terminal
    if (line.find("UART0_IRQHandler") == std::string::npos) continue;
    std::istringstream fields(line);
    for (std::string field; fields >> field;) row.push_back(field);
  }
  ASSERT_GE(row.size(), 4U) << text;
  EXPECT_EQ(std::vector<std::string>(row.end() - 4, row.end()),
            (std::vector<std::string>{"3", "40", "63.3", "90"}));
  EXPECT_FALSE(has(text, "#"));  // only exceptions that were taken
}

TEST_F(RunStatsFixture, SaysWhatWasNotMeasuredInsteadOfInventingIt) {
  figures.wall_seconds = 0;
  const std::string text = report();
  EXPECT_TRUE(has(text, "real-time factor      n/a")) << text;
  EXPECT_TRUE(has(text, "stack high-water      not measured"));
  EXPECT_TRUE(has(text, "longest PRIMASK set   never set"));
  EXPECT_TRUE(has(text, "no exception was taken"));
  EXPECT_TRUE(has(text, "fast-forwarded        0.0 %"));
}

// One line per power mode the chip was in, with its share of virtual time.
TEST_F(RunStatsFixture, TimeInEachPowerModeTheChipWasIn) {
  stats.power_modes = {{"RUN", 3.0}, {"VLPS", 9.0}};
  const std::string text = report();
  EXPECT_TRUE(has(text, "time in RUN            3.000000 s (25.0 %)\n")) << text;
  EXPECT_TRUE(has(text, "time in VLPS           9.000000 s (75.0 %)\n")) << text;
  EXPECT_FALSE(has(text, "time in STOP"));
}

// An RTOS's tasks run on PSP in stacks of its own, outside the main stack's
// reservation: their lowest SP is a line apart, not the main stack's figure.
TEST_F(RunStatsFixture, TheProcessStackIsReportedApartFromTheMainStack) {
  stats.lowest_sp = 0x1FFFE538 - 200;
  EXPECT_FALSE(has(report(), "process stack")) << "PSP never used";
  stats.lowest_psp = 0x1A4;
  const std::string text = report();
  EXPECT_TRUE(has(text, "stack high-water      200 of 1024 bytes (lowest SP 0x1fffe470)\n")) << text;
  EXPECT_TRUE(has(text, "process stack         lowest PSP 0x000001a4 (PutChar+4)\n")) << text;
}

TEST_F(RunStatsFixture, StackBeyondItsReservationIsCalledAnOverflow) {
  stats.lowest_sp = 0x1FFFE538 - 1100;
  EXPECT_TRUE(has(report(), "1100 of 1024 bytes (lowest SP 0x1fffe0ec)  OVERFLOW"));
}

}  // namespace
}  // namespace quillop::sim
