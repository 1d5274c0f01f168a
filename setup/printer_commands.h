#pragma once

#include <string>
#include <string_view>

#include "setup/setup_state.h"

namespace setup {

// The page requests of request_printer_page.
inline constexpr int kStartupPageRequest = 2;
inline constexpr int kFontTestPagesRequest = 3;

// The setting becomes ESC "[" followed by the body.
void make_command(std::string& setting, std::string_view body);

// Item 0-8 of the font table.
void select_font(SetupState& state, int item);
// Number within its group, from 0.
void select_emulation(SetupState& state, int number);
void select_orientation(SetupState& state, int number);
void select_paper_size(SetupState& state, int number);
// The digits exactly as typed.
void set_copy_count(SetupState& state, std::string_view digits);

// printer_cmd = the six settings in their fixed order.
void join_settings(SetupState& state);

// The whole command of page request 2 or 3; empty for any other number.
std::string page_request_command(int request);

}  // namespace setup
