// Cairo compresses a PDF's streams at zlib's default level and has no setting for it; the
// halftoned pictures of raster jobs then spend most of the drawing in the compressor. Level 1
// takes under half the time of the default for files about 1.5 times the size, the same once
// decoded, and a fifth less than level 3 for files 6 % larger. Cairo's calls of deflateInit_
// come here: the program defines it, so the dynamic linker binds them to this one, and a caller
// that names a level of its own keeps it.
#include <zlib.h>

extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int stream_size) {
  constexpr int kPdfLevel = 1;
  constexpr int kMemoryLevel = 8;  // zlib's default
  return deflateInit2_(stream, level == Z_DEFAULT_COMPRESSION ? kPdfLevel : level, Z_DEFLATED,
                       MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY, version, stream_size);
}
