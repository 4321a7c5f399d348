// The six LEDs read off the pins through the board's wiring: the game's LED
// states moment by moment, and the display writer's pin polarities.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "board/registers.h"
#include "tests/system/firmware_board.h"
#include "tests/system/player.h"

namespace quillop::system_test {
namespace {

using reference::LedMoment;
using reference::Leds;

struct Expected {
  Leds leds;
  std::string after;  // the text the game had printed when the LEDs changed
};

// A round's plan and the LED changes it must show.
struct RoundMoments {
  std::vector<Try> tries;
  // (red, green, show the magic or 0, text printed before) per change.
  struct Change {
    bool red, green, magic;
    std::string after;
  };
  std::vector<Change> changes;
};

const std::string kWrong = "You got it wrong!\r\n";

// Every row of the game's LED table, one round each, then the rounds that
// finish the game and the next game's start.
const std::vector<RoundMoments>& Rounds() {
  static const std::vector<RoundMoments> rounds = {
      // first guess right in time: green alone
      {{Right(100)}, {{true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
      // round start: display dark, verdict kept; right but late: nothing changes
      {{Right(501)}, {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}}},
      // first guess wrong: red alone; retry right in time: green alone
      {{Wrong(100), Right(100)},
       {{true, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {true, false, true, kWrong},
        {false, true, true, "     Wow You got it!\r\n"}}},
      // retry right but late: red alone (already); a wrong retry changes nothing
      {{Wrong(100), Wrong(100), Right(400)},
       {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {true, false, true, kWrong}}},
      {{Right(10)}, {{true, false, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
      {{Right(10)}, {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
      {{Right(10)}, {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
      {{Right(10)}, {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
      {{Right(10)}, {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
      // the summary changes nothing; the next game starts dark
      {{Right(10)}, {{false, true, false, "\r\n\r\n"}, {true, true, true, kPrompt}, {false, true, true, "You got it!\r\n"}}},
  };
  return rounds;
}

// The moments as a player would see them, from the expected changes: a
// change that shows nothing new is no moment.
std::vector<Expected> Visible(const std::vector<Expected>& changes) {
  std::vector<Expected> visible;
  Leds shown;
  for (const Expected& e : changes) {
    if (!(e.leds == shown)) {
      visible.push_back(e);
      shown = e.leds;
    }
  }
  return visible;
}

TEST(Leds, TheGameShowsEachStateOfItsTableAtItsMoment) {
  FirmwareBoard fw;
  Player player(fw);
  std::vector<Expected> changes;
  for (const RoundMoments& round : Rounds()) {
    const std::uint8_t magic = player.PlayRound(round.tries);
    std::transform(round.changes.begin(), round.changes.end(), std::back_inserter(changes),
                   [magic](const RoundMoments::Change& c) {
                     return Expected{{c.red, c.green, c.magic ? magic : std::uint8_t{0}}, c.after};
                   });
  }
  changes.push_back({{false, false, 0}, "Thanks for playing!\r\n\r\n"});
  ASSERT_TRUE(player.WaitForPrompt());  // the next game's first

  const std::string& text = fw.board().transcript();
  const std::vector<Expected> expected = Visible(changes);
  const std::vector<LedMoment>& seen = fw.ledTimeline().moments();
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].leds, expected[i].leds) << "moment " << i;
    const std::string before = text.substr(0, seen[i].printed);
    EXPECT_TRUE(before.ends_with(expected[i].after)) << "moment " << i << " after ..." << before.substr(before.size() - 30);
  }
}

// Pin levels from the GPIO ports' output registers (true: high).
struct Pins {
  std::array<bool, 4> display;  // PTE19, PTE17, PTE6, PTE3: bits 0 to 3
  bool red;                     // PTE29
  bool green;                   // PTD5
};

Pins ReadPins(FirmwareBoard& fw) {
  const std::uint32_t e = fw.board().read_word(kGpioePdor);
  const std::uint32_t d = fw.board().read_word(kGpiodPdor);
  auto high = [](std::uint32_t v, unsigned b) { return ((v >> b) & 1U) != 0; };
  return {{high(e, 19), high(e, 17), high(e, 6), high(e, 3)}, high(e, 29), high(d, 5)};
}

// What the main loop itself stored while a routine ran (a tick's handler
// may run in between).
std::vector<Access> ThreadStores(const std::vector<Access>& trace) {
  std::vector<Access> stores;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(stores),
               [](const Access& a) { return a.write && !a.inHandler; });
  return stores;
}

class LedDriver : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Player(fw_).WaitForPrompt()); }
  std::vector<Access> Call(const char* writer, std::uint32_t value) {
    fw_.StartTrace();
    fw_.Call(writer, {value});
    return ThreadStores(fw_.StopTrace());
  }
  FirmwareBoard fw_;
};

// Bits 0 and 1 drive their pins low when set, bits 2 and 3 high; one store
// of one pin's mask per bit, bit 0 first; bits above 3 are ignored.
TEST_F(LedDriver, TheDisplayDrivesEachPinAtItsPolarity) {
  struct Row {
    std::uint32_t value;
    std::array<bool, 4> high;  // PTE19, PTE17, PTE6, PTE3
    std::uint8_t shown;
  };
  const Row rows[] = {
      {0, {true, true, false, false}, 0},   {15, {false, false, true, true}, 15},
      {10, {true, false, false, true}, 10}, {26, {true, false, false, true}, 10},
      {5, {false, true, true, false}, 5},   {0xFFFFFFF0, {true, true, false, false}, 0},
  };
  const std::uint32_t masks[] = {1U << 19U, 1U << 17U, 1U << 6U, 1U << 3U};
  for (const Row& row : rows) {
    const Pins before = ReadPins(fw_);
    const std::vector<Access> stores = Call("writeToBinaryLEDs", row.value);
    const Pins after = ReadPins(fw_);
    EXPECT_EQ(after.display, row.high) << row.value;
    EXPECT_EQ(after.red, before.red) << "the red LED shares port E";
    EXPECT_EQ(fw_.board().leds().display, row.shown) << row.value;
    ASSERT_EQ(stores.size(), 4U) << row.value;
    for (unsigned b = 0; b < 4; ++b) {
      EXPECT_EQ(stores[b].address, row.high[b] ? kl46z::GPIOE_PSOR.address : kl46z::GPIOE_PCOR.address);
      EXPECT_EQ(stores[b].value, masks[b]);
      EXPECT_EQ(stores[b].width, 4U);
    }
  }
}

// Any non-zero value lights the LED, by one store that drives its pin low;
// the other pins of the port keep their levels.
TEST_F(LedDriver, RedAndGreenLightOnAnyNonZeroValue) {
  struct Row {
    std::uint32_t value;
    bool red;
    bool lit;
  };
  const Row rows[] = {{1, true, true},  {0, true, false},  {2, true, true}, {0x80000000, true, true},
                      {1, false, true}, {0, false, false}, {0x100, false, true}};
  for (const Row& row : rows) {
    const Pins before = ReadPins(fw_);
    const std::vector<Access> stores = Call(row.red ? "WriteToRedLED" : "WriteToGreenLED", row.value);
    const Pins after = ReadPins(fw_);
    const sim::LedState leds = fw_.board().leds();
    EXPECT_EQ(row.red ? leds.red : leds.green, row.lit) << row.value;
    EXPECT_EQ(row.red ? after.red : after.green, !row.lit) << row.value;
    EXPECT_EQ(after.display, before.display);
    ASSERT_EQ(stores.size(), 1U);
    if (row.red) {
      EXPECT_EQ(stores[0].address, row.lit ? kl46z::GPIOE_PCOR.address : kl46z::GPIOE_PSOR.address);
      EXPECT_EQ(stores[0].value, 1U << 29U);
      EXPECT_EQ(stores[0].width, 4U);
    } else {
      EXPECT_EQ(stores[0].address, row.lit ? kl46z::GPIOD_PCOR.address : kl46z::GPIOD_PSOR.address);
      EXPECT_EQ(stores[0].value, 0x20U);
      EXPECT_EQ(stores[0].width, 1U);  // GPIOD is written a byte at a time
    }
  }
}

}  // namespace
}  // namespace quillop::system_test
