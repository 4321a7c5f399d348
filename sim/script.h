// The language of quillop-board's scripts: one command per line.
//
//   wait "TEXT"          run until the firmware has sent TEXT since the last wait
//   send "BYTES"         the terminal sends BYTES, one frame after another
//   uart1 wait "TEXT", uart1 send "BYTES", uart1 expect-output "TEXT"
//                        the same on UART1's terminal (uart2: UART2's; uart0
//                        or no prefix: UART0's); each port has its own
//                        "since the last wait"
//   delay 2.3s | 230ms | 15us | 800ns | 1000cycles
//                        let virtual time pass (core clock cycles: exact)
//   at 123456789 | 1.5s  run until that instant: a core cycle count since
//                        power-on (exact, as a recording writes it), or a
//                        time since power-on
//   expect-output "TEXT" what the firmware sent since the last wait or
//                        expect-output is exactly TEXT (nothing runs)
//   expect-leds red=on green=off display=1010
//                        the LEDs now (any of the three; display bit 3 first);
//                        red=50% green=12.5%: a brightness, within half a
//                        percentage point (on: fully lit, off: dark)
//   expect-fault "HardFault"
//                        the firmware is stuck in that fault or default handler
//                        now (FaultReport::name; a core in the loop that has
//                        not yet proven it endless runs one instruction on).
//                        A run that stops at a fault
//                        ends the script with exit 3, unless this check comes
//                        next (only other checks between): then the run goes
//                        on through the fault, as a recorded session did
//   answer               send the hex digit the binary display shows
//   answer-wrong         send a hex digit other than that
//   reset                press the reset button
//   expect-lcd "12:34"   the LCD's text now (digits 1 to 4, '.' and ':' where lit)
//   press SW1 | SW3      press a push button (held until released)
//   release SW1 | SW3    let it go
//   accel X Y Z          the acceleration the MMA8451Q measures, in g
//   mag X Y Z            the field the MAG3110 measures, in microtesla
//   light N              the ambient light, 0 (dark) to 100 %
//   touch N | off        a finger on the touch slider at N % along it, or none
//   # ...                a comment (also after a command)
//
// Strings are in double quotes with the escapes \r \n \t \\ \" \xHH. A
// line that is only a string continues the string of the command above
// (wait, send, expect-output), so long output reads line by line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board.h"
#include "sim/time/scheduler.h"

namespace quillop::sim {

struct LedExpectation {
  std::optional<bool> red;    // on: fully lit; off: dark
  std::optional<bool> green;
  // red=N%, green=N%: the brightness within half a percentage point
  // (led_brightness.h).
  std::optional<double> red_percent;
  std::optional<double> green_percent;
  std::optional<std::uint8_t> display;  // bit 3 is the first digit written
};

struct ScriptCommand {
  enum class Kind {
    kWait, kSend, kDelay, kAt, kExpectOutput, kExpectLeds, kExpectFault, kAnswer, kAnswerWrong, kReset,
    kPress, kRelease, kExpectLcd, kAccel, kMag, kLight, kTouch
  };
  Kind kind;
  unsigned line;          // 1-based, in the script file
  std::string text;       // wait, send, expect-output: the bytes; expect-fault: the handler;
                          // expect-lcd: the text
  double seconds = 0;     // delay, at: in time, unless in cycles
  std::optional<Cycles> cycles;  // delay, at: in core clock cycles
  LedExpectation leds;    // expect-leds
  Button button = Button::kSw1;  // press, release
  std::array<double, 3> values{};  // accel, mag: X Y Z; light, touch: [0] in percent
  bool off = false;                 // touch off
  unsigned port = 0;      // wait, send, expect-output: 0 UART0, 1 UART1, 2 UART2
};

// "NAME:LINE: reason".
class ScriptError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// name is what errors call the script (its path).
std::vector<ScriptCommand> ParseScript(std::string_view text, std::string_view name);

// The bytes as a script would write them (for messages): escapes for
// control characters, quotes and backslashes.
std::string EscapeForScript(std::string_view bytes);

}  // namespace quillop::sim
