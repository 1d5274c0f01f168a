#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace setup {

inline constexpr int kItemCount = 24;

// Item numbers of the option screen, by group.
inline constexpr int kFirstFontItem = 0;
inline constexpr int kLastFontItem = 8;
inline constexpr int kFirstEmulationItem = 9;
inline constexpr int kLastEmulationItem = 11;
inline constexpr int kFirstOrientationItem = 12;
inline constexpr int kLastOrientationItem = 13;
inline constexpr int kFirstMarginItem = 14;
inline constexpr int kLastMarginItem = 17;
inline constexpr int kFirstPaperSizeItem = 18;
inline constexpr int kLastPaperSizeItem = 22;
inline constexpr int kCopyCountItem = 23;

// Menu results the option screen hands to the main loop, besides the item numbers 0-23.
using MenuResult = std::uint8_t;
inline constexpr MenuResult HELP_FLAG = 128;
inline constexpr MenuResult MENU_LEAVE = 101;
inline constexpr MenuResult MENU_ABOUT = 105;

// The video mode of the monochrome display.
inline constexpr int kMonochromeVideoMode = 7;
// 80 x 25 colour text.
inline constexpr int kColourTextVideoMode = 3;

// The display attribute of every text the option screen, prompts and notices draw.
struct AttributeRoles {
  std::uint16_t attr_normal;
  std::uint16_t attr_selected;
  std::uint16_t attr_label;
  std::uint16_t attr_current;
  std::uint16_t attr_title;
};

inline constexpr AttributeRoles kColourRoles{0x02, 0x20, 0x03, 0x30, 0x0B};
inline constexpr AttributeRoles kMonochromeRoles{0x07, 0x01, 0x0F, 0x70, 0x0F};

enum class DisplayType { colour, monochrome };

// The one record every part of the program works on; a fresh one holds the values at start.
struct SetupState {
  std::int16_t current_item = 0;
  std::array<std::uint8_t, kItemCount> selected{};
  std::string copy_count_text = "   1";

  // The six settings: each empty, or one command.
  std::string landscape_font_cmd;
  std::string portrait_font_cmd;
  std::string emulation_cmd;
  std::string orientation_cmd;
  std::string paper_size_cmd;
  std::string copy_count_cmd;
  // The six joined, built only when the user leaves.
  std::string printer_cmd;

  std::uint16_t saved_video_mode = 0;
  bool is_monochrome = false;
  AttributeRoles roles = kColourRoles;
};

// Records the video mode found at start and picks the display type and its attribute roles.
void set_display_from_video_mode(SetupState& state, int video_mode);

}  // namespace setup
