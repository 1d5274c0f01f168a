#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pclrender/bitmap_font.h"
#include "pclrender/font_selection.h"
#include "pclrender/hpgl_interpreter.h"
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
class Interpreter : public ParserEvents, private HpglCanvas {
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
  // HP-GL/2's lines, fills and labels on one sheet, and their points.
  static constexpr std::size_t kMaxPathsPerPage = 100'000;
  static constexpr std::size_t kMaxPathPointsPerPage = 4'000'000;

  Interpreter(PageSink& sink, Paper paper);

  void text(std::span<const unsigned char> bytes) override;
  void two_character(char c) override;
  void command(const Command& command, std::span<const unsigned char> data) override;
  void skipped(const char* what, std::size_t bytes) override;
  void hpgl(std::span<const unsigned char> bytes) override;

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
  double default_text_length() const;
  void home();
  void follow_first_line();
  void eject(bool only_if_marked);
  bool emit_side(Page& page);
  void end_sheet();
  void pass_over_back();
  void release_held_front();
  void side_command(int side);
  void note(const std::string& what, long times = 1) override;
  bool add_path(PathMark&& path) override;
  void plot_size(double width, double height) override;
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
  void hpgl_mode_command(const Command& command);
  bool picture_frame_command(const Command& command);
  HpglFrame picture_frame() const;

  void select_font(int which);
  std::uint16_t current_font_index();
  const DownloadedFont* current_downloaded_font() const;

  void start_raster(bool at_cursor);
  void raster_plane(std::span<const unsigned char> data, bool last);
  void raster_row(std::span<const unsigned char> row);
  void widen_block(int width);
  void skip_raster_rows(int rows);
  void raster_moved();
  void cursor_to_raster();
  double raster_frame_width() const;
  double raster_frame_length() const;
  void end_raster_block();
  void end_raster();

  bool add_mark();
  bool add_image();
  struct Point {
    double x;
    double y;
  };
  // A point of the logical page, as the print direction turns it, on the sheet.
  Point on_sheet(double x, double y) const { return on_sheet(x, y, direction_); }
  Point on_sheet(double x, double y, int direction) const;
  Point upright(Point p, int direction) const;
  Point turned(Point p, int direction) const;
  Rule rule_on_sheet(double x, double y, double width, double height, float black) const;
  void print_direction(int direction);
  double registration_x() const;
  double registration_y() const;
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
  // The logical page as the orientation lays it; the two above are as the print direction turns
  // it, in quarter turns counterclockwise.
  double upright_width_ = 2400;
  double upright_length_ = printerfacts::facts_of(Paper::letter).length;
  int direction_ = 0;
  int copies_ = 1;
  double left_offset_ = 0;  // registration, in dots
  double top_offset_ = 0;

  // Duplex: each side is a sheet of its own for the sink.
  bool duplex_ = false;
  bool short_edge_ = false;   // bound at the top: backs turn over it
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
  double text_length_ = 3000;  // dots from the top margin to the foot of the text
  bool perforation_skip_ = true;
  bool wrap_ = false;
  int line_termination_ = 0;
  TextParsing text_parsing_;
  bool underline_ = false;
  double units_per_inch_ = 300;
  std::vector<std::pair<double, double>> cursor_stack_;
  // The cursor stands on the page's first line, unmoved, and nothing is marked: a top margin or
  // VMI set now moves the line, as on the printer.
  bool on_first_line_ = true;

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
  double raster_left_ = 0;  // these three along the block's own axes
  double raster_x_ = 0;     // the cursor's
  double raster_y_ = 0;
  int compression_ = 0;
  int raster_width_ = 0;   // pixels, 0 when not set
  int raster_height_ = 0;  // rows, 0 when not set
  int raster_rows_ = 0;
  // 0: raster follows the orientation and print direction; 3: it lies along the sheet's width
  // in portrait, turned only upside down.
  int presentation_ = 3;
  int raster_turns_ = 0;  // of the block, on the sheet
  static constexpr std::size_t kMaxPlanes = 8;
  std::vector<std::vector<unsigned char>> seed_rows_;  // one per plane
  std::size_t plane_ = 0;                              // the next plane of the row
  std::vector<unsigned char> row_;                     // the planes of the row, as black
  std::shared_ptr<Bitmap> block_;
  double block_x_ = 0;
  double block_y_ = 0;
  std::size_t raster_bytes_ = 0;

  // HP-GL/2 and its picture frame, in dots; 0 for the default size.
  HpglInterpreter hpgl_{*this};
  bool in_hpgl_ = false;
  bool plotter_file_ = false;  // HP-GL/2 with no PCL around it
  double frame_x_ = 0;         // the anchor, on the logical page
  double frame_y_ = 150;
  double frame_width_ = 0;
  double frame_height_ = 0;
  double plot_width_ = 0;
  double plot_height_ = 0;
  std::size_t path_points_ = 0;

  // Rectangular area fill.
  double rectangle_width_ = 0;
  double rectangle_height_ = 0;
  double shade_ = 0;
};

}  // namespace pclrender
