#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "setup/console/console.h"

namespace setup {

struct text_line {
  std::string_view text;
  int row;
  int column;
  int attribute;
};

// A full-screen text: its lines, the title first.
using TextScreen = std::span<const text_line>;

TextScreen font_help_screen();
TextScreen emulation_help_screen();
TextScreen orientation_help_screen();
TextScreen paper_size_help_screen();
TextScreen copy_count_help_screen();
TextScreen about_screen();

// Clears the screen, draws the lines, waits for any key and clears the screen again; the end of
// input, when it came instead of the key.
[[nodiscard]] std::optional<console::InputEnd> show_text_screen(console::Console& console,
                                                                TextScreen screen);

}  // namespace setup
