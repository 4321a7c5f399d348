#include "sim/frontends/led_panel.h"

#include <cmath>
#include <cstring>

namespace quillop::sim {
namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

bool names_utf8(const char* locale) {
  return set(locale) && (std::strstr(locale, "UTF-8") != nullptr || std::strstr(locale, "utf8") != nullptr ||
                         std::strstr(locale, "utf-8") != nullptr || std::strstr(locale, "UTF8") != nullptr);
}

// SGR colours of the lamps when lit; an unlit lamp is drawn dim.
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kGreen = "\x1b[1;32m";
constexpr std::string_view kAmber = "\x1b[1;33m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

std::string lamp(bool lit, std::string_view colour, const PanelStyle& style) {
  const std::string_view glyph = style.unicode ? (lit ? "\u25cf" : "\u25cb") : (lit ? "@" : ".");
  if (style.look != PanelLook::kColour) return std::string(glyph);
  return std::string(lit ? colour : kDim) + std::string(glyph) + std::string(kReset);
}

// A lamp lit part of the time (a PWM): half filled.
std::string lamp(double duty, std::string_view colour, const PanelStyle& style) {
  if (duty <= 0.0 || duty >= 1.0) return lamp(duty >= 1.0, colour, style);
  const std::string_view glyph = style.unicode ? "\u25d0" : "o";
  if (style.look != PanelLook::kColour) return std::string(glyph);
  return std::string(colour) + std::string(glyph) + std::string(kReset);
}

// "on", "off" or the whole percent, 1..99 for a lamp that is neither: as
// wide as "off", so the panel keeps its width.
std::string brightness(double duty) {
  if (duty >= 1.0) return "on";
  if (duty <= 0.0) return "off";
  const long percent = std::lround(duty * 100.0);
  return std::to_string(percent < 1 ? 1 : percent > 99 ? 99 : percent) + "%";
}

}  // namespace

PanelStyle choose_panel_style(bool is_terminal, const char* term, const char* no_color, const char* lc_all,
                              const char* lc_ctype, const char* lang) {
  PanelStyle style;
  // The first locale variable that is set decides, as for the C library.
  const char* locale = set(lc_all) ? lc_all : set(lc_ctype) ? lc_ctype : lang;
  style.unicode = names_utf8(locale);
  if (!is_terminal || !set(term) || std::strcmp(term, "dumb") == 0) {
    style.look = PanelLook::kPlainText;
  } else if (set(no_color)) {
    style.look = PanelLook::kMonochrome;
  } else {
    style.look = PanelLook::kColour;
  }
  return style;
}

std::string plain_panel(const LedState& leds, const LedDuty& duty) {
  std::string out = "[R:";
  out += brightness(duty.red);
  out += " G:";
  out += brightness(duty.green);
  out += ' ';
  for (int bit = 3; bit >= 0; --bit) out += ((leds.display >> bit) & 1U) != 0 ? '1' : '0';
  out += ']';
  return out;
}

std::string parts_text(std::string_view lcd, bool sw1, bool sw3) {
  std::string buttons;
  if (sw1) buttons += " SW1";
  if (sw3) buttons += " SW3";
  std::string out;
  if (lcd.find_first_not_of(' ') != std::string_view::npos) {
    const std::size_t room = kPartsWidth - buttons.size() - 5;  // "LCD[" and "]"
    out = "LCD[" + std::string(lcd.substr(0, room)) + "]";
  }
  out += buttons;
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

std::string render_panel(const LedState& leds, const LedDuty& duty, const PanelStyle& style,
                         std::string_view hint) {
  if (style.look == PanelLook::kPlainText) return plain_panel(leds, duty);
  std::string out = " red ";
  out += lamp(duty.red, kRed, style);
  out += "  green ";
  out += lamp(duty.green, kGreen, style);
  out += "  display ";
  for (int bit = 3; bit >= 0; --bit) out += lamp(((leds.display >> bit) & 1U) != 0, kAmber, style);
  // The lamps alone say it in colour; the text form is for those who
  // cannot tell the glyphs apart (and for screen readers).
  out += "  ";
  out += plain_panel(leds, duty);
  if (!hint.empty()) {
    out += "   ";
    out += hint;
  }
  return out;
}

}  // namespace quillop::sim
