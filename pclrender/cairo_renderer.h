#pragma once

#include <cairo.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pclrender/command_line.h"
#include "pclrender/font_library.h"
#include "pclrender/glyph_bitmaps.h"
#include "pclrender/mask_cache.h"
#include "pclrender/one_bit_page.h"
#include "pclrender/page.h"
#include "pclrender/png_writers.h"
#include "pclrender/replaced_file.h"

namespace pclrender {

// What a drawing goes onto, and so how ink is drawn.
enum class Surface {
  pdf,          // a PDF page: text as text
  colour,       // any image: ink as black over the paper that is there
  paper_alpha,  // an A8 image whose alpha is the paper's brightness: ink takes it away
  ink_alpha,    // an A8 image whose alpha is ink, with no grey edges: only shades are grey
  one_bit,      // an A8 image whose alpha is ink, nothing anti-aliased, text neither
};

// Sets `cr`'s source to the shade `black` (0 paper to 1 full ink) as a surface of the kind
// given holds it.
void set_shade_source(cairo_t* cr, float black, Surface surface);

// Draws each sheet with cairo: one page of a PDF (vector text, images at their own
// resolution), or one PNG file per sheet at a chosen resolution. Nothing takes the name of a
// file until finish(): a job that fails part way leaves the files that were there.
class CairoRenderer : public PageSink {
 public:
  // A PDF page holds a sheet as text, rules and pictures up to these; a sheet past any of them
  // is drawn on its page as one 1-bit picture at kPictureDpi, so that the memory that cairo
  // takes to write a page stays bounded.
  static constexpr std::size_t kMaxVectorMarks = 200'000;
  // Changes of font or of shade from one mark to the next: each starts an operation that the
  // page keeps, as each picture is (of which a sheet holds Interpreter::kMaxImagesPerPage).
  static constexpr std::size_t kMaxVectorChanges = 20'000;
  // Bytes of the pictures, each counted once however often drawn.
  static constexpr std::size_t kMaxVectorPictureBytes = 16u << 20;
  // Up to this many rules a PDF page fills each on its own, which viewers draw crisp however
  // thin; past it, each run of one shade is filled as one path.
  static constexpr std::size_t kMaxSeparateRules = 20'000;
  static constexpr double kPictureDpi = 600;

  // A PDF written to `path` (it replaces the file there once complete), or to the open
  // descriptor `fd` when the path is empty.
  static CairoRenderer pdf(std::string path, int fd = -1);
  // PNG files named by `pattern`, whose one "%d" becomes the sheet number. They replace their
  // names together once all are drawn, and the files of sheets that this job did not draw,
  // left by an earlier one under the same pattern, are removed: only those still marked as its
  // sheets (sheet_mark.h). Sheets are drawn at one bit a pixel, as the printer prints them,
  // shades as dots (halftone.h), unless `shades` asks for anti-aliased grey.
  static CairoRenderer png(std::string pattern, double dpi, PngShades shades = PngShades::one_bit);

  // A file that no output may replace: the job's own (its device and inode).
  void keep_apart_from(dev_t device, ino_t inode) { job_ = FileId{device, inode}; }
  // Whether `path` names that file.
  bool names_job(const std::string& path) const;

  CairoRenderer(CairoRenderer&&) noexcept;
  ~CairoRenderer() override;

  bool emit(const Page& page) override;
  // Completes the output. False, with error(), when any of it could not be written.
  bool finish();
  // Drops the output drawn so far: the files that were there stay as they were.
  void abandon();
  const std::string& error() const { return error_; }
  int pages_written() const { return pages_written_; }
  // Of them, PDF pages drawn as one picture.
  int pages_pictured() const { return pages_pictured_; }

  // Draws one sheet at `scale` device units per dot on `cr`, a surface of the kind given.
  void draw(cairo_t* cr, const Page& page, double scale, Surface surface);
  // Draws a sheet at `scale` device pixels a dot: rules, pictures and characters straight into
  // its bits, a picture that cairo must draw in bands of A8. The pixels that halftone() makes of
  // draw() on Surface::one_bit.
  void draw_one_bit(OneBitPage& sheet, const Page& page, double scale);

 private:
  enum class Kind { pdf, png };
  CairoRenderer(Kind kind, std::string target, double dpi, int fd,
                PngShades shades = PngShades::one_bit);
  bool fail(const std::string& what, cairo_status_t status);
  // The fonts that a sheet's text needed could not be had.
  bool fail_fonts();

  // Where the PDF's bytes go; a failed write is remembered with its errno.
  struct Stream {
    int fd = -1;
    int error = 0;
  };
  static cairo_status_t write_to_stream(void* closure, const unsigned char* data,
                                        unsigned int length);
  bool open_pdf(double width, double height);
  // Whether a PDF page draws `page` as one picture.
  static bool beyond_vectors(const Page& page);
  // The sheet as an A1 image of its ink at kPictureDpi.
  cairo_surface_t* ink_picture(const Page& page);
  void draw_images(cairo_t* cr, const Page& page, Surface surface);
  void draw_rules(cairo_t* cr, const Page& page, Surface surface);
  void draw_text(cairo_t* cr, const Page& page, Surface surface);
  // Draws `part`, pictures of a sheet, through cairo onto the sheet's bits.
  // What each band of a one-bit sheet draws through cairo: the pictures that reach into it, or
  // everything of the sheet.
  enum class Bands { pictures, whole_sheet };
  void draw_in_bands(OneBitPage& sheet, const Page& part, double scale, Bands bands_draw);
  // The sheet drawn in grey and written as a PNG through the stream.
  cairo_status_t write_grey_sheet(const Page& page, double scale, int width, int height);
  bool fail_sheet(const PngWriters::Failure& failure);
  bool refuse_job_file(const std::string& path);
  bool commit_png_sheets();
  void remove_other_sheets();

  struct FileId {
    dev_t device;
    ino_t inode;
  };

  Kind kind_;
  std::string target_;
  double dpi_;
  PngShades shades_;
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<ReplacedFile> file_;                 // the PDF's file, when it goes to a path
  std::vector<std::unique_ptr<ReplacedFile>> sheets_;  // PNG files drawn, under temporary names
  std::vector<int> sheet_numbers_;
  std::optional<FileId> job_;
  cairo_surface_t* pdf_ = nullptr;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<MaskCache> masks_;  // kept from sheet to sheet
  std::unique_ptr<GlyphBitmaps> glyphs_;
  // One-bit PNG sheets being written: they go before the files that they write into.
  std::unique_ptr<PngWriters> writers_;
  int pages_written_ = 0;
  int pages_pictured_ = 0;
  std::string error_;
};

// The file name of sheet `number` under a PNG pattern with one "%d".
std::string png_name(const std::string& pattern, int number);

}  // namespace pclrender
