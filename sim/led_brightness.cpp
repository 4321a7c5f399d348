#include "sim/led_brightness.h"

#include <cmath>
#include <cstdio>

namespace quillop::sim {
namespace {

// Two decimals without trailing zeros; a share that is neither dark nor
// fully lit never reads as 0 or 100.
std::string Percent(double duty) {
  double percent = duty * 100.0;
  if (duty > 0 && percent < 0.01) percent = 0.01;
  if (duty < 1 && percent > 99.99) percent = 99.99;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", percent);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

std::string BrightnessText(double duty) {
  if (duty >= 1.0) return "on";
  if (duty <= 0.0) return "off";
  return Percent(duty) + "%";
}

bool BrightnessMatches(double duty, double percent) {
  // A hair of slack so that an exact half (12.5 % for 12 or 13) passes both.
  return std::fabs(duty * 100.0 - percent) <= 0.5 + 1e-9;
}

std::string BrightnessInMessage(double duty) {
  if (duty >= 1.0) return "100 %";
  if (duty <= 0.0) return "0 %";
  return Percent(duty) + " %";
}

}  // namespace quillop::sim
