#pragma once

#include <cstdint>
#include <string_view>

#include "picprint/picture_reader.h"
#include "platform/output_stream.h"

namespace picprint {

// Where the job puts the picture and how it is drawn.
struct RasterSettings {
  std::int16_t horizontal = 810;  // decipoints from the left edge
  std::int16_t vertical = 360;    // decipoints from the top edge
  std::int16_t copies = 1;
  std::int16_t resolution = 100;  // dots per inch
  bool negative = false;
};

// One raster row on the wire: ESC *b74W, a black side byte, 72 picture bytes, a black side byte.
inline constexpr std::size_t kRasterRowBytes = 80;
inline constexpr int kFrameRows = printerfacts::kFrameDots;

// Writes the LaserJet commands of one picture job, as PCL, to the printer output.
class RasterWriter {
 public:
  RasterWriter(platform::OutputStream& output, const RasterSettings& settings)
      : output_(output), settings_(settings) {}

  // Cursor position, copy count, resolution, start of raster graphics.
  void start_job();
  // Eight rows black across the whole width. The frame stays black in a negative job too, like
  // the side bytes.
  void send_frame();
  // One picture row between the side bytes, complemented in a negative job.
  void send_raster_row(const PictureRow& row);
  void end_raster();
  // A line feed, the column that centres a title of `length` on 80 columns, then the text.
  void write_title(std::size_t length, std::string_view text);
  // Prints and ejects the page.
  void reset();

 private:
  void write_row(const PictureRow& bytes);

  platform::OutputStream& output_;
  RasterSettings settings_;
};

}  // namespace picprint
