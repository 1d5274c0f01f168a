#include "pclrender/interpreter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pclrender/bitmap_font.h"
#include "pclrender/raster_compression.h"

namespace pclrender {
namespace {

constexpr double kDotsPerDecipoint = kDotsPerInch / 720;
constexpr double kUnprintableEdge = 50;  // dots the printer cannot reach at each edge
constexpr double kUnderlineOffset = 5;   // dots below the baseline
constexpr double kUnderlineThickness = 3;
constexpr double kTabColumns = 8;

struct PaperGeometry {
  Paper paper;
  double width, height;
  double portrait_offset, portrait_width;
  double landscape_offset, landscape_width;
};
constexpr PaperGeometry kPapers[] = {
    {Paper::letter, 2550, 3300, 75, 2400, 60, 3180},
    {Paper::legal, 2550, 4200, 75, 2400, 60, 4080},
    {Paper::a4, 2480, 3508, 71, 2338, 59, 3389},
    {Paper::executive, 2175, 3150, 75, 2025, 60, 3030},
};

const PaperGeometry& geometry_of(Paper paper) {
  for (const PaperGeometry& g : kPapers) {
    if (g.paper == paper) return g;
  }
  return kPapers[0];
}

// The value of a parameter as an integer within PCL's range.
int int_value(const Parameter& p) {
  double v = std::clamp(p.value, -32767.0, 32767.0);
  return static_cast<int>(v);
}

double clamped(const Parameter& p) { return std::clamp(p.value, -32767.0, 32767.0); }

// What a downloaded character takes, its bookkeeping counted: a character of no dots is not free.
std::size_t held_bytes(const BitmapCharacter& character) {
  constexpr std::size_t kPerCharacter = 64;
  return character.bitmap->bits.size() + kPerCharacter;
}

// Once a raster block holds this many rows, room is made for all that it may take: the rows left
// of the raster height (0 when it has none), or those down to the foot of the page. Rows then
// append in place, and a block of a few rows takes no more than it holds.
constexpr int kRowsBeforeRoom = 16;
std::size_t rows_to_come(double dots_to_foot, double dots_per_row, int rows_of_height) {
  auto to_foot = static_cast<std::size_t>(std::max(0.0, dots_to_foot / dots_per_row) + 1);
  if (rows_of_height <= 0) return to_foot;
  return std::min(to_foot, static_cast<std::size_t>(rows_of_height));
}

std::string command_name(const Command& c) {
  std::string name = "ESC ";
  name += c.parameterized;
  if (c.group) name += c.group;
  name += '#';
  name += c.parameter.letter;
  return name;
}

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

void Interpreter::set_page_format(Paper paper, bool landscape) {
  paper_ = paper;
  landscape_ = landscape;
  const PaperGeometry& g = geometry_of(paper);
  page_.width = landscape ? g.height : g.width;
  page_.height = landscape ? g.width : g.height;
  page_.landscape = landscape;
  page_.printable = {kUnprintableEdge, kUnprintableEdge, page_.width - 2 * kUnprintableEdge,
                     page_.height - 2 * kUnprintableEdge};
  logical_offset_ = landscape ? g.landscape_offset : g.portrait_offset;
  logical_width_ = landscape ? g.landscape_width : g.portrait_width;
  logical_length_ = page_.height;
  default_margins();
  home();
}

void Interpreter::default_margins() {
  left_margin_ = 0;
  right_margin_ = logical_width_;
  top_margin_ = kDotsPerInch / 2;
  text_length_ =
      vmi_ > 0 ? static_cast<int>((logical_length_ - top_margin_ - kDotsPerInch / 2) / vmi_) : 0;
}

void Interpreter::home() {
  x_ = left_margin_;
  y_ = top_margin_ + 0.75 * vmi_;
}

bool Interpreter::add_mark() {
  if (page_.marks() < kMaxMarksPerPage) return true;
  note("marks beyond the limit of one sheet");
  return false;
}

bool Interpreter::add_image() {
  if (page_.images.size() < kMaxImagesPerPage) return add_mark();
  note("pictures beyond the limit of one sheet");
  return false;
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
  if (only_if_marked && page_.marks() == 0) return;
  if (duplex_ && owed_blank_sides_ > 0) {
    Page blank = blank_like(page_);
    for (; owed_blank_sides_ > 0 && emit_side(blank); --owed_blank_sides_) {
    }
  }
  owed_blank_sides_ = 0;
  page_.copies = copies_;
  if (duplex_ && !on_back_ && copies_ > 1) {
    // Copies repeat the sheet: its front waits for its back.
    held_front_ = page_;
    held_copies_ = copies_;
  } else if (held_copies_ > 0) {
    for (int copy = 0; copy < held_copies_ && emit_side(held_front_) && emit_side(page_); ++copy) {
    }
    held_copies_ = 0;
  } else {
    for (int copy = 0; copy < copies_ && emit_side(page_); ++copy) {
    }
  }
  page_.text.clear();
  page_.rules.clear();
  page_.images.clear();
  page_.fonts.clear();
  font_index_ = -1;
  raster_bytes_ = 0;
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
    held_copies_ = 0;
  }
  ++owed_blank_sides_;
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
  eject(true);
  if (held_copies_ > 0) pass_over_back();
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

void Interpreter::print_byte(unsigned char c) {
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
  if (c < 0x20 || c == 0x7F) {
    note("control code " + std::to_string(c));
    return;
  }
  draw_character(c);
}

void Interpreter::draw_character(unsigned char c) {
  const DownloadedFont* downloaded = current_downloaded_font();
  const BitmapCharacter* glyph = nullptr;
  if (downloaded) {
    auto found = downloaded->glyphs.find(c);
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
    char32_t code = symbol_to_unicode(fonts_[active_font_].symbol_set, c);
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

// Fonts.

void Interpreter::select_font(int which) {
  if (active_font_ == which) return;
  active_font_ = which;
  font_index_ = -1;
  hmi_ = font_advance();
}

// The horizontal motion that the current font gives.
double Interpreter::font_advance() const {
  const DownloadedFont* d = current_downloaded_font();
  if (d && d->pitch_dots > 0) return d->pitch_dots;
  return select_printer_font(fonts_[active_font_]).style.cell_width;
}

const Interpreter::DownloadedFont* Interpreter::current_downloaded_font() const {
  int id = fonts_[active_font_].downloaded;
  if (id < 0) return nullptr;
  auto found = downloaded_.find(id);
  return found == downloaded_.end() ? nullptr : &found->second;
}

std::uint16_t Interpreter::current_font_index() {
  if (font_index_ >= 0) return static_cast<std::uint16_t>(font_index_);
  PrinterFont font = select_printer_font(fonts_[active_font_]);
  if (!font.spacing_met) note("proportional font drawn at a fixed pitch");
  const FontStyle& style = font.style;
  auto found = std::find(page_.fonts.begin(), page_.fonts.end(), style);
  if (found == page_.fonts.end()) {
    page_.fonts.push_back(style);
    found = page_.fonts.end() - 1;
  }
  font_index_ = static_cast<int>(found - page_.fonts.begin());
  return static_cast<std::uint16_t>(font_index_);
}

void Interpreter::font_command(const Command& command, std::span<const unsigned char> data) {
  const Parameter& p = command.parameter;
  int which = command.parameterized == '(' ? 0 : 1;
  FontSelection& f = fonts_[which];
  if (command.group == 0) {
    if (p.letter == 'X') {
      f.downloaded = int_value(p);
      if (!downloaded_.contains(f.downloaded)) note("font selected by a number not downloaded");
    } else if (p.letter == '@') {
      note_command(command);
      return;
    } else {
      f.symbol_set = symbol_set_from_id(int_value(p) * 32 + (p.letter - 64));
      if (f.symbol_set == SymbolSet::roman_8 &&
          int_value(p) * 32 + (p.letter - 64) != static_cast<int>(SymbolSet::roman_8)) {
        note("symbol set drawn as Roman-8");
      }
    }
  } else if (command.group == 's') {
    switch (p.letter) {
      case 'P':
        f.proportional = int_value(p) == 1;
        break;
      case 'H':
        if (p.value > 0) f.pitch = std::clamp(p.value, 0.5, 100.0);
        break;
      case 'V':
        if (p.value > 0) f.height = std::min(p.value, 999.0);
        break;
      case 'S':
        f.style = int_value(p);
        break;
      case 'B':
        f.weight = int_value(p);
        break;
      case 'T':
        f.typeface = int_value(p);
        break;
      case 'W':
        font_download(command, data);
        return;
      default:
        note_command(command);
        return;
    }
    f.downloaded = -1;  // a selection by characteristics
  } else {
    note_command(command, data.size());
    return;
  }
  if (which == active_font_) {
    font_index_ = -1;
    hmi_ = font_advance();
  }
}

// Bitmap fonts in the download format: ESC )s#W holds the font header, ESC (s#W a character.
void Interpreter::font_download(const Command& command, std::span<const unsigned char> data) {
  if (command.parameterized == ')') {
    std::optional<FontHeader> header = parse_font_header(data);
    if (!header || (!downloaded_.contains(font_id_) && downloaded_.size() >= kMaxFonts)) {
      note("font header not taken");
      return;
    }
    DownloadedFont& font = downloaded_[font_id_];
    for (const auto& [code, glyph] : font.glyphs) font_bytes_ -= held_bytes(glyph);
    font.glyphs.clear();
    font.pitch_dots = header->pitch_dots;
    font.proportional = header->proportional;
    return;
  }
  auto font = downloaded_.find(font_id_);
  std::optional<BitmapCharacter> character = parse_bitmap_character(data);
  if (font == downloaded_.end() || !character ||
      font_bytes_ + held_bytes(*character) > kMaxFontBytes) {
    note("downloaded character not taken");
    return;
  }
  font_bytes_ += held_bytes(*character);
  font->second.glyphs[character_code_] = std::move(*character);
}

// Cursor positioning, margins and page control.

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
      Paper paper;
      switch (v) {
        case 1:
          paper = Paper::executive;
          break;
        case 2:
          paper = Paper::letter;
          break;
        case 3:
          paper = Paper::legal;
          break;
        case 26:
          paper = Paper::a4;
          break;
        default:
          note("page size drawn as the current one");
          return;
      }
      end_raster();
      eject(true);
      set_page_format(paper, landscape_);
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
        text_length_ = std::max(
            0, static_cast<int>((logical_length_ - top_margin_ - kDotsPerInch / 2) / vmi_));
      }
      return;
    case 'F':
      if (v > 0 && vmi_ > 0 && top_margin_ + v * vmi_ <= logical_length_ + 0.001) {
        text_length_ = v;
      }
      return;
    case 'L':
      if (v == 0 || v == 1) perforation_skip_ = v == 1;
      return;
    case 'C':
      if (p.value >= 0) vmi_ = std::min(p.value * kDotsPerInch / 48, logical_length_);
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
          break;
        default:
          break;
      }
      return;
    default:
      note_command(command);
  }
}

// Raster graphics.

void Interpreter::start_raster(bool at_cursor) {
  if (raster_active_) return;
  raster_active_ = true;
  // Raster graphics start on a whole dot (on a half dot at 600 dots per inch).
  double grid = std::min(1.0, kDotsPerInch / resolution_);
  raster_left_ = at_cursor ? std::round(x_ / grid) * grid : 0;
  raster_y_ = std::round(y_ / grid) * grid;
  raster_rows_ = 0;
  seed_rows_.clear();
  plane_ = 0;
}

// A vertical move inside raster graphics: the next row goes where the cursor is now.
void Interpreter::raster_moved() {
  if (!raster_active_) return;
  end_raster_block();
  raster_y_ = y_;
}

// One plane of a raster row (ESC *b#V), or its last (ESC *b#W). Each plane has a seed row of
// its own; a row of several planes is drawn black wherever any of them has ink.
void Interpreter::raster_plane(std::span<const unsigned char> data, bool last) {
  if (!raster_active_) start_raster(false);
  if (plane_ < kMaxPlanes) {
    if (seed_rows_.size() <= plane_) seed_rows_.resize(plane_ + 1);
    std::vector<unsigned char>& seed = seed_rows_[plane_];
    if (!decode_raster_row(compression_, data, seed)) {
      note("raster compression method " + std::to_string(compression_));
      seed.clear();
    }
    if (plane_ == 0 && last) {  // a row of one plane is its seed row
      raster_row(seed);
      return;
    }
    if (plane_ == 0) {
      row_.assign(seed.begin(), seed.end());
    } else {
      if (row_.size() < seed.size()) row_.resize(seed.size(), 0);
      for (std::size_t i = 0; i < seed.size(); ++i) row_[i] |= seed[i];
    }
  } else {
    note("raster planes beyond the eighth of a row");
  }
  if (!last) {
    ++plane_;
    return;
  }
  if (plane_ > 0) note("raster rows of several planes, drawn in black");
  plane_ = 0;
  raster_row(row_);
}

void Interpreter::end_raster_block() {
  if (!block_) return;
  if (block_->bits.capacity() / 2 > block_->bits.size()) block_->bits.shrink_to_fit();
  if (block_->height > 0 && add_image())
    page_.images.push_back({block_x_, block_y_, kDotsPerInch / resolution_, std::move(block_)});
  block_.reset();
}

void Interpreter::end_raster() {
  if (!raster_active_) return;
  end_raster_block();
  raster_active_ = false;
  y_ = raster_y_;
}

// Rows skipped by ESC *b#Y. A gap of up to an inch stays inside the picture as blank rows, so
// that a driver's text page is one picture, not one a line; a larger one ends the picture.
void Interpreter::skip_raster_rows(int rows) {
  if (!block_) return;
  std::size_t bytes = static_cast<std::size_t>(rows) * static_cast<std::size_t>(block_->stride);
  bool fits = rows <= resolution_ && raster_bytes_ + bytes <= kMaxRasterBytesPerPage &&
              raster_y_ + rows * kDotsPerInch / resolution_ < logical_length_;
  if (!fits) {
    end_raster_block();
    return;
  }
  block_->bits.resize(block_->bits.size() + bytes, 0);
  block_->height += rows;
  raster_bytes_ += bytes;
}

// A row wider than the block's: the block is widened in place, at least doubled so that rows
// that keep growing cost no more than their bytes; past the limit of a sheet a new block starts.
void Interpreter::widen_block(int width) {
  int stride = (width + 7) / 8;
  auto rows = static_cast<std::size_t>(block_->height);
  std::size_t added = rows * static_cast<std::size_t>(stride - block_->stride);
  if (raster_bytes_ + added > kMaxRasterBytesPerPage) {
    end_raster_block();
    return;
  }
  std::vector<unsigned char> bits(rows * static_cast<std::size_t>(stride), 0);
  for (std::size_t row = 0; row < rows; ++row) {
    std::copy_n(block_->bits.begin() + static_cast<std::ptrdiff_t>(row * block_->stride),
                block_->stride, bits.begin() + static_cast<std::ptrdiff_t>(row * stride));
  }
  block_->bits = std::move(bits);
  block_->width = width;
  block_->stride = stride;
  raster_bytes_ += added;
}

void Interpreter::raster_row(std::span<const unsigned char> row) {
  double scale = kDotsPerInch / resolution_;
  bool beyond_height = raster_height_ > 0 && raster_rows_ >= raster_height_;
  bool below_page = raster_y_ >= logical_length_;
  ++raster_rows_;
  if (beyond_height || below_page) {
    raster_y_ += scale;
    return;
  }
  // Pixels that fit between the raster's left edge and the logical page's right edge.
  int fit = static_cast<int>((logical_width_ - raster_left_) / scale);
  int width = raster_width_ > 0 ? std::min(raster_width_, fit)
                                : std::min<int>(static_cast<int>(row.size()) * 8, fit);
  width = std::max(width, 0);
  int stride = (width + 7) / 8;
  if (block_ && block_->stride < stride)
    widen_block(std::min(std::max(width, 2 * block_->width), fit));
  if (!block_) {
    if (stride == 0) {
      raster_y_ += scale;
      return;
    }
    block_ = std::make_shared<Bitmap>();
    block_->width = width;
    block_->stride = stride;
    block_x_ = physical_x(raster_left_);
    block_y_ = physical_y(raster_y_);
  }
  if (raster_bytes_ + static_cast<std::size_t>(block_->stride) > kMaxRasterBytesPerPage) {
    note("raster rows beyond the limit of one sheet");
    raster_y_ += scale;
    return;
  }
  std::size_t at = block_->bits.size();
  if (block_->height == kRowsBeforeRoom) {
    std::size_t rows = rows_to_come(logical_length_ - raster_y_, scale,
                                    raster_height_ > 0 ? raster_height_ - raster_rows_ + 1 : 0);
    block_->bits.reserve(at + rows * static_cast<std::size_t>(block_->stride));
  }
  auto row_bytes = static_cast<std::size_t>(block_->stride);
  block_->bits.resize(at + row_bytes);
  unsigned char* bits = block_->bits.data() + at;
  std::copy_n(row.data(), std::min(row.size(), row_bytes), bits);
  if (block_->width % 8 != 0) {  // pixels past the raster width are not drawn
    bits[row_bytes - 1] &= static_cast<unsigned char>(0xFF << (8 - block_->width % 8));
  }
  raster_bytes_ += static_cast<std::size_t>(block_->stride);
  ++block_->height;
  raster_y_ += scale;
  y_ = raster_y_;
}

void Interpreter::raster_command(const Command& command, std::span<const unsigned char> data) {
  const Parameter& p = command.parameter;
  int v = int_value(p);
  if (command.group == 't' && p.letter == 'R') {
    if (raster_active_) return;
    // The nearest resolution the printer has.
    constexpr int kResolutions[] = {75, 100, 150, 200, 300, 600};
    resolution_ = kResolutions[0];
    for (int r : kResolutions) {
      if (std::abs(v - r) < std::abs(v - resolution_)) resolution_ = r;
    }
    return;
  }
  if (command.group == 'r') {
    switch (p.letter) {
      case 'A':
        start_raster(v == 1);
        return;
      case 'B':
      case 'C':
        end_raster();
        return;
      case 'S':
        if (!raster_active_) raster_width_ = std::max(v, 0);
        return;
      case 'T':
        if (!raster_active_) raster_height_ = std::max(v, 0);
        return;
      default:
        note_command(command);
        return;
    }
  }
  if (command.group == 'b') {
    switch (p.letter) {
      case 'W':
        raster_plane(data, true);
        return;
      case 'V':
        raster_plane(data, false);
        return;
      case 'M':
        compression_ = v;
        return;
      case 'Y':
        if (!raster_active_) start_raster(false);
        skip_raster_rows(std::max(v, 0));
        raster_y_ += std::max(v, 0) * kDotsPerInch / resolution_;
        y_ = raster_y_;
        seed_rows_.clear();
        plane_ = 0;
        return;
      default:
        note_command(command);
        return;
    }
  }
  if (command.group == 'p') {
    double dots = clamped(p) * kDotsPerInch / units_per_inch_;
    if (p.letter == 'X') {
      x_ = std::clamp(p.has_sign ? x_ + dots : dots, 0.0, logical_width_);
    } else if (p.letter == 'Y') {
      if (raster_active_) y_ = raster_y_;
      y_ = std::clamp(p.has_sign ? y_ + dots : top_margin_ + dots, 0.0, logical_length_);
      raster_moved();
    } else {
      note_command(command);
    }
    return;
  }
  if (command.group == 'c' && p.letter != 'W') {
    rectangle_command(command);
    return;
  }
  note_command(command, data.size());
}

void Interpreter::rectangle_command(const Command& command) {
  const Parameter& p = command.parameter;
  double v = std::max(0.0, clamped(p));
  switch (p.letter) {
    case 'A':
      rectangle_width_ = v * kDotsPerInch / units_per_inch_;
      return;
    case 'B':
      rectangle_height_ = v * kDotsPerInch / units_per_inch_;
      return;
    case 'H':
      rectangle_width_ = v * kDotsPerDecipoint;
      return;
    case 'V':
      rectangle_height_ = v * kDotsPerDecipoint;
      return;
    case 'G':
      shade_ = v;
      return;
    case 'D':
      font_id_ = int_value(p);
      return;
    case 'E':
      character_code_ = int_value(p);
      return;
    case 'P': {
      int pattern = int_value(p);
      float black = pattern == 0   ? 1.0f
                    : pattern == 1 ? 0.0f
                    : pattern == 2 ? static_cast<float>(std::min(shade_, 100.0) / 100)
                                   : 0.5f;
      if (pattern > 2) note("fill pattern drawn as grey");
      double width = std::min(rectangle_width_, logical_width_ - x_);
      double height = std::min(rectangle_height_, logical_length_ - y_);
      if (width > 0 && height > 0 && add_mark()) {
        page_.rules.push_back({static_cast<float>(physical_x(x_)),
                               static_cast<float>(physical_y(y_)), static_cast<float>(width),
                               static_cast<float>(height), black});
      }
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
