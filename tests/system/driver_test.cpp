// The drivers on the device: PutChar against a full transmit queue, the
// transmit interrupt's life, RandomNibble's one timer read and the spread of
// its values, and the stopwatch's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdio>
#include <string>

#include "board/registers.h"
#include "tests/system/firmware_board.h"
#include "tests/system/player.h"

namespace quillop::system_test {
namespace {

constexpr std::uint8_t kTie = 0x80;

std::string FunctionAt(const sim::Board& board) {
  const sim::ElfSymbol* symbol = board.symbol_at(board.reg(sim::Reg::PC));
  return symbol != nullptr ? symbol->name : std::string();
}

// The banner is three times the transmit queue: PutChar waits with the queue
// full, and every character still reaches the terminal in order.
TEST(Console, PutCharWaitsOnAFullQueueAndLosesNothing) {
  FirmwareBoard fw;
  ASSERT_TRUE(fw.RunTo(fw.Symbol("main")));
  fw.Run(0.030);
  EXPECT_EQ(fw.TxWaiting(), 80U);
  const std::string waitingIn = FunctionAt(fw.board());
  EXPECT_TRUE(waitingIn == "PutChar" || waitingIn == "Enqueue") << waitingIn;
  ASSERT_TRUE(fw.WaitFor(kPrompt));
  EXPECT_EQ(fw.board().transcript(), kBanner + kPrompt);
}

// TIE goes off only when the handler finds the queue empty, and it is off
// whenever the queue is empty and the line has gone quiet.
TEST(Console, TheTransmitInterruptIsOffWheneverNothingIsLeftToSend) {
  FirmwareBoard fw;
  int clearedWithCharactersLeft = 0;
  int cleared = 0;
  fw.board().add_access_listener([&](const sim::RegisterAccess& a) {
    const bool inHandler = (fw.board().reg(sim::Reg::XPSR) & 0x3FU) != 0;
    if (a.write && inHandler && a.address == kl46z::UART0_C2.address && (a.value & kTie) == 0) {
      ++cleared;
      clearedWithCharactersLeft += fw.TxWaiting() != 0 ? 1 : 0;
    }
  });
  Player player(fw);
  for (int round = 0; round < 3; ++round) {
    player.PlayRound({Wrong(50), Right(50)});
    ASSERT_TRUE(player.WaitForPrompt());
    fw.Run(0.005);  // the prompt's last frame has ended
    EXPECT_EQ(fw.TxWaiting(), 0U);
    EXPECT_EQ(fw.ReadByte(kl46z::UART0_C2.address), 0x2C) << "round " << round;
  }
  EXPECT_GT(cleared, 3);
  EXPECT_EQ(clearedWithCharactersLeft, 0);
}

TEST(Random, RandomNibbleReadsTheTimerOnceAndKeepsItsLowFourBits) {
  FirmwareBoard fw;
  ASSERT_TRUE(Player(fw).WaitForPrompt());
  for (int i = 0; i < 8; ++i) {
    fw.RunCycles(12345);
    fw.StartTrace();
    const std::uint32_t nibble = fw.Call("RandomNibble");
    const std::vector<Access> trace = fw.StopTrace();
    std::vector<Access> reads;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(reads), [](const Access& a) { return !a.inHandler; });
    ASSERT_EQ(reads.size(), 1U);
    EXPECT_FALSE(reads[0].write);
    EXPECT_EQ(reads[0].address, kl46z::PIT_CVAL0.address);
    EXPECT_EQ(reads[0].width, 4U);
    EXPECT_EQ(nibble, reads[0].value & 0xFU);
    EXPECT_LE(reads[0].value, 239999U);
  }
}

// Start keys at 128 instants spread evenly over the timer's period (an odd
// number of cycles apart, so the spacing favours no nibble): every magic
// number comes up, none far more often than the others.
//
// Not equally often, though: the receive interrupt can only be taken where
// GetChar's polling loop has interrupts unmasked, so the timer read that
// follows a key is tied to the loop's phase rather than to the key's
// instant, and the nibbles the loop's period lands on come up more often
// (the histogram is printed).
TEST(Random, MagicNumbersAreSpreadOverStartKeyInstants) {
  FirmwareBoard fw;
  Player player(fw);
  std::array<int, 16> drawn{};
  constexpr int kKeys = 128;
  for (int k = 0; k < kKeys; ++k) {
    ASSERT_TRUE(player.WaitForPrompt());
    const sim::Cycles phase = (static_cast<sim::Cycles>(k) * 3001) % kCyclesPerTick;
    fw.RunCycles(fw.CyclesToNextTick() + phase);
    fw.Send("s");
    ASSERT_TRUE(fw.RunToStopwatchStart());
    const std::uint8_t magic = fw.board().leds().display;
    ++drawn[magic];
    fw.Send(std::string(1, Player::Digit(magic)));
  }
  std::string histogram;
  for (const int n : drawn) {
    histogram += std::to_string(n) + " ";
  }
  std::printf("magic numbers 0..15 drawn: %s\n", histogram.c_str());
  for (unsigned value = 0; value < 16; ++value) {
    EXPECT_GE(drawn[value], 1) << value;
    EXPECT_LE(drawn[value], 3 * kKeys / 16) << value;
  }
}

// A pause less than a tick after a start returns the count, or the count
// plus one if the timer expired in between; which one follows from where
// the expiry falls.
TEST(Stopwatch, APauseWithinATickOfAStartAddsAtMostTheTickBetween) {
  FirmwareBoard fw;
  ASSERT_TRUE(Player(fw).WaitForPrompt());
  const sim::Cycles spans[] = {0, 1000, 100000, 239000, 241000, 400000, 479000};
  for (const sim::Cycles span : spans) {
    fw.RunCycles(7777);
    const std::uint32_t before = fw.Call("PauseStopWatch");
    EXPECT_EQ(fw.Call("PauseStopWatch"), before) << "a second pause changes nothing";
    fw.Call("StartStopWatch");
    const sim::Cycles toExpiry = fw.CyclesToNextTick();
    fw.RunCycles(span);
    const std::uint32_t after = fw.Call("PauseStopWatch");
    EXPECT_TRUE(after == before || after == before + 1) << span;
    // Far from the expiry, which of the two it is follows from the timer.
    if (span + 2000 < toExpiry) {
      EXPECT_EQ(after, before) << span;
    } else if (span > toExpiry + 2000) {
      EXPECT_EQ(after, before + 1) << span;
    }
  }
}

}  // namespace
}  // namespace quillop::system_test
