// A player at the terminal who plays rounds by plan: for each try, a key
// chosen against the magic number on the display (right, wrong, or a given
// byte) sent so that it lands after an exact number of stopwatch ticks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/system/firmware_board.h"

namespace quillop::system_test {

inline const std::string kBanner =
    "\r\n\r\n\r\n\r\n\r\n\r\n\t\t\tWelcome to Quillop!\r\n"
    "Enter the hex code of what is displayed on the LEDs in binary within 5 seconds\r\n"
    "for example, if the LEDs are displaying [On][Off][On][Off] = 1010, enter 'A'\r\n";
inline const std::string kPrompt = "Press any key to start the round ";
inline const std::string kStarted = " - Round Started, enter your guess within 5 seconds\r\n";

struct Try {
  enum class Key { kRight, kWrong, kGiven };
  Key key;
  std::uint32_t ticks;  // ticks of this try's wait (the round accumulates them)
  char given = 0;
};
Try Right(std::uint32_t ticks);
Try Wrong(std::uint32_t ticks);
Try Given(char key, std::uint32_t ticks);

class Player {
 public:
  explicit Player(FirmwareBoard& fw) : fw_(fw) {}

  // Waits for the start prompt (unless WaitForPrompt has seen it), sends a
  // start key and plays the tries; the magic number the display showed.
  std::uint8_t PlayRound(const std::vector<Try>& tries);
  // Runs until the next start prompt is on the terminal.
  bool WaitForPrompt(double seconds = 400);
  static char Digit(unsigned value) { return "0123456789ABCDEF"[value & 0xFU]; }

 private:
  FirmwareBoard& fw_;
  bool atPrompt_ = false;
};

// A round's expected text from its templates: {R} the right key, {W} the
// wrong one, {M} the magic digit as the game prints it.
std::string Expand(const std::string& text, std::uint8_t magic);

}  // namespace quillop::system_test
