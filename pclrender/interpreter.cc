/*
 * Turns the parser's calls into marks on a page. Text goes byte by byte through the text parsing
 * method to control codes, which move the cursor, or to draw_character, which places glyphs,
 * pictures and underlines. Commands are sorted by their first character and group and mostly
 * change state that later text reads, such as cursor, margins, font and spacing. The cursor is
 * kept in the coordinates of the print direction and turned onto the sheet when a mark is made.
 * What cannot be used is mostly counted by name rather than treated as an error.
 */
#include "pclrender/interpreter.h"

#include <algorithm>
#include <cmath>

#include "pclrender/command_values.h"

namespace pclrender {
namespace {

constexpr double kUnderlineOffset = 5;  // dots below the baseline
constexpr double kUnderlineThickness = 3;
constexpr double kTabColumns = 8;

std::string command_name(const Command& c) {
  std::string name = "ESC ";
  name += c.parameterized;
  if (c.group) name += c.group;
  // Stands in place of the value, so commands that differ only in their number are counted
  // together.
  name += '#';
  name += c.parameter.letter;
  return name;
}

}  // namespace

Interpreter::Interpreter(PageSink& sink, Paper paper) : sink_(sink), default_paper_(paper) {
  reset();
}

void Interpreter::note(const std::string& what, long times) { skipped_[what] += times; }

void Interpreter::note_command(const Command& command, std::size_t data_bytes) {
  std::string name = command_name(command);
  note(name);
  if (data_bytes > 0) note(name + " data (bytes)", static_cast<long>(data_bytes));
}

void Interpreter::skipped(const char* what, std::size_t bytes) {
  note(std::string(what) + " (bytes)", static_cast<long>(bytes));
}

// Runs at construction and on ESC E. The order matters in places: the font is set before its
// advance is taken, and the page format before the top margin is read for the plot's frame.
void Interpreter::reset() {
  fonts_[0] = FontSelection{};
  fonts_[1] = FontSelection{};
  active_font_ = 0;
  font_index_ = -1;
  hmi_ = font_advance();
  vmi_ = kDotsPerInch / 6;
  copies_ = 1;
  left_offset_ = top_offset_ = 0;
  duplex_ = short_edge_ = false;
  perforation_skip_ = true;
  wrap_ = false;
  line_termination_ = 0;
  text_parsing_.set_method(TextParsing::Method::one_byte);
  underline_ = false;
  units_per_inch_ = kDotsPerInch;
  cursor_stack_.clear();
  raster_active_ = false;
  block_.reset();
  seed_rows_.clear();
  plane_ = 0;
  resolution_ = 75;
  presentation_ = 3;
  compression_ = 0;
  raster_width_ = 0;
  raster_height_ = 0;
  rectangle_width_ = rectangle_height_ = shade_ = 0;
  set_page_format(default_paper_, false);
  in_hpgl_ = false;
  plotter_file_ = false;
  frame_width_ = frame_height_ = plot_width_ = plot_height_ = 0;
  frame_x_ = 0;
  frame_y_ = top_margin_;
  // Last, so that the plot starts from the frame and page just set.
  hpgl_.reset(picture_frame());
}

// A front held for its back counts with it: both sides are drawn from memory together.
bool Interpreter::add_mark() {
  std::size_t held = held_copies_ > 0 ? held_front_.marks() : 0;
  // Callers draw only when this returns true. Granting a mark also means the cursor is no longer
  // in its untouched place on the first line.
  if (page_.marks() + held < kMaxMarksPerPage) {
    on_first_line_ = false;
    return true;
  }
  note("marks beyond the limit of one sheet");
  return false;
}

bool Interpreter::add_image() {
  std::size_t held = held_copies_ > 0 ? held_front_.images.size() : 0;
  // A picture counts towards both limits, so it needs room under each of them.
  if (page_.images.size() + held < kMaxImagesPerPage) return add_mark();
  note("pictures beyond the limit of one sheet");
  return false;
}

// Text and control codes.

void Interpreter::text(std::span<const unsigned char> bytes) {
  for (unsigned char c : bytes) print_byte(c);
}

void Interpreter::carriage_return() {
  x_ = left_margin_;
  on_first_line_ = false;
}

void Interpreter::line_feed(double distance) {
  y_ += distance;
  on_first_line_ = false;
  double bottom = perforation_skip_ ? top_margin_ + text_length_ : logical_length_;
  // The slack keeps a last line that lands on the limit from being pushed to a new sheet by
  // rounding in the added line spacings.
  if (y_ > bottom + 0.001) {
    double x = x_;  // a line feed keeps the column, on the next sheet too
    // Without perforation skip the lines run on as on endless paper, past the sheet's foot.
    double below = y_ - logical_length_;
    eject(false);
    home();
    if (!perforation_skip_) {
      y_ = below;
      on_first_line_ = false;
    }
    x_ = std::max(x, left_margin_);
  }
}

void Interpreter::form_feed() {
  eject(false);
  // home() moves the cursor to the start of a line, but a form feed keeps the column.
  double x = x_;
  home();
  x_ = x;
}

void Interpreter::print_byte(unsigned char byte) {
  // A character of several bytes gives no code until it is complete. The state is kept in
  // text_parsing_, so it may be split between calls.
  TextParsing::Step step = text_parsing_.feed(byte);
  if (step.broken) note("broken UTF-8 sequence");
  if (!step.code) return;
  // Codes above one byte are never control codes. This also makes the narrowing below lossless.
  if (*step.code > 0xFF) {
    draw_character(*step.code);
    return;
  }
  const auto c = static_cast<unsigned char>(*step.code);
  switch (c) {
    case '\r':
      carriage_return();
      // Modes 1 and 3 add a line feed to a carriage return; modes 2 and 3 add a carriage return to
      // a line feed and a form feed.
      if (line_termination_ == 1 || line_termination_ == 3) line_feed(vmi_);
      return;
    case '\n':
      if (line_termination_ >= 2) carriage_return();
      line_feed(vmi_);
      return;
    case '\f':
      if (line_termination_ >= 2) carriage_return();
      form_feed();
      return;
    case '\b':
      on_first_line_ = false;
      // The left margin stops a backspace only when the cursor is to the right of it. With the
      // margin at 100 and a step of 30, 110 goes to 100, but 100 goes to 70.
      x_ = std::max(x_ - hmi_, x_ > left_margin_ ? left_margin_ : 0.0);
      return;
    case '\t': {
      double stop = kTabColumns * hmi_;
      // A zero advance has no tab stops, and the step below divides by stop.
      if (stop <= 0) return;
      on_first_line_ = false;
      double from = x_ - left_margin_;
      // Goes to the next stop beyond the cursor, counted from the left margin: with stops 240
      // apart, both 240 and 250 go to 480. The small addition treats a cursor just short of a stop
      // through rounding as being on it.
      x_ = left_margin_ + (std::floor(from / stop + 1e-9) + 1) * stop;
      x_ = std::min(x_, logical_width_);
      return;
    }
    case 0x0E:
      select_font(1);
      return;
    case 0x0F:
      select_font(0);
      return;
    default:
      break;
  }
  if (c < 0x20) {  // 7Fh prints, as the symbol set says
    note("control code " + std::to_string(c));
    return;
  }
  draw_character(c);
}

void Interpreter::draw_character(std::uint32_t c) {
  const DownloadedFont* downloaded = current_downloaded_font();
  const BitmapCharacter* glyph = nullptr;
  if (downloaded) {
    auto found = downloaded->glyphs.find(static_cast<int>(c));
    if (found != downloaded->glyphs.end()) glyph = &found->second;
  }
  // Only a glyph of a proportional downloaded font brings its own width; all else moves by hmi_.
  double advance = glyph && downloaded->proportional ? glyph->advance : hmi_;
  // At the left margin there is no wrap, as a character wider than the line would not fit on the
  // next one either.
  if (x_ + advance > right_margin_ + 0.001 && wrap_ && x_ > left_margin_) {
    carriage_return();
    line_feed(vmi_);
  }
  if (x_ >= right_margin_ - 0.001 || x_ >= logical_width_) return;  // past the margin: dropped
  const auto turns = static_cast<std::uint8_t>(direction_);
  // A character the downloaded font lacks is looked up in the symbol set. A glyph without a bitmap
  // draws nothing but still moves the cursor.
  if (glyph) {
    if (glyph->bitmap && add_image()) {
      Point corner = on_sheet(x_ + glyph->left, y_ - glyph->top);
      page_.images.push_back({corner.x, corner.y, 1, glyph->bitmap, direction_});
    }
  } else if (c != ' ') {
    char32_t code = character_of(fonts_[active_font_].symbol_set, c);
    if (code != 0 && add_mark()) {
      Point origin = on_sheet(x_, y_);
      page_.text.push_back({static_cast<float>(origin.x), static_cast<float>(origin.y),
                            current_font_index(), code, turns});
    }
  }
  if (underline_ && add_mark()) {
    Rule rule = rule_on_sheet(x_, y_ + kUnderlineOffset, advance, kUnderlineThickness, 1);
    // Joins the underline to the last rule if the two touch and match in place and thickness: a
    // rule at 100 of width 30 and a new one at 130 become one of width 60. Both ends are tried,
    // because in some print directions the text runs towards smaller sheet coordinates.
    if (!page_.rules.empty()) {
      // One line for a run of underlined characters, across or down the sheet.
      Rule& last = page_.rules.back();
      bool across = direction_ % 2 == 0;
      bool after = across ? last.y == rule.y && last.height == rule.height &&
                                std::abs(last.x + last.width - rule.x) < 0.01f
                          : last.x == rule.x && last.width == rule.width &&
                                std::abs(last.y + last.height - rule.y) < 0.01f;
      bool before = across ? last.y == rule.y && last.height == rule.height &&
                                 std::abs(rule.x + rule.width - last.x) < 0.01f
                           : last.x == rule.x && last.width == rule.width &&
                                 std::abs(rule.y + rule.height - last.y) < 0.01f;
      if (after || before) {
        if (across) {
          last.x = std::min(last.x, rule.x);
          last.width += rule.width;
        } else {
          last.y = std::min(last.y, rule.y);
          last.height += rule.height;
        }
        // The early return needs its own advance, or the next character would land on this one.
        x_ += advance;
        return;
      }
    }
    page_.rules.push_back(rule);
  }
  x_ += advance;
}

void Interpreter::two_character(char c) {
  switch (c) {
    case 'E':
      // Raster and plot are closed while their state still stands and before the sheet ends;
      // reset() then clears it all.
      end_raster();
      hpgl_.leave();
      end_sheet();
      reset();
      return;
    case '=':
      line_feed(vmi_ / 2);
      return;
    case '9':
      left_margin_ = 0;
      right_margin_ = logical_width_;
      return;
    default: {
      std::string name = "ESC ";
      name += c;
      note(name);
    }
  }
}

// Cursor positioning and margins.

void Interpreter::position_command(const Command& command) {
  const Parameter& p = command.parameter;
  double v = clamped(p);
  // A sign makes the move relative: "+5" adds to the cursor, "5" places it.
  bool relative = p.has_sign;
  auto set_x = [&](double distance) {
    on_first_line_ = false;
    x_ = std::clamp(relative ? x_ + distance : distance, 0.0, logical_width_);
  };
  auto set_y = [&](double distance, double absolute_base) {
    on_first_line_ = false;
    // Must come before the sum below, because a relative move adds to y_.
    if (raster_active_) cursor_to_raster();
    y_ = std::clamp(relative ? y_ + distance : absolute_base + distance, 0.0, logical_length_);
    raster_moved();
  };
  switch (p.letter) {
    case 'C':
      set_x(v * hmi_);
      return;
    case 'H':
      set_x(v * kDotsPerDecipoint);
      return;
    case 'R':
      // Row 0 has its baseline three quarters of a line below the top margin. With lines of 50
      // dots, row 2 is 137.5 dots below it.
      set_y(v * vmi_, top_margin_ + 0.75 * vmi_);
      return;
    case 'V':
      set_y(v * kDotsPerDecipoint, top_margin_);
      return;
    case 'L': {
      double margin = std::max(0.0, v) * hmi_;
      // A margin that would meet or pass the opposite one is ignored. The cursor is carried along
      // if the new margin passes it.
      if (margin < right_margin_) {
        left_margin_ = margin;
        x_ = std::max(x_, left_margin_);
      }
      return;
    }
    case 'M': {
      // The margin is the right edge of the column named, hence the added 1: column 79 at 30 dots
      // gives 2400, unless the page is narrower.
      double margin = std::min((std::max(0.0, v) + 1) * hmi_, logical_width_);
      if (margin > left_margin_) right_margin_ = margin;
      return;
    }
    case 'G':
      side_command(int_value(p));
      return;
    case 'P': {
      int degrees = int_value(p);
      if (degrees >= 0 && degrees % 90 == 0 && degrees < 360) print_direction(degrees / 90);
      return;
    }
    default:
      note_command(command);
  }
}

void Interpreter::command(const Command& command, std::span<const unsigned char> data) {
  const Parameter& p = command.parameter;
  if (failed_) return;
  switch (command.parameterized) {
    case '&':
      switch (command.group) {
        case 'a':
          position_command(command);
          return;
        case 'l':
          page_command(command);
          return;
        case 'k':
          if (p.letter == 'H') {
            // The value is in 1/120 inch, so 12 makes ten characters to the inch.
            hmi_ = std::max(0.0, clamped(p)) * kDotsPerInch / 120;
          } else if (p.letter == 'G') {
            if (int_value(p) >= 0 && int_value(p) <= 3) line_termination_ = int_value(p);
          } else if (p.letter == 'S') {
            int mode = int_value(p);
            // Modes other than 0, 2 and 4 give 0 and change nothing.
            double pitch = mode == 0 ? 10 : mode == 2 ? 16.67 : mode == 4 ? 12 : 0;
            if (pitch > 0) {
              fonts_[active_font_].pitch = pitch;
              fonts_[active_font_].downloaded = -1;
              font_index_ = -1;
              // Taken last, because the advance depends on the pitch just set.
              hmi_ = font_advance();
            }
          } else {
            note_command(command);
          }
          return;
        case 't':
          if (auto method = TextParsing::method_of(int_value(p)); method && p.letter == 'P') {
            text_parsing_.set_method(*method);
          } else {
            note_command(command);
          }
          return;
        case 'd':
          if (p.letter == 'D') {
            underline_ = true;
          } else if (p.letter == '@') {
            underline_ = false;
          } else {
            note_command(command);
          }
          return;
        case 's':
          if (p.letter == 'C' && (int_value(p) == 0 || int_value(p) == 1)) {
            // The numbers run against the name of the flag: 0 turns wrapping on and 1 turns it
            // off.
            wrap_ = int_value(p) == 0;
          } else {
            note_command(command);
          }
          return;
        case 'f':
          // The stack keeps places on the upright page, whatever the print direction.
          if (p.letter == 'S' && int_value(p) == 0) {
            Point kept = upright({x_, y_}, direction_);
            // A full stack drops the new place and keeps the older ones.
            if (cursor_stack_.size() < kMaxCursorStack) cursor_stack_.emplace_back(kept.x, kept.y);
          } else if (p.letter == 'S' && int_value(p) == 1) {
            if (!cursor_stack_.empty()) {
              // Turned by the direction in force now, which may differ from the one at the push,
              // so the cursor returns to the same spot on the page.
              Point kept =
                  turned({cursor_stack_.back().first, cursor_stack_.back().second}, direction_);
              x_ = kept.x;
              y_ = kept.y;
              cursor_stack_.pop_back();
            }
          } else {
            note_command(command);
          }
          return;
        case 'u':
          // Values outside the range leave the unit as it was, without a note.
          if (p.letter == 'D' && p.value >= 96 && p.value <= 7200) units_per_inch_ = p.value;
          return;
        case 'p':
          if (p.letter == 'X') {
            // The bytes go around the text parsing method, so each one is a single character here.
            for (unsigned char c : data) draw_character(c);  // control codes as characters
          } else {
            note_command(command);
          }
          return;
        default:
          note_command(command, data.size());
          return;
      }
    case '(':
    case ')':
      font_command(command, data);
      return;
    case '*':
      raster_command(command, data);
      return;
    case '%':
      if (command.group == 0 && (p.letter == 'A' || p.letter == 'B')) {
        hpgl_mode_command(command);
        return;
      }
      note_command(command, data.size());
      return;
    default:
      note_command(command, data.size());
  }
}

}  // namespace pclrender
