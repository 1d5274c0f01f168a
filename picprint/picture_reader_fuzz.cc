// Picture files for the reader: recognition, up to 720 scan lines, then the title.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "picprint/picture_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = platform::InputStream::from_bytes(
      std::string_view(reinterpret_cast<const char*>(data), size), platform::StreamMode::binary);
  picprint::PictureReader reader(*input);
  if (reader.skip_header().status != picprint::HeaderStatus::recognised) return 0;
  picprint::PictureRow row;
  int rows = 0;
  // The row count is tested first, so no 721st row is read.
  while (rows < picprint::kPictureRows && reader.read_row(row) == picprint::RowStatus::complete) {
    ++rows;
    // Checked only after a complete row: skipping the headers of a short file can leave the
    // position beyond its size, but a complete row needs bytes that were really there.
    if (reader.position() > size) __builtin_trap();
  }
  picprint::PictureTitle title = reader.read_title();
  if (title.length > picprint::kMaxTitle || title.text.size() > title.length) __builtin_trap();
  return 0;
}
