// The print stream through the parser and interpreter, each sheet checked for marks that lie
// where no sheet reaches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pclrender/interpreter.h"
#include "pclrender/pcl_parser.h"

namespace {

class CheckingSink : public pclrender::PageSink {
 public:
  bool emit(const pclrender::Page& page) override {
    for (const pclrender::TextMark& mark : page.text) {
      if (mark.font >= page.fonts.size()) std::abort();
    }
    for (const pclrender::ImageMark& image : page.images) {
      const pclrender::Bitmap& b = *image.bitmap;
      if (b.bits.size() !=
          static_cast<std::size_t>(b.stride) * static_cast<std::size_t>(b.height)) {
        std::abort();
      }
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingSink sink;
  pclrender::Interpreter interpreter(sink, pclrender::Paper::letter);
  pclrender::PclParser parser(interpreter);
  // In two pieces, so that sequences broken across reads are covered.
  std::size_t half = size / 2;
  parser.feed({data, half});
  parser.feed({data + half, size - half});
  parser.finish();
  interpreter.end_job();
  return 0;
}
