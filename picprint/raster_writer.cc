/*
 * Builds the PCL bytes of a picture job and hands them to the output stream in the order of the
 * calls. Frame rows and picture rows both go through write_row, which wraps 72 bytes into one
 * 80-byte wire row. Rows belong between start_job and end_raster, with the title and the reset
 * after them.
 */
#include "picprint/raster_writer.h"

#include <array>
#include <string>

namespace picprint {
namespace {

constexpr char kEsc = '\x1b';
constexpr unsigned char kSide = 0xFF;
constexpr std::string_view kRowCommand = "\x1b*b74W";
constexpr std::size_t kColumns = 80;

// The last letter of body ends the PCL command, so the value goes in before it: "&aH" with 810
// gives ESC &a810H. The body must not be empty.
std::string command(std::string_view body, int value) {
  return std::string(1, kEsc) + std::string(body.substr(0, body.size() - 1)) +
         std::to_string(value) + body.back();
}

}  // namespace

void RasterWriter::start_job() {
  output_.write(command("&aH", settings_.horizontal) + command("&aV", settings_.vertical) +
                command("&lX", settings_.copies) + command("*tR", settings_.resolution) + kEsc +
                "*r1A");
}

void RasterWriter::write_row(const PictureRow& bytes) {
  std::array<unsigned char, kRasterRowBytes> wire;
  auto end = std::copy(kRowCommand.begin(), kRowCommand.end(), wire.begin());
  *end++ = kSide;
  end = std::copy(bytes.begin(), bytes.end(), end);
  *end = kSide;
  output_.write(wire);
}

void RasterWriter::send_frame() {
  PictureRow black;
  black.fill(0xFF);
  for (int i = 0; i < kFrameRows; ++i) write_row(black);
}

void RasterWriter::send_raster_row(const PictureRow& row) {
  if (!settings_.negative) {
    write_row(row);
    return;
  }
  PictureRow complement;
  for (std::size_t i = 0; i < row.size(); ++i) complement[i] = static_cast<unsigned char>(~row[i]);
  write_row(complement);
}

void RasterWriter::end_raster() { output_.write(std::string(1, kEsc) + "*rB"); }

void RasterWriter::write_title(std::size_t length, std::string_view text) {
  // The cap keeps the unsigned subtraction from wrapping. An odd rest rounds down: length 11 gives
  // 69 / 2 = 34.
  int column = static_cast<int>((kColumns - std::min(length, kMaxTitle)) / 2);
  output_.write("\n" + command("&aC", column));
  output_.write(text);
}

void RasterWriter::reset() { output_.write(std::string(1, kEsc) + "E"); }

}  // namespace picprint
