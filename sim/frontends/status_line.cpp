#include "sim/frontends/status_line.h"

#include <utility>

namespace quillop::sim {
namespace {

// DECSC and DECRC: save and restore the cursor (position and attributes).
constexpr std::string_view kSaveCursor = "\x1b" "7";
constexpr std::string_view kRestoreCursor = "\x1b" "8";
constexpr std::string_view kClearLine = "\x1b[2K";

std::string move_to_row(unsigned row) { return "\x1b[" + std::to_string(row) + ";1H"; }

}  // namespace

StatusLine::StatusLine(PanelStyle style, std::string hint, Writer write)
    : style_(style), hint_(std::move(hint)), write_(std::move(write)) {}

void StatusLine::open(unsigned rows, const LedState& leds, const LedDuty& duty) {
  rows_ = rows;
  open_ = true;
  latest_ = leds;
  latest_duty_ = duty;
  if (uses_cursor_control()) {
    // A new line first, so that the row the region takes from the dialogue
    // is an empty one; then back up into the region.
    write_("\r\n");
    set_region();
    write_("\x1b[1A");
  }
  show(leds, duty, true);
}

void StatusLine::set_region() {
  // DECSTBM homes the cursor; the save and restore around it keep it put.
  write_(std::string(kSaveCursor) + "\x1b[1;" + std::to_string(rows_ - 1) + "r" + std::string(kRestoreCursor));
}

void StatusLine::resize(unsigned rows) {
  if (!open_ || rows == rows_) return;
  if (uses_cursor_control()) write_(teardown());
  rows_ = rows;
  if (uses_cursor_control()) {
    set_region();
    draw();
  }
}

void StatusLine::show_parts(const std::string& parts) {
  if (parts == parts_) return;
  parts_ = parts;
  show(latest_, latest_duty_, true);
}

std::string StatusLine::plain_line() const {
  return plain_panel(latest_, latest_duty_) + (parts_.empty() ? "" : " " + parts_) + "\r\n";
}

void StatusLine::show(const LedState& leds, const LedDuty& duty, bool force) {
  latest_ = leds;
  latest_duty_ = duty;
  std::string panel = plain_panel(leds, duty);
  if (!open_ || (!force && shown_ == panel)) return;
  shown_ = std::move(panel);
  if (uses_cursor_control()) {
    draw();
  } else if (at_line_start_) {
    write_(plain_line());
    plain_pending_ = false;
  } else {
    plain_pending_ = true;
  }
}

void StatusLine::draw() {
  write_(std::string(kSaveCursor) + move_to_row(rows_) + std::string(kClearLine) +
         render_panel(latest_, latest_duty_, style_, parts_.empty() ? hint_ : parts_) + std::string(kRestoreCursor));
}

void StatusLine::dialogue(std::string_view bytes) {
  if (bytes.empty()) return;
  write_(bytes);
  at_line_start_ = bytes.back() == '\n';
  if (plain_pending_ && at_line_start_ && !uses_cursor_control()) {
    // A change came while the dialogue stood mid-line: shown now that the
    // line is complete.
    write_(plain_line());
    plain_pending_ = false;
  }
}

void StatusLine::note(std::string_view text) {
  std::string line = at_line_start_ ? std::string() : std::string("\r\n");
  line += text;
  line += "\r\n";
  dialogue(line);
}

void StatusLine::redraw() {
  if (!open_) return;
  if (uses_cursor_control()) {
    set_region();
    draw();
  }
}

std::string StatusLine::teardown() const {
  if (!uses_cursor_control()) return {};
  return std::string(kSaveCursor) + "\x1b[r" + move_to_row(rows_) + std::string(kClearLine) +
         std::string(kRestoreCursor);
}

void StatusLine::close() {
  if (!open_) return;
  write_(teardown());
  // Whatever follows (the shell's prompt, statistics) starts on a line of its own.
  if (!at_line_start_) write_("\r\n");
  at_line_start_ = true;
  open_ = false;
}

}  // namespace quillop::sim
