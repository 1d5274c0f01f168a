// The interpreter's job and page commands: the page format, the sides and the sheets.
#include <algorithm>
#include <cmath>
#include <optional>

#include "pclrender/command_values.h"
#include "pclrender/interpreter.h"
#include "printerfacts/papers.h"

namespace pclrender {
namespace {

// A page of the same size with nothing on it.
Page blank_like(const Page& page) {
  Page blank;
  blank.width = page.width;
  blank.height = page.height;
  blank.landscape = page.landscape;
  blank.printable = page.printable;
  return blank;
}

}  // namespace

void Interpreter::set_page_format(Paper paper, bool landscape) {
  paper_ = paper;
  landscape_ = landscape;
  const auto orientation =
      landscape ? printerfacts::Orientation::landscape : printerfacts::Orientation::portrait;
  page_.width = printerfacts::sheet_width(paper, orientation);
  page_.height = printerfacts::sheet_length(paper, orientation);
  page_.landscape = landscape;
  const printerfacts::Area printable = printerfacts::printable_area(paper, orientation);
  page_.printable = {static_cast<double>(printable.left), static_cast<double>(printable.top),
                     static_cast<double>(printable.width), static_cast<double>(printable.height)};
  logical_offset_ = printerfacts::logical_page(paper, orientation).offset;
  logical_width_ = printerfacts::logical_page(paper, orientation).width;
  logical_length_ = page_.height;
  upright_width_ = logical_width_;
  upright_length_ = logical_length_;
  direction_ = 0;
  default_margins();
  home();
}

void Interpreter::default_margins() {
  left_margin_ = 0;
  right_margin_ = logical_width_;
  top_margin_ = kDotsPerInch / 2;
  text_length_ = default_text_length();
}

// Whole lines from the top margin to half an inch above the foot of the page.
double Interpreter::default_text_length() const {
  if (vmi_ <= 0) return 0;
  return std::max(0.0, std::floor((logical_length_ - top_margin_ - kDotsPerInch / 2) / vmi_)) *
         vmi_;
}

void Interpreter::home() {
  x_ = left_margin_;
  follow_first_line();
  on_first_line_ = true;
}

// The first line stands 3/4 of a line below the top margin.
void Interpreter::follow_first_line() { y_ = top_margin_ + 0.75 * vmi_; }

// The registration moves the logical page on the sheet as it lies in portrait, whatever the
// orientation: in landscape the left offset moves it down the page. A back side takes the offset
// across its binding edge reversed, so that it stands behind its front.
double Interpreter::registration_x() const {
  if (landscape_) return duplex_ && on_back_ && short_edge_ ? top_offset_ : -top_offset_;
  return duplex_ && on_back_ && !short_edge_ ? -left_offset_ : left_offset_;
}

double Interpreter::registration_y() const {
  if (landscape_) return duplex_ && on_back_ && !short_edge_ ? -left_offset_ : left_offset_;
  return duplex_ && on_back_ && short_edge_ ? -top_offset_ : top_offset_;
}

Interpreter::Point Interpreter::upright(Point p, int direction) const {
  switch (direction) {
    case 1:
      return {p.y, upright_length_ - p.x};
    case 2:
      return {upright_width_ - p.x, upright_length_ - p.y};
    case 3:
      return {upright_width_ - p.y, p.x};
    default:
      return p;
  }
}

Interpreter::Point Interpreter::turned(Point p, int direction) const {
  switch (direction) {
    case 1:
      return {upright_length_ - p.y, p.x};
    case 2:
      return {upright_width_ - p.x, upright_length_ - p.y};
    case 3:
      return {p.y, upright_width_ - p.x};
    default:
      return p;
  }
}

Interpreter::Point Interpreter::on_sheet(double x, double y, int direction) const {
  Point p = upright({x, y}, direction);
  return {logical_offset_ + registration_x() + p.x, registration_y() + p.y};
}

// A rectangle from the point x, y along the print direction's axes.
Rule Interpreter::rule_on_sheet(double x, double y, double width, double height,
                                float black) const {
  Point a = on_sheet(x, y);
  Point b = on_sheet(x + width, y + height);
  return {static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
          static_cast<float>(std::abs(b.x - a.x)), static_cast<float>(std::abs(b.y - a.y)), black};
}

// ESC &a#P: the cursor and the margins keep their places on the page; the axes turn.
void Interpreter::print_direction(int direction) {
  end_raster();
  Point cursor = turned(upright({x_, y_}, direction_), direction);
  Point area_a = upright({left_margin_, top_margin_}, direction_);
  double bottom = top_margin_ + text_length_;
  Point area_b = upright({right_margin_, bottom}, direction_);
  direction_ = direction;
  if (direction % 2 == 1) {
    logical_width_ = upright_length_;
    logical_length_ = upright_width_;
  } else {
    logical_width_ = upright_width_;
    logical_length_ = upright_length_;
  }
  Point a = turned(area_a, direction);
  Point b = turned(area_b, direction);
  left_margin_ = std::min(a.x, b.x);
  right_margin_ = std::max(a.x, b.x);
  top_margin_ = std::min(a.y, b.y);
  if (vmi_ > 0) text_length_ = std::max(a.y, b.y) - top_margin_;
  x_ = cursor.x;
  y_ = cursor.y;
}

bool Interpreter::emit_side(Page& page) {
  if (failed_) return false;
  if (sheets_ >= kMaxSheets) {
    note("sheets beyond the limit of one job");
    return false;
  }
  page.number = ++sheets_;
  if (sink_.emit(page)) return true;
  failed_ = true;
  return false;
}

// Prints the side and goes on to the next one. Blank sides passed over in duplex come out
// first, so that every side keeps its place on its sheet.
void Interpreter::eject(bool only_if_marked) {
  end_raster_block();
  hpgl_.flush();
  if (only_if_marked && page_.marks() == 0) return;
  if (duplex_ && owed_blank_sides_ > 0) {
    Page blank = blank_like(page_);
    for (; owed_blank_sides_ > 0 && emit_side(blank); --owed_blank_sides_) {
    }
  }
  owed_blank_sides_ = 0;
  page_.copies = copies_;
  if (duplex_ && !on_back_ && copies_ > 1) {
    // Copies repeat the sheet: its front waits for its back, whose raster counts with its own.
    held_front_ = std::move(page_);
    page_ = blank_like(held_front_);
    held_copies_ = copies_;
  } else if (held_copies_ > 0) {
    for (int copy = 0; copy < held_copies_ && emit_side(held_front_) && emit_side(page_); ++copy) {
    }
    release_held_front();
  } else {
    for (int copy = 0; copy < copies_ && emit_side(page_); ++copy) {
    }
  }
  page_.text.clear();
  page_.rules.clear();
  page_.images.clear();
  page_.paths.clear();
  page_.fonts.clear();
  font_index_ = -1;
  if (held_copies_ == 0) raster_bytes_ = 0;
  if (duplex_) on_back_ = !on_back_;
}

// The back of the sheet stays blank: a front that waits for it comes out with each copy, and
// the last copy's back is owed.
void Interpreter::pass_over_back() {
  if (held_copies_ > 0) {
    Page blank = blank_like(held_front_);
    for (int copy = 0; copy < held_copies_; ++copy) {
      if ((copy > 0 && !emit_side(blank)) || !emit_side(held_front_)) break;
    }
    release_held_front();
  }
  ++owed_blank_sides_;
}

void Interpreter::release_held_front() {
  held_front_ = Page{};
  held_copies_ = 0;
  raster_bytes_ = 0;
}

// Ends the sheet: a marked side is printed, and a back left blank is owed.
void Interpreter::end_sheet() {
  eject(true);
  if (on_back_) pass_over_back();
  on_back_ = false;
}

// ESC &a#G: 0 the next side, 1 the front of a sheet, 2 its back. A marked side is printed
// first; in simplex that is all.
void Interpreter::side_command(int side) {
  if (side < 0 || side > 2) return;
  end_raster();
  bool marked = page_.marks() > 0;
  eject(true);
  if (duplex_) {
    bool back = side == 0 ? on_back_ != !marked : side == 2;
    if (back != on_back_) {
      if (on_back_) {
        pass_over_back();
      } else {
        ++owed_blank_sides_;
      }
      on_back_ = back;
    }
  }
  home();
}

void Interpreter::end_job() {
  end_raster();
  hpgl_.leave();
  eject(true);
  if (held_copies_ > 0) pass_over_back();
}

void Interpreter::page_command(const Command& command) {
  const Parameter& p = command.parameter;
  int v = int_value(p);
  switch (p.letter) {
    case 'O':
      if (v < 0 || v > 3) return;
      if (v >= 2) note("reverse orientation drawn upright");
      if ((v % 2 == 1) != landscape_) {
        end_raster();
        eject(true);
        // The motion indexes go back to the font's and to 6 lines per inch, as on the printer.
        hmi_ = font_advance();
        vmi_ = kDotsPerInch / 6;
        set_page_format(paper_, v % 2 == 1);
      }
      return;
    case 'A': {
      std::optional<Paper> paper = printerfacts::paper_of_size_command(v);
      if (!paper) {
        note("page size drawn as the current one");
        return;
      }
      end_raster();
      eject(true);
      set_page_format(*paper, landscape_);
      return;
    }
    case 'X':
      copies_ = std::clamp(v, 1, kMaxCopies);
      return;
    case 'S':
      if (v < 0 || v > 2) return;
      end_raster();
      end_sheet();
      duplex_ = v != 0;
      short_edge_ = v == 2;
      return;
    case 'U':
      left_offset_ = clamped(p) * kDotsPerDecipoint;
      return;
    case 'Z':
      top_offset_ = clamped(p) * kDotsPerDecipoint;
      return;
    case 'E':
      if (vmi_ > 0 && v >= 0 && v * vmi_ <= logical_length_) {
        top_margin_ = v * vmi_;
        text_length_ = default_text_length();
        if (on_first_line_) follow_first_line();
      }
      return;
    case 'F':
      // Kept as a length: a later VMI leaves the foot of the text where it is. 0 is the default.
      if (v == 0) {
        text_length_ = default_text_length();
      } else if (v > 0 && vmi_ > 0 && top_margin_ + v * vmi_ <= logical_length_ + 0.001) {
        text_length_ = v * vmi_;
      }
      return;
    case 'L':
      if (v == 0 || v == 1) perforation_skip_ = v == 1;
      return;
    case 'C':
      if (p.value >= 0) vmi_ = std::min(p.value * kDotsPerInch / 48, logical_length_);
      if (on_first_line_) follow_first_line();
      return;
    case 'D':
      switch (v) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
        case 12:
        case 16:
        case 24:
        case 48:
          vmi_ = v == 0 ? 0 : kDotsPerInch / v;
          if (on_first_line_) follow_first_line();
          break;
        default:
          break;
      }
      return;
    default:
      note_command(command);
  }
}

}  // namespace pclrender
