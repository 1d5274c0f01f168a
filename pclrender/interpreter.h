#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pclrender/bitmap_font.h"
#include "pclrender/font_selection.h"
#include "pclrender/page.h"
#include "pclrender/pcl_parser.h"
#include "pclrender/symbol_set.h"
#include "pclrender/text_parsing.h"
#include "printerfacts/papers.h"

namespace pclrender {

using printerfacts::Paper;

// Carries out a PCL 5 job as a 300-dpi LaserJet does and hands each finished sheet to a sink.
// Feed it through a PclParser; call end_job() when the job's bytes are all in. Whatever a job
// holds, memory stays within the limits below: what lies beyond a limit is dropped and counted.
class Interpreter : public ParserEvents {
 public:
  static constexpr std::size_t kMaxMarksPerPage = 2'000'000;
  // Of the marks, pictures (downloaded characters, raster blocks): each costs the drawing far
  // more than a character or a rule does.
  static constexpr std::size_t kMaxImagesPerPage = 50'000;
  static constexpr std::size_t kMaxRasterBytesPerPage = 64u << 20;
  static constexpr std::size_t kMaxFontBytes = 16u << 20;
  static constexpr std::size_t kMaxFonts = 64;
  static constexpr std::size_t kMaxCursorStack = 20;
  static constexpr int kMaxCopies = 999;
  static constexpr int kMaxSheets = 100'000;

  Interpreter(PageSink& sink, Paper paper);

  void text(std::span<const unsigned char> bytes) override;
  void two_character(char c) override;
  void command(const Command& command, std::span<const unsigned char> data) override;
  void skipped(const char* what, std::size_t bytes) override;

  // The end of the job: a sheet that holds marks is ejected, as the printer does.
  void end_job();

  // Sheets handed to the sink (copies count as sheets).
  int sheets() const { return sheets_; }
  // The sink refused a sheet; everything after it was ignored.
  bool failed() const { return failed_; }
  // What was passed over and how often: "ESC *v#W", "HP-GL/2 bytes" ...
  const std::map<std::string, long>& skipped_counts() const { return skipped_; }

 private:
  using FontSelection = FontCharacteristics;
  struct DownloadedFont {
    double pitch_dots = 0;      // character advance
    bool proportional = false;  // each character with its own advance
    std::map<int, BitmapCharacter> glyphs;
  };

  void reset();
  void set_page_format(Paper paper, bool landscape);
  void default_margins();
  void home();
  void eject(bool only_if_marked);
  bool emit_side(Page& page);
  void end_sheet();
  void pass_over_back();
  void release_held_front();
  void side_command(int side);
  void note(const std::string& what, long times = 1);
  // A command passed over, and the data bytes it carried.
  void note_command(const Command& command, std::size_t data_bytes = 0);

  void print_byte(unsigned char byte);
  void draw_character(std::uint32_t code);
  void carriage_return();
  void line_feed(double distance);
  void form_feed();

  void font_command(const Command& command, std::span<const unsigned char> data);
  void position_command(const Command& command);
  void page_command(const Command& command);
  void raster_command(const Command& command, std::span<const unsigned char> data);
  void rectangle_command(const Command& command);
  void font_download(const Command& command, std::span<const unsigned char> data);

  void select_font(int which);
  std::uint16_t current_font_index();
  const DownloadedFont* current_downloaded_font() const;

  void start_raster(bool at_cursor);
  void raster_plane(std::span<const unsigned char> data, bool last);
  void raster_row(std::span<const unsigned char> row);
  void widen_block(int width);
  void skip_raster_rows(int rows);
  void raster_moved();
  void end_raster_block();
  void end_raster();

  bool add_mark();
  bool add_image();
  double physical_x(double x) const { return logical_offset_ + left_offset_ + x; }
  double physical_y(double y) const { return top_offset_ + y; }
  double font_advance() const;

  PageSink& sink_;
  Paper default_paper_;
  Page page_;
  int sheets_ = 0;
  bool failed_ = false;
  std::map<std::string, long> skipped_;

  // Page format, in dots.
  Paper paper_ = Paper::letter;
  bool landscape_ = false;
  double logical_offset_ = 75;
  double logical_width_ = 2400;
  double logical_length_ = printerfacts::facts_of(Paper::letter).length;
  int copies_ = 1;
  double left_offset_ = 0;  // registration, in dots
  double top_offset_ = 0;

  // Duplex: each side is a sheet of its own for the sink.
  bool duplex_ = false;
  bool on_back_ = false;      // the side being printed is the back of its sheet
  int owed_blank_sides_ = 0;  // sides passed over blank, drawn once a later side is printed
  Page held_front_;           // with copies, a front waiting for its back
  int held_copies_ = 0;

  // Cursor and text area; y is the baseline, both from the logical page's top left corner.
  double x_ = 0;
  double y_ = 0;
  double hmi_ = 30;
  double vmi_ = 50;
  double left_margin_ = 0;
  double right_margin_ = 2400;
  double top_margin_ = 150;
  int text_length_ = 60;
  bool perforation_skip_ = true;
  bool wrap_ = false;
  int line_termination_ = 0;
  TextParsing text_parsing_;
  bool underline_ = false;
  double units_per_inch_ = 300;
  std::vector<std::pair<double, double>> cursor_stack_;

  FontSelection fonts_[2];
  int active_font_ = 0;
  int font_index_ = -1;  // index into page_.fonts of the current font, -1 when not yet made

  std::map<int, DownloadedFont> downloaded_;
  std::size_t font_bytes_ = 0;
  int font_id_ = 0;
  int character_code_ = 0;

  // Raster graphics.
  int resolution_ = 75;
  bool raster_active_ = false;
  double raster_left_ = 0;
  double raster_y_ = 0;
  int compression_ = 0;
  int raster_width_ = 0;   // pixels, 0 when not set
  int raster_height_ = 0;  // rows, 0 when not set
  int raster_rows_ = 0;
  static constexpr std::size_t kMaxPlanes = 8;
  std::vector<std::vector<unsigned char>> seed_rows_;  // one per plane
  std::size_t plane_ = 0;                              // the next plane of the row
  std::vector<unsigned char> row_;                     // the planes of the row, as black
  std::shared_ptr<Bitmap> block_;
  double block_x_ = 0;
  double block_y_ = 0;
  std::size_t raster_bytes_ = 0;

  // Rectangular area fill.
  double rectangle_width_ = 0;
  double rectangle_height_ = 0;
  double shade_ = 0;
};

}  // namespace pclrender
