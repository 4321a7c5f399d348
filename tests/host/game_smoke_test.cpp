#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/host/fake_drivers.h"

TEST(GameSmoke, BannerThenFirstPrompt) {
  auto& d = fake::Drivers::instance();
  d.Reset();
  GameState state{};
  EXPECT_THROW(PlayGame(state, BuildSwitches{0, 0}), fake::OutOfKeys);
  EXPECT_NE(d.output().find("Welcome to Quillop!"), std::string::npos);
}
