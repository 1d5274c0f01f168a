/*
 * Writes a sheet as a greyscale PNG through a cairo write callback, from either an 8-bit image
 * surface or a page already held at 1 bit a pixel. A surface holding nothing but black and white
 * is packed to 1 bit first. Both entry points hand write_rows a function that yields row y, and it
 * drives libpng from header to end. Errors leave libpng by a long jump, so buffers that need
 * destroying belong to the entry points, outside the jump's reach. The callback's own status
 * travels back in Output.
 */
#include "pclrender/grey_png.h"

#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "pclrender/sheet_mark.h"

namespace pclrender {
namespace {

// Shared by the entry point and write_bytes: the long jump carries no reason, so a failed callback
// leaves its status here.
struct Output {
  cairo_write_func_t write;
  void* closure;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  out->status = out->write(out->closure, data, static_cast<unsigned int>(length));
  if (out->status != CAIRO_STATUS_SUCCESS) png_error(png, "write");
}

// Given to libpng because a null flush function would make it use its default, which takes the io
// pointer for a FILE.
void flush_nothing(png_structp) {}

// A failure is returned as a status and said by the caller with its reason; libpng's own line
// on standard error would only repeat it.
[[noreturn]] void fail_quietly(png_structp png, png_const_charp /*message*/) {
  // Lands at the setjmp in write_rows; libpng requires that an error handler does not return.
  png_longjmp(png, 1);
}
void warn_quietly(png_structp /*png*/, png_const_charp /*message*/) {}

// Stops at the first grey pixel and looks at the width alone, so padding at the end of a row has
// no say.
bool only_black_and_white(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (row[x] != 0 && row[x] != 255) return false;
    }
  }
  return true;
}

// The rows packed 1 bit a pixel, the first pixel in the high bit, 1 for white.
std::vector<unsigned char> packed(const unsigned char* data, int width, int height, int stride,
                                  std::size_t packed_stride) {
  std::vector<unsigned char> bits(packed_stride * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    unsigned char* out = bits.data() + packed_stride * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      // Any value but 0 becomes white, which is right only after only_black_and_white has agreed.
      // Pixel 10 sets 0x20 in byte 1.
      if (row[x]) out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  return bits;
}

// libpng reports errors by a long jump: nothing here may need destroying on the way out.
template <typename RowAt>
bool write_rows(Output& out, int width, int height, int depth, RowAt row_at,
                const std::string& mark) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, warn_quietly);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Any later libpng error comes back here as a second, nonzero return. Both pointers are set
  // before the setjmp and left alone until the cleanup, so their values still hold then.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, write_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_unknown_chunk chunk{};
  if (!mark.empty()) {
    std::memcpy(chunk.name, kSheetChunk, sizeof chunk.name);
    // The cast only suits libpng's field type; png_set_unknown_chunks copies the bytes and leaves
    // the string as it is.
    chunk.data = reinterpret_cast<png_byte*>(const_cast<char*>(mark.data()));
    chunk.size = mark.size();
    // Places the mark right after the header, ahead of the image data. It has to be set before
    // png_write_info, which writes it.
    chunk.location = PNG_HAVE_IHDR;
    // A chunk unsafe to copy is written only when asked for by name.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, chunk.name, 1);
    png_set_unknown_chunks(png, info, &chunk, 1);
  }
  png_set_compression_level(png, Z_BEST_SPEED);
  // A filter works on bytes, and a byte of eight packed pixels gains little from it; at 8 bits, a
  // row equal to the one above turns into zeros.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, depth == 1 ? PNG_FILTER_NONE : PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // libpng copies the row before it returns, so row_at may hand out the same buffer each time.
    png_write_row(png, row_at(y));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

cairo_status_t write_grey_png(cairo_surface_t* surface, cairo_write_func_t write, void* closure,
                              const std::string& mark) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // The data is null for a surface in error or one that is not an image.
  if (!data || width <= 0 || height <= 0) return CAIRO_STATUS_INVALID_SIZE;
  Output out{write, closure};
  bool written;
  // At 1 bit, a row of 2400 pixels takes 300 bytes instead of 2400 before compression.
  if (only_black_and_white(data, width, height, stride)) {
    std::size_t packed_stride = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<unsigned char> bits = packed(data, width, height, stride, packed_stride);
    written = write_rows(
        out, width, height, 1,
        [&](int y) { return bits.data() + packed_stride * static_cast<std::size_t>(y); }, mark);
  } else {
    written = write_rows(
        out, width, height, 8,
        [&](int y) { return data + static_cast<std::ptrdiff_t>(y) * stride; }, mark);
  }
  if (written) return CAIRO_STATUS_SUCCESS;
  // A failure with the callback's status still at success arose in libpng itself and is reported
  // as lack of memory.
  return out.status != CAIRO_STATUS_SUCCESS ? out.status : CAIRO_STATUS_NO_MEMORY;
}

cairo_status_t write_one_bit_png(const OneBitPage& sheet, cairo_write_func_t write, void* closure,
                                 const std::string& mark) {
  if (sheet.width() <= 0 || sheet.height() <= 0) return CAIRO_STATUS_INVALID_SIZE;
  Output out{write, closure};
  // PNG's 1 is white; the bits past the last pixel stay 0.
  std::vector<unsigned char> row(sheet.stride());
  // For a width of 10 the shift is 6 and the mask 0xC0, keeping two pixels; for 16 the shift is 0
  // and the whole byte stays.
  auto last_bits = static_cast<unsigned char>(0xFF << ((8 - sheet.width() % 8) % 8));
  bool written = write_rows(
      out, sheet.width(), sheet.height(), 1,
      [&](int y) {
        const unsigned char* ink = sheet.row(y);
        // Ink is 1 in the page and black is 0 in the PNG, so each byte is inverted; this also sets
        // the padding bits, which the mask then clears.
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(~ink[i]);
        row.back() &= last_bits;
        return row.data();
      },
      mark);
  if (written) return CAIRO_STATUS_SUCCESS;
  return out.status != CAIRO_STATUS_SUCCESS ? out.status : CAIRO_STATUS_NO_MEMORY;
}

}  // namespace pclrender
