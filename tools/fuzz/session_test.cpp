// The fuzz sessions reach what they are meant to reach, and print as
// scripts the board reads back byte for byte.
#include <gtest/gtest.h>

#include <bitset>
#include <string>

#include "tools/fuzz/session.h"

namespace quillop::fuzz {
namespace {

TEST(FuzzSessions, ReachEveryByteLongBurstsTheLimitLongWaitsResetsAndTypedAheadKeys) {
  std::bitset<256> bytes;
  bool longBurst = false, atLimit = false, pastWrap = false, reset = false, typedAhead = false;
  for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
    const Session session = Generate(seed);
    EXPECT_EQ(session, Generate(seed)) << "a seed gives one session";
    for (std::size_t i = 0; i < session.size(); ++i) {
      const Action& a = session[i];
      for (const char c : a.bytes) {
        bytes.set(static_cast<unsigned char>(c));
      }
      longBurst = longBurst || a.bytes.size() > 80;
      atLimit = atLimit || (a.kind == Action::Kind::kDelay && a.seconds > 4.95 && a.seconds < 5.06);
      pastWrap = pastWrap || (a.kind == Action::Kind::kDelay && a.seconds > 256);
      reset = reset || a.kind == Action::Kind::kReset;
      typedAhead = typedAhead || (i > 0 && a.kind == Action::Kind::kSend &&
                                  session[i - 1].kind == Action::Kind::kSend);
    }
  }
  EXPECT_TRUE(bytes.all()) << bytes.count() << " byte values";
  EXPECT_TRUE(longBurst);
  EXPECT_TRUE(atLimit);
  EXPECT_TRUE(pastWrap);
  EXPECT_TRUE(reset);
  EXPECT_TRUE(typedAhead);
}

TEST(FuzzSessions, ScriptLinesUseTheScriptEscapes) {
  struct Case {
    Action action;
    const char* line;
  };
  const Case cases[] = {
      {Send(std::string("a\r\n\t\\\"", 6) + std::string(1, '\0') + "\x7F\xFF"),
       R"(send "a\r\n\t\\\"\x00\x7F\xFF")"},
      {Delay(5.01), "delay 5.010000s"},
      {Delay(0.000001), "delay 0.000001s"},
      {Answer(), "answer"},
      {AnswerWrong(), "answer-wrong"},
      {Reset(), "reset"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptLine(c.action), c.line);
  }
}

}  // namespace
}  // namespace quillop::fuzz
