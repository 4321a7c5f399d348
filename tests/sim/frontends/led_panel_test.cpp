#include "sim/frontends/led_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/frontends/escape_keys.h"

namespace quillop::sim {
namespace {

// Columns the text takes on screen: escape sequences take none, a UTF-8
// character one.
std::size_t screen_width(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      while (i < text.size() && text[i] != 'm') ++i;
    } else if ((c & 0xC0U) != 0x80U) {
      ++width;
    }
  }
  return width;
}

TEST(PanelStyle, ChosenFromTheTerminalAndItsEnvironment) {
  struct Case {
    const char* term;
    const char* no_color;
    const char* lang;
    PanelLook look;
    bool tty;
    bool unicode;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, "en_US.UTF-8", PanelLook::kColour, true, true},
      {"screen", "", "C.UTF-8", PanelLook::kColour, true, true},  // NO_COLOR empty counts as unset
      {"xterm", "1", "en_US.UTF-8", PanelLook::kMonochrome, true, true},
      {"dumb", nullptr, "en_US.UTF-8", PanelLook::kPlainText, true, true},
      {nullptr, nullptr, nullptr, PanelLook::kPlainText, true, false},
      {"", nullptr, "C", PanelLook::kPlainText, true, false},
      {"xterm", nullptr, "en_US.utf8", PanelLook::kPlainText, false, true},
      {"tmux-256color", nullptr, "POSIX", PanelLook::kColour, true, false},
  };
  for (const Case& c : cases) {
    const PanelStyle style = choose_panel_style(c.tty, c.term, c.no_color, nullptr, nullptr, c.lang);
    EXPECT_EQ(style.look, c.look) << (c.term != nullptr ? c.term : "(unset)") << " tty=" << c.tty;
    EXPECT_EQ(style.unicode, c.unicode) << (c.lang != nullptr ? c.lang : "(unset)");
  }
  // LC_ALL overrides LC_CTYPE, which overrides LANG.
  EXPECT_FALSE(choose_panel_style(true, "xterm", nullptr, "C", "en_US.UTF-8", "en_US.UTF-8").unicode);
  EXPECT_TRUE(choose_panel_style(true, "xterm", nullptr, nullptr, "en_US.UTF-8", "C").unicode);
}

TEST(PlainPanel, ShowsRedGreenAndTheDisplayFromBit3ToBit0) {
  struct Case {
    LedState leds;
    const char* text;
  };
  for (const Case& c : {Case{{false, false, 0x0}, "[R:off G:off 0000]"}, Case{{true, false, 0xA}, "[R:on G:off 1010]"},
                        Case{{false, true, 0x1}, "[R:off G:on 0001]"}, Case{{true, true, 0x8}, "[R:on G:on 1000]"},
                        Case{{true, true, 0xF}, "[R:on G:on 1111]"}}) {
    EXPECT_EQ(plain_panel(c.leds), c.text);
  }
}

// A PWM-lit LED shows its brightness in whole percent, as wide as "off",
// never rounded to 0 or 100.
TEST(PlainPanel, ShowsAPwmLitLedsBrightness) {
  struct Case {
    LedDuty duty;
    const char* text;
  };
  for (const Case& c : {Case{{0.5, 0.0}, "[R:50% G:off 0000]"}, Case{{1.0, 0.25}, "[R:on G:25% 0000]"},
                        Case{{0.004, 0.996}, "[R:1% G:99% 0000]"}, Case{{0.125, 0.333}, "[R:13% G:33% 0000]"}}) {
    EXPECT_EQ(plain_panel({}, c.duty), c.text);
  }
}

TEST(RenderPanel, APwmLitLampIsHalfFilledAndFits) {
  const LedDuty part{0.5, 0.3333};
  const std::string colour = render_panel({}, part, {PanelLook::kColour, true}, kEscapeHint);
  EXPECT_NE(colour.find("\x1b[1;31m\u25d0"), std::string::npos) << colour;  // red, half filled
  EXPECT_NE(colour.find("\x1b[1;32m\u25d0"), std::string::npos) << colour;
  EXPECT_NE(colour.find("[R:50% G:33% 0000]"), std::string::npos) << colour;
  EXPECT_LE(screen_width(colour), 79U) << colour;
  const std::string ascii = render_panel({}, part, {PanelLook::kMonochrome, false}, kEscapeHint);
  EXPECT_NE(ascii.find("red o  green o"), std::string::npos) << ascii;
}

TEST(RenderPanel, EveryLookFitsAnEightyColumnLineForEveryState) {
  for (const PanelLook look : {PanelLook::kColour, PanelLook::kMonochrome, PanelLook::kPlainText}) {
    for (const bool unicode : {false, true}) {
      for (unsigned state = 0; state < 64; ++state) {
        const LedState leds{(state & 0x10U) != 0, (state & 0x20U) != 0, static_cast<std::uint8_t>(state & 0xFU)};
        const std::string line = render_panel(leds, {look, unicode}, kEscapeHint);
        EXPECT_LE(screen_width(line), 79U) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_NE(line.find(plain_panel(leds)), std::string::npos) << line;
        if (look != PanelLook::kColour) {
          EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        }
        if (!unicode) {
          for (const char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80U) << line;
        }
      }
    }
  }
}

TEST(PartsText, LcdAndHeldButtonsOrNothing) {
  const struct {
    const char* lcd;
    bool sw1;
    bool sw3;
    const char* text;
  } cases[] = {{"    ", false, false, ""},          {"12:34", false, false, "LCD[12:34]"},
               {"  42", true, false, "LCD[  42] SW1"}, {"    ", false, true, "SW3"},
               {"    ", true, true, "SW1 SW3"},
               {"[abc][abc][abc][abc]", true, true, "LCD[[abc][abc][abc] SW1 SW3"}};
  for (const auto& c : cases) {
    const std::string text = parts_text(c.lcd, c.sw1, c.sw3);
    EXPECT_EQ(text, c.text) << c.lcd;
    EXPECT_LE(text.size(), kPartsWidth);
  }
}

// The longest parts in the hint's place still fit the line.
TEST(RenderPanel, PartsInTheHintsPlaceFit) {
  const std::string parts = parts_text("8.8.:8.8[abcdefg][abcdefg]", true, true);
  for (const PanelLook look : {PanelLook::kColour, PanelLook::kMonochrome}) {
    const std::string line = render_panel({true, true, 0xF}, {look, true}, parts);
    EXPECT_LE(screen_width(line), 79U) << line;
  }
}

TEST(RenderPanel, LampsLitAndDarkDiffer) {
  const PanelStyle colour{PanelLook::kColour, true};
  const std::string dark = render_panel({false, false, 0}, colour, {});
  const std::string lit = render_panel({true, true, 0xF}, colour, {});
  EXPECT_NE(lit.find("\x1b[1;31m\u25cf"), std::string::npos);  // red lamp, red and filled
  EXPECT_NE(lit.find("\x1b[1;32m\u25cf"), std::string::npos);
  EXPECT_EQ(dark.find("\u25cf"), std::string::npos);
  // Display lamps in bit order 3..0: 0b1000 lights the first of the four.
  const std::string eight = render_panel({false, false, 0x8}, {PanelLook::kMonochrome, false}, {});
  EXPECT_NE(eight.find("display @...  "), std::string::npos) << eight;
}

}  // namespace
}  // namespace quillop::sim
