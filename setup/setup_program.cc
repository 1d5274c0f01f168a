/*
 * Runs the program as a loop over the option screen. start_up prepares the state and shows the
 * about screen, then main_loop_step gets one menu result at a time and act_on_menu_result turns it
 * into a changed setting, a help screen or the leave sequence. SetupState carries the choices
 * between turns, and they go to the printer only in leave_sequence. A step that returns a value
 * ends the run, and that value is passed straight up to run_vandrelo.
 */
#include "setup/setup_program.h"

#include <csignal>
#include <optional>
#include <variant>

#include "setup/exit_status.h"
#include "setup/option_screen.h"
#include "setup/printer_commands.h"
#include "setup/printer_output.h"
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

// Just y and Y count as yes; any other key, RETURN included, is a no. An end of input is handed
// back as such, so that it is not taken for a no.
console::UntilEnd<bool> answered_yes(console::Console& console) {
  console::UntilEnd<std::uint8_t> read = console.read_key_no_echo();
  if (const console::InputEnd* end = std::get_if<console::InputEnd>(&read)) return *end;
  std::uint8_t key = std::get<std::uint8_t>(read);
  return key == 'y' || key == 'Y';
}

console::UntilEnd<bool> ask(SetupState& state, console::Console& console, std::string_view prompt,
                            int cursor_column) {
  console.put_text(prompt, kPromptRow, 0, state.roles.attr_title);
  console.set_cursor(kPromptRow, cursor_column);
  return answered_yes(console);
}

void blank_entry(console::Console& console) {
  // The cursor has to be set first because kBlankEntry is written wherever the cursor stands.
  console.set_cursor(kCopyCountEntryRow, kCopyCountEntryColumn);
  console.console_write(kBlankEntry);
}

}  // namespace

MaybeEnd start_up(SetupState& state, console::Console& console) {
  // The reset comes first because the display settings are then filled into the fresh state; a
  // later reset would wipe them out.
  state = SetupState{};
  // The mode has to be read before the next line can change it, or the mode found at the start
  // would be lost.
  set_display_from_video_mode(state, console.get_video_mode());
  if (!state.is_monochrome) console.set_video_mode(kColourTextVideoMode);
  return end_if_input_ended(show_text_screen(console, about_screen()));
}

MaybeEnd not_yet_implemented(const SetupState& state, console::Console& console) {
  console.put_text("Not yet implemented, be patient. . .", kNoticeRow, kNoticeColumn,
                   state.roles.attr_normal);
  if (MaybeEnd end = end_if_input_ended(console.wait_any_key())) return end;
  // The notice is 36 characters long, so 36 spaces cover it exactly.
  console.put_text(std::string(36, ' '), kNoticeRow, kNoticeColumn, state.roles.attr_normal);
  return std::nullopt;
}

// Nothing is stored until a count is accepted, so an input that ends halfway leaves the earlier
// count in place. Keys other than digits and RETURN only beep, so a typed digit cannot be taken
// back within an entry.
MaybeEnd enter_copy_count(SetupState& state, console::Console& console) {
  std::string digits;
  int value = 0;
  do {
    blank_entry(console);
    digits.clear();
    // The fourth digit ends the entry without RETURN. For "50016", the value 5001 is refused at
    // once and the 6 begins a new entry.
    while (static_cast<int>(digits.size()) < kMaxCopyCountDigits) {
      console::UntilEnd<std::uint8_t> read = console.read_key_no_echo();
      if (const console::InputEnd* end = std::get_if<console::InputEnd>(&read)) {
        return input_ended(*end);
      }
      std::uint8_t key = std::get<std::uint8_t>(read);
      if (key == kReturn) break;
      if (key >= '0' && key <= '9') {
        digits.push_back(static_cast<char>(key));
        console.console_put_direct(static_cast<char>(key));
      } else {
        console.console_put_direct(kBell);
      }
    }
    // RETURN alone counts as 0 and is asked again; the test also keeps std::stoi from throwing on
    // an empty string. Four digits give at most 9999, which fits an int.
    value = digits.empty() ? 0 : std::stoi(digits);
  } while (value < 1 || value > kMaxCopyCount);
  blank_entry(console);
  // The text is padded on the left to four characters, so "25" becomes "  25", while the printer
  // command below gets the digits without padding.
  state.copy_count_text = std::string(kMaxCopyCountDigits - digits.size(), ' ') + digits;
  set_copy_count(state, digits);
  return std::nullopt;
}

MaybeEnd leave_sequence(SetupState& state, console::Console& console) {
  console.clear_screen();
  console::UntilEnd<bool> leave = ask(state, console, "Do you want to exit program (y/n)?", 36);
  if (const console::InputEnd* end = std::get_if<console::InputEnd>(&leave)) {
    return input_ended(*end);
  }
  if (!std::get<bool>(leave)) {
    console.blank_row(kPromptRow);
    return std::nullopt;
  }
  // The settings are joined only now, after the yes, so the command holds the last choice made for
  // each.
  join_settings(state);
  // This runs even when nothing was chosen, so LPT1 is opened then too. A failure here skips both
  // page prompts.
  if (MaybeEnd end = write_to_lpt1(console, state.printer_cmd)) return end;
  // Each page request: its prompt, then the command when the answer is yes.
  const struct {
    std::string_view prompt;
    // Two cells past the end of the prompt: 41 characters give column 43. The prompts share one
    // row and grow from 34 to 41 to 43 characters, so each covers the one before it.
    int cursor_column;
    int request;
  } pages[] = {
      {"Do you want to print Start-up Page (y/n)?", 43, kStartupPageRequest},
      {"Do you want to print Font Test Pages (y/n)?", 45, kFontTestPagesRequest},
  };
  for (const auto& page : pages) {
    console::UntilEnd<bool> wanted = ask(state, console, page.prompt, page.cursor_column);
    if (const console::InputEnd* end = std::get_if<console::InputEnd>(&wanted)) {
      return input_ended(*end);
    }
    if (!std::get<bool>(wanted)) continue;
    if (MaybeEnd end = request_printer_page(console, page.request)) return end;
  }
  console.blank_row(kPromptRow);
  // The mode is put back after the last prompt: a run that started in mode 2 asks its questions in
  // the colour mode and ends in mode 2.
  console.set_video_mode(state.saved_video_mode);
  return RunOutcome{kExitSuccess, {}, 0};
}

MaybeEnd act_on_menu_result(SetupState& state, console::Console& console, MenuResult result) {
  // A help request is HELP_FLAG plus the item, so HELP_FLAG + 8 gives 8 and opens the font help. A
  // plain item gives a negative number here, which the help branches refuse.
  int help_item = result - HELP_FLAG;
  // The item branches test only their upper bound and rely on the ones above to have taken the
  // lower items, so their order matters. The subtraction gives the number within the group: item
  // 10 becomes 10 - 9 = 1, the second emulation.
  if (result <= kLastFontItem) {
    select_font(state, result);
  } else if (result <= kLastEmulationItem) {
    select_emulation(state, result - kFirstEmulationItem);
  } else if (result <= kLastOrientationItem) {
    select_orientation(state, result - kFirstOrientationItem);
  } else if (result <= kLastMarginItem) {  // NOLINT(bugprone-branch-clone): their help alike
    return not_yet_implemented(state, console);
  } else if (result <= kLastPaperSizeItem) {
    select_paper_size(state, result - kFirstPaperSizeItem);
  } else if (result == kCopyCountItem) {
    return enter_copy_count(state, console);
  } else if (result == MENU_LEAVE) {
    return leave_sequence(state, console);
  } else if (result == MENU_ABOUT) {
    return end_if_input_ended(show_text_screen(console, about_screen()));
  } else if (help_item >= 0 && help_item <= kLastFontItem) {
    return end_if_input_ended(show_text_screen(console, font_help_screen()));
  } else if (help_item >= kFirstEmulationItem && help_item <= kLastEmulationItem) {
    return end_if_input_ended(show_text_screen(console, emulation_help_screen()));
  } else if (help_item >= kFirstOrientationItem && help_item <= kLastOrientationItem) {
    return end_if_input_ended(show_text_screen(console, orientation_help_screen()));
  } else if (help_item >= kFirstMarginItem && help_item <= kLastMarginItem) {
    return not_yet_implemented(state, console);
  } else if (help_item >= kFirstPaperSizeItem && help_item <= kLastPaperSizeItem) {
    return end_if_input_ended(show_text_screen(console, paper_size_help_screen()));
  } else if (help_item == kCopyCountItem) {
    return end_if_input_ended(show_text_screen(console, copy_count_help_screen()));
  } else {
    console.console_write("\t Unknown operator returned from menu.");
    return end_if_input_ended(console.wait_any_key());
  }
  return std::nullopt;
}

MaybeEnd main_loop_step(SetupState& state, console::Console& console) {
  console.set_cursor(kMenuCursorRow, 0);
  console::UntilEnd<std::optional<MenuResult>> menu = run_menu(state, console);
  if (const console::InputEnd* end = std::get_if<console::InputEnd>(&menu)) {
    return input_ended(*end);
  }
  // Ctrl+C ends the option screen without a choice: it is simply drawn again.
  if (std::optional<MenuResult> result = std::get<std::optional<MenuResult>>(menu)) {
    return act_on_menu_result(state, console, *result);
  }
  return std::nullopt;
}

RunOutcome run_vandrelo(console::Backend& backend) {
  SetupState state;
  // The console is built on this state, so the state is declared first and destroyed last.
  console::Console console(backend, state);
  return run_vandrelo(state, console);
}

RunOutcome run_vandrelo(SetupState& state, console::Console& console) {
  if (MaybeEnd end = start_up(state, console)) return *end;
  for (;;) {
    if (MaybeEnd end = main_loop_step(state, console)) return *end;
  }
}

}  // namespace setup
