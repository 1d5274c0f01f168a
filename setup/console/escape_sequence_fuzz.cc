// What terminals send after ESC: every run of characters ends as one key, soon.
#include <cstddef>
#include <cstdint>

#include "setup/console/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::size_t at = 0;
  while (at < size) {
    setup::console::EscapeSequence sequence;
    while (at < size && sequence.add(data[at++])) {
    }
    if (sequence.length() == 0 || sequence.length() > setup::console::EscapeSequence::kMaxLength) {
      __builtin_trap();
    }
    setup::console::Keystroke key = sequence.keystroke();
    if (sequence.length() > 1 && !(key.ascii == 0 && key.scan == 0)) __builtin_trap();
  }
  return 0;
}
