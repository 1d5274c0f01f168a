#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "pclrender/font_library.h"
#include "pclrender/page.h"
#include "pclrender/replaced_file.h"

namespace pclrender {

// Draws each sheet with cairo: one page of a PDF (vector text, images at their own
// resolution), or one PNG file per sheet at a chosen resolution.
class CairoRenderer : public PageSink {
 public:
  // A PDF written to `path` (it replaces the file there once complete), or to the open
  // descriptor `fd` when the path is empty. Each PNG file, too, replaces its name once complete.
  static CairoRenderer pdf(std::string path, int fd = -1);
  // PNG files named by `pattern`, whose one "%d" becomes the sheet number.
  static CairoRenderer png(std::string pattern, double dpi);

  CairoRenderer(CairoRenderer&&) noexcept;
  ~CairoRenderer() override;

  bool emit(const Page& page) override;
  // Completes the output. False, with error(), when any of it could not be written.
  bool finish();
  const std::string& error() const { return error_; }
  int pages_written() const { return pages_written_; }

  // Draws one sheet at `scale` device units per dot on `cr` (a PNG's image, a test's surface).
  // With `paper_as_alpha` the surface's alpha is the paper's brightness: ink takes it away.
  void draw(cairo_t* cr, const Page& page, double scale, bool text_as_text,
            bool paper_as_alpha = false);

 private:
  enum class Kind { pdf, png };
  CairoRenderer(Kind kind, std::string target, double dpi, int fd);
  bool fail(const std::string& what, cairo_status_t status);

  // Where the PDF's bytes go; a failed write is remembered with its errno.
  struct Stream {
    int fd = -1;
    int error = 0;
  };
  static cairo_status_t write_to_stream(void* closure, const unsigned char* data,
                                        unsigned int length);
  bool open_pdf(double width, double height);

  Kind kind_;
  std::string target_;
  double dpi_;
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<ReplacedFile> file_;  // the PDF's file, when it goes to a path
  cairo_surface_t* pdf_ = nullptr;
  std::unique_ptr<FontLibrary> fonts_;
  int pages_written_ = 0;
  std::string error_;
};

// The file name of sheet `number` under a PNG pattern with one "%d".
std::string png_name(const std::string& pattern, int number);

}  // namespace pclrender
