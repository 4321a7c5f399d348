#include "sim/frontends/status_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillop::sim {
namespace {

struct StatusLineFixture : testing::Test {
  std::string screen;
  StatusLine make(PanelLook look) {
    return StatusLine({look, false}, "hint", [this](std::string_view bytes) { screen.append(bytes); });
  }
};

TEST_F(StatusLineFixture, ReservesTheBottomRowAndDrawsThePanelThere) {
  StatusLine line = make(PanelLook::kColour);
  line.open(24, {true, false, 0xA});
  EXPECT_NE(screen.find("\x1b[1;23r"), std::string::npos);          // dialogue scrolls in rows 1..23
  EXPECT_NE(screen.find("\x1b" "7\x1b[24;1H\x1b[2K"), std::string::npos);  // panel on row 24, cursor saved
  EXPECT_NE(screen.find("[R:on G:off 1010]"), std::string::npos);
  EXPECT_EQ(screen.back(), '8');  // cursor back in the dialogue (DECRC)
}

TEST_F(StatusLineFixture, RedrawsOnlyWhenTheLedsChange) {
  StatusLine line = make(PanelLook::kColour);
  line.open(24, {});
  screen.clear();
  line.show({});
  EXPECT_EQ(screen, "");
  line.show({false, true, 0});
  EXPECT_NE(screen.find("[R:off G:on 0000]"), std::string::npos);
  screen.clear();
  line.dialogue("Press any key to start the round ");
  EXPECT_EQ(screen, "Press any key to start the round ");  // the dialogue passes untouched
}

// A PWM flips its pin at every edge; the panel changes only with its duty.
TEST_F(StatusLineFixture, APwmsEdgesDoNotRedrawItsDutyDoes) {
  StatusLine line = make(PanelLook::kColour);
  line.open(24, {}, {0.5, 0.0});
  EXPECT_NE(screen.find("[R:50% G:off 0000]"), std::string::npos) << screen;
  screen.clear();
  line.show({true, false, 0}, {0.5, 0.0});
  line.show({false, false, 0}, {0.5, 0.0});
  EXPECT_EQ(screen, "");
  line.show({true, false, 0}, {0.75, 0.0});
  EXPECT_NE(screen.find("[R:75% G:off 0000]"), std::string::npos) << screen;
}

// The LCD and the held buttons take the hint's place while they show anything.
TEST_F(StatusLineFixture, PartsReplaceTheHintWhileTheyShow) {
  StatusLine line = make(PanelLook::kColour);
  line.open(24, {});
  ASSERT_NE(screen.find("hint"), std::string::npos);
  screen.clear();
  line.show_parts("LCD[12:34] SW1");
  EXPECT_NE(screen.find("LCD[12:34] SW1"), std::string::npos);
  EXPECT_EQ(screen.find("hint"), std::string::npos);
  screen.clear();
  line.show_parts("LCD[12:34] SW1");
  EXPECT_EQ(screen, "") << "no change, no redraw";
  line.show_parts("");
  EXPECT_NE(screen.find("hint"), std::string::npos);
}

TEST_F(StatusLineFixture, PlainLinesCarryTheParts) {
  StatusLine line = make(PanelLook::kPlainText);
  line.open(24, {});
  screen.clear();
  line.show_parts("LCD[1234]");
  EXPECT_EQ(screen, "[R:off G:off 0000] LCD[1234]\r\n");
}

TEST_F(StatusLineFixture, CloseGivesTheWholeScreenBack) {
  StatusLine line = make(PanelLook::kMonochrome);
  line.open(30, {});
  screen.clear();
  line.close();
  EXPECT_EQ(screen, line.teardown());
  EXPECT_NE(screen.find("\x1b[r"), std::string::npos);   // scroll region reset to the full screen
  EXPECT_NE(screen.find("\x1b[30;1H\x1b[2K"), std::string::npos);  // panel line cleared
  screen.clear();
  line.close();
  EXPECT_EQ(screen, "");
}

TEST_F(StatusLineFixture, WhatFollowsTheGameStartsOnALineOfItsOwn) {
  StatusLine line = make(PanelLook::kColour);
  line.open(24, {});
  line.dialogue("Press any key to start the round ");
  screen.clear();
  line.close();
  EXPECT_EQ(screen, line.teardown() + "\r\n");
}

TEST_F(StatusLineFixture, ResizeMovesTheRegionAndThePanel) {
  StatusLine line = make(PanelLook::kColour);
  line.open(24, {});
  screen.clear();
  line.resize(40);
  EXPECT_NE(screen.find("\x1b[1;39r"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[40;1H"), std::string::npos);
}

TEST_F(StatusLineFixture, TooFewRowsFallsBackToPlainLines) {
  StatusLine line = make(PanelLook::kColour);
  line.open(2, {true, true, 1});
  EXPECT_EQ(screen.find('\x1b'), std::string::npos);
  EXPECT_EQ(screen, "[R:on G:on 0001]\r\n");
}

TEST_F(StatusLineFixture, PlainLinesWaitForTheDialogueToReachALineEnd) {
  StatusLine line = make(PanelLook::kPlainText);
  line.open(24, {});
  EXPECT_EQ(screen, "[R:off G:off 0000]\r\n");
  screen.clear();
  line.dialogue("Press any key to start the round ");
  line.show({true, true, 0x5});  // the key came: mid-line, so it waits
  line.show({true, true, 0x6});  // only the latest state is shown
  EXPECT_EQ(screen, "Press any key to start the round ");
  line.dialogue("x");
  line.dialogue("\r\n");
  EXPECT_EQ(screen, "Press any key to start the round x\r\n[R:on G:on 0110]\r\n");
  screen.clear();
  line.show({false, false, 0});  // at a line start: at once
  EXPECT_EQ(screen, "[R:off G:off 0000]\r\n");
  EXPECT_EQ(line.teardown(), "");
}

}  // namespace
}  // namespace quillop::sim
