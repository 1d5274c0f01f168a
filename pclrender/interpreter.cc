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

void Interpreter::reset() {
  fonts_[0] = FontSelection{};
  fonts_[1] = FontSelection{};
  active_font_ = 0;
  font_index_ = -1;
  hmi_ = font_advance();
  vmi_ = kDotsPerInch / 6;
  copies_ = 1;
  left_offset_ = top_offset_ = 0;
  duplex_ = false;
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
  compression_ = 0;
  raster_width_ = 0;
  raster_height_ = 0;
  rectangle_width_ = rectangle_height_ = shade_ = 0;
  set_page_format(default_paper_, false);
}

// A front held for its back counts with it: both sides are drawn from memory together.
bool Interpreter::add_mark() {
  std::size_t held = held_copies_ > 0 ? held_front_.marks() : 0;
  if (page_.marks() + held < kMaxMarksPerPage) return true;
  note("marks beyond the limit of one sheet");
  return false;
}

bool Interpreter::add_image() {
  std::size_t held = held_copies_ > 0 ? held_front_.images.size() : 0;
  if (page_.images.size() + held < kMaxImagesPerPage) return add_mark();
  note("pictures beyond the limit of one sheet");
  return false;
}

// Text and control codes.

void Interpreter::text(std::span<const unsigned char> bytes) {
  for (unsigned char c : bytes) print_byte(c);
}

void Interpreter::carriage_return() { x_ = left_margin_; }

void Interpreter::line_feed(double distance) {
  y_ += distance;
  double bottom = perforation_skip_ ? top_margin_ + text_length_ * vmi_ : logical_length_;
  if (y_ > bottom + 0.001) {
    double x = x_;  // a line feed keeps the column, on the next sheet too
    eject(false);
    home();
    x_ = std::max(x, left_margin_);
  }
}

void Interpreter::form_feed() {
  eject(false);
  double x = x_;
  home();
  x_ = x;
}

void Interpreter::print_byte(unsigned char byte) {
  TextParsing::Step step = text_parsing_.feed(byte);
  if (step.broken) note("broken UTF-8 sequence");
  if (!step.code) return;
  if (*step.code > 0xFF) {
    draw_character(*step.code);
    return;
  }
  const auto c = static_cast<unsigned char>(*step.code);
  switch (c) {
    case '\r':
      carriage_return();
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
      x_ = std::max(x_ - hmi_, x_ > left_margin_ ? left_margin_ : 0.0);
      return;
    case '\t': {
      double stop = kTabColumns * hmi_;
      if (stop <= 0) return;
      double from = x_ - left_margin_;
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
  double advance = glyph && downloaded->proportional ? glyph->advance : hmi_;
  if (x_ + advance > right_margin_ + 0.001 && wrap_ && x_ > left_margin_) {
    carriage_return();
    line_feed(vmi_);
  }
  if (x_ >= right_margin_ - 0.001 || x_ >= logical_width_) return;  // past the margin: dropped
  double px = physical_x(x_);
  if (glyph) {
    if (glyph->bitmap && add_image()) {
      page_.images.push_back({px + glyph->left, physical_y(y_) - glyph->top, 1, glyph->bitmap});
    }
  } else if (c != ' ') {
    char32_t code = character_of(fonts_[active_font_].symbol_set, c);
    if (code != 0 && add_mark()) {
      page_.text.push_back(
          {static_cast<float>(px), static_cast<float>(physical_y(y_)), current_font_index(), code});
    }
  }
  if (underline_ && add_mark()) {
    Rule rule{static_cast<float>(px), static_cast<float>(physical_y(y_) + kUnderlineOffset),
              static_cast<float>(advance), static_cast<float>(kUnderlineThickness), 1};
    if (!page_.rules.empty()) {
      Rule& last = page_.rules.back();
      if (last.y == rule.y && last.height == rule.height &&
          std::abs(last.x + last.width - rule.x) < 0.01f) {
        last.width += rule.width;  // one line for a run of underlined characters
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
      end_raster();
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
  bool relative = p.has_sign;
  auto set_x = [&](double distance) {
    x_ = std::clamp(relative ? x_ + distance : distance, 0.0, logical_width_);
  };
  auto set_y = [&](double distance, double absolute_base) {
    if (raster_active_) y_ = raster_y_;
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
      set_y(v * vmi_, top_margin_ + 0.75 * vmi_);
      return;
    case 'V':
      set_y(v * kDotsPerDecipoint, top_margin_);
      return;
    case 'L': {
      double margin = std::max(0.0, v) * hmi_;
      if (margin < right_margin_) {
        left_margin_ = margin;
        x_ = std::max(x_, left_margin_);
      }
      return;
    }
    case 'M': {
      double margin = std::min((std::max(0.0, v) + 1) * hmi_, logical_width_);
      if (margin > left_margin_) right_margin_ = margin;
      return;
    }
    case 'G':
      side_command(int_value(p));
      return;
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
            hmi_ = std::max(0.0, clamped(p)) * kDotsPerInch / 120;
          } else if (p.letter == 'G') {
            if (int_value(p) >= 0 && int_value(p) <= 3) line_termination_ = int_value(p);
          } else if (p.letter == 'S') {
            int mode = int_value(p);
            double pitch = mode == 0 ? 10 : mode == 2 ? 16.67 : mode == 4 ? 12 : 0;
            if (pitch > 0) {
              fonts_[active_font_].pitch = pitch;
              fonts_[active_font_].downloaded = -1;
              font_index_ = -1;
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
            wrap_ = int_value(p) == 0;
          } else {
            note_command(command);
          }
          return;
        case 'f':
          if (p.letter == 'S' && int_value(p) == 0) {
            if (cursor_stack_.size() < kMaxCursorStack) cursor_stack_.emplace_back(x_, y_);
          } else if (p.letter == 'S' && int_value(p) == 1) {
            if (!cursor_stack_.empty()) {
              std::tie(x_, y_) = cursor_stack_.back();
              cursor_stack_.pop_back();
            }
          } else {
            note_command(command);
          }
          return;
        case 'u':
          if (p.letter == 'D' && p.value >= 96 && p.value <= 7200) units_per_inch_ = p.value;
          return;
        case 'p':
          if (p.letter == 'X') {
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
    default:
      note_command(command, data.size());
  }
}

}  // namespace pclrender
