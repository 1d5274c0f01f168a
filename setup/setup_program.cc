#include "setup/setup_program.h"

#include <csignal>

#include "setup/exit_status.h"
#include "setup/option_screen.h"
#include "setup/printer_commands.h"
#include "setup/printer_output.h"
#include "setup/program_end.h"
#include "setup/text_screens.h"

namespace setup {

namespace {

constexpr int kMenuCursorRow = 10;
constexpr int kNoticeRow = 23;
constexpr int kNoticeColumn = 15;
constexpr int kCopyCountEntryRow = 23;
constexpr int kCopyCountEntryColumn = 19;
constexpr int kMaxCopyCountDigits = 4;
constexpr int kMaxCopyCount = 5000;
constexpr int kPromptRow = 22;
constexpr char kBell = 0x07;
constexpr char kReturn = 0x0D;

// Four spaces and four backspaces: blanks the entry cells and leaves the cursor on the first.
constexpr std::string_view kBlankEntry = "    \b\b\b\b";

bool answered_yes(console::Console& console) {
  std::uint8_t key = console.read_key_no_echo();
  return key == 'y' || key == 'Y';
}

bool ask(SetupState& state, console::Console& console, std::string_view prompt, int cursor_column) {
  console.put_text(prompt, kPromptRow, 0, state.roles.attr_title);
  console.set_cursor(kPromptRow, cursor_column);
  return answered_yes(console);
}

void blank_entry(console::Console& console) {
  console.set_cursor(kCopyCountEntryRow, kCopyCountEntryColumn);
  console.console_write(kBlankEntry);
}

}  // namespace

void start_up(SetupState& state, console::Console& console) {
  state = SetupState{};
  set_display_from_video_mode(state, console.get_video_mode());
  if (!state.is_monochrome) console.set_video_mode(kColourTextVideoMode);
  show_text_screen(console, about_screen());
}

void not_yet_implemented(const SetupState& state, console::Console& console) {
  console.put_text("Not yet implemented, be patient. . .", kNoticeRow, kNoticeColumn,
                   state.roles.attr_normal);
  console.wait_any_key();
  console.put_text(std::string(36, ' '), kNoticeRow, kNoticeColumn, state.roles.attr_normal);
}

void enter_copy_count(SetupState& state, console::Console& console) {
  std::string digits;
  int value = 0;
  do {
    blank_entry(console);
    digits.clear();
    while (static_cast<int>(digits.size()) < kMaxCopyCountDigits) {
      std::uint8_t key = console.read_key_no_echo();
      if (key == kReturn) break;
      if (key >= '0' && key <= '9') {
        digits.push_back(static_cast<char>(key));
        console.console_put_direct(static_cast<char>(key));
      } else {
        console.console_put_direct(kBell);
      }
    }
    value = digits.empty() ? 0 : std::stoi(digits);
  } while (value < 1 || value > kMaxCopyCount);
  blank_entry(console);
  state.copy_count_text = std::string(kMaxCopyCountDigits - digits.size(), ' ') + digits;
  set_copy_count(state, digits);
}

void leave_sequence(SetupState& state, console::Console& console) {
  console.clear_screen();
  if (!ask(state, console, "Do you want to exit program (y/n)?", 36)) {
    console.blank_row(kPromptRow);
    return;
  }
  join_settings(state);
  write_to_lpt1(console, state.printer_cmd);
  if (ask(state, console, "Do you want to print Start-up Page (y/n)?", 43)) {
    request_printer_page(console, kStartupPageRequest);
  }
  if (ask(state, console, "Do you want to print Font Test Pages (y/n)?", 45)) {
    request_printer_page(console, kFontTestPagesRequest);
  }
  console.blank_row(kPromptRow);
  console.set_video_mode(state.saved_video_mode);
  throw ProgramEnd{kExitSuccess, {}};
}

void act_on_menu_result(SetupState& state, console::Console& console, MenuResult result) {
  int help_item = result - HELP_FLAG;
  if (result <= kLastFontItem) {
    select_font(state, result);
  } else if (result <= kLastEmulationItem) {
    select_emulation(state, result - kFirstEmulationItem);
  } else if (result <= kLastOrientationItem) {
    select_orientation(state, result - kFirstOrientationItem);
  } else if (result <= kLastMarginItem) {  // NOLINT(bugprone-branch-clone): their help alike
    not_yet_implemented(state, console);
  } else if (result <= kLastPaperSizeItem) {
    select_paper_size(state, result - kFirstPaperSizeItem);
  } else if (result == kCopyCountItem) {
    enter_copy_count(state, console);
  } else if (result == MENU_LEAVE) {
    leave_sequence(state, console);
  } else if (result == MENU_ABOUT) {
    show_text_screen(console, about_screen());
  } else if (help_item >= 0 && help_item <= kLastFontItem) {
    show_text_screen(console, font_help_screen());
  } else if (help_item >= kFirstEmulationItem && help_item <= kLastEmulationItem) {
    show_text_screen(console, emulation_help_screen());
  } else if (help_item >= kFirstOrientationItem && help_item <= kLastOrientationItem) {
    show_text_screen(console, orientation_help_screen());
  } else if (help_item >= kFirstMarginItem && help_item <= kLastMarginItem) {
    not_yet_implemented(state, console);
  } else if (help_item >= kFirstPaperSizeItem && help_item <= kLastPaperSizeItem) {
    show_text_screen(console, paper_size_help_screen());
  } else if (help_item == kCopyCountItem) {
    show_text_screen(console, copy_count_help_screen());
  } else {
    console.console_write("\t Unknown operator returned from menu.");
    console.wait_any_key();
  }
}

void main_loop_step(SetupState& state, console::Console& console) {
  console.set_cursor(kMenuCursorRow, 0);
  // Ctrl+C ends the option screen without a choice: it is simply drawn again.
  if (std::optional<MenuResult> result = run_menu(state, console)) {
    act_on_menu_result(state, console, *result);
  }
}

RunOutcome run_vandrelo(console::Backend& backend) {
  SetupState state;
  console::Console console(backend, state);
  return run_vandrelo(state, console);
}

RunOutcome run_vandrelo(SetupState& state, console::Console& console) {
  try {
    start_up(state, console);
    for (;;) main_loop_step(state, console);
  } catch (const ProgramEnd& end) {
    return {end.exit_code, end.message, 0};
  } catch (const console::ConsoleEnded& ended) {
    switch (ended.end.reason) {
      case console::InputEnd::Reason::signal:
        return {kExitNoTerminal, {}, ended.end.signal};
      case console::InputEnd::Reason::terminal_lost:
        return {kExitNoTerminal, "VANDRELO: the terminal went away; the run was ended", 0};
      case console::InputEnd::Reason::input_closed:
        break;
    }
    return {kExitNoTerminal, "VANDRELO: the keyboard input ended; the run was ended", 0};
  }
}

}  // namespace setup
