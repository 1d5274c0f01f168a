/*
 * Checks the command strings byte for byte, without a console or a printer. Each test starts from
 * a fresh SetupState, makes its choices through the select functions and looks at a single
 * setting, at the joined printer_cmd, or at both. The expected text is spelled out here and not
 * taken from the tables under test, so a changed table entry shows up as a failure.
 */
#include "setup/printer_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace setup {
namespace {

std::string esc(const std::string& body) { return "\x1b[" + body; }

// The lengths add up as 11 + 11 for the fonts, 6 for the emulation, 4 for the orientation, 5 for
// the paper size and 5 for "25u", which makes 42. Item 7 is chosen before item 5, yet the
// landscape font is expected first.
TEST(PrinterCommands, TheWorkedExampleJoinsToFortyTwoBytes) {
  SetupState state;
  select_font(state, 7);
  select_font(state, 5);
  select_emulation(state, 1);
  select_orientation(state, 1);
  select_paper_size(state, 3);
  set_copy_count(state, "25");
  // Choices only fill their own settings; printer_cmd stays empty until join_settings runs.
  EXPECT_TRUE(state.printer_cmd.empty());
  join_settings(state);
  const unsigned char expected[] = {
      0x1B, 0x5B, 0x37, 0x35, 0x30, 0x34, 0x3B, 0x31, 0x3B, 0x31, 0x73, 0x1B, 0x5B, 0x37,
      0x35, 0x30, 0x36, 0x3B, 0x30, 0x3B, 0x31, 0x73, 0x1B, 0x5B, 0x33, 0x3B, 0x31, 0x72,
      0x1B, 0x5B, 0x31, 0x70, 0x1B, 0x5B, 0x3B, 0x33, 0x78, 0x1B, 0x5B, 0x32, 0x35, 0x75};
  EXPECT_EQ(state.printer_cmd, std::string(std::begin(expected), std::end(expected)));
  EXPECT_EQ(state.printer_cmd.size(), 42u);
}

TEST(PrinterCommands, EveryBodyGoesToItsSetting) {
  // The member pointer names the setting that has to change, so one loop can check the four select
  // functions.
  struct Case {
    const char* name;
    void (*select)(SetupState&, int);
    int number;
    std::string SetupState::*setting;
    std::string command;
  };
  const Case cases[] = {
      {"font 0", select_font, 0, &SetupState::portrait_font_cmd, esc("380;0;1s")},
      {"font 1", select_font, 1, &SetupState::portrait_font_cmd, esc("381;0;1s")},
      {"font 2", select_font, 2, &SetupState::portrait_font_cmd, esc("382;0;1s")},
      {"font 3", select_font, 3, &SetupState::portrait_font_cmd, esc("950;0;1s")},
      {"font 4", select_font, 4, &SetupState::landscape_font_cmd, esc("958;1;1s")},
      {"font 5", select_font, 5, &SetupState::landscape_font_cmd, esc("7504;1;1s")},
      {"font 6", select_font, 6, &SetupState::portrait_font_cmd, esc("7504;0;1s")},
      {"font 7", select_font, 7, &SetupState::portrait_font_cmd, esc("7506;0;1s")},
      {"font 8", select_font, 8, &SetupState::portrait_font_cmd, esc("7526;0;1s")},
      {"Diablo 630", select_emulation, 0, &SetupState::emulation_cmd, esc("2;1r")},
      {"EPSON FX-80", select_emulation, 1, &SetupState::emulation_cmd, esc("3;1r")},
      {"QUME SPRINT", select_emulation, 2, &SetupState::emulation_cmd, esc("4;1r")},
      {"Portrait", select_orientation, 0, &SetupState::orientation_cmd, esc("0p")},
      {"Landscape", select_orientation, 1, &SetupState::orientation_cmd, esc("1p")},
      {"A4", select_paper_size, 0, &SetupState::paper_size_cmd, esc(";0x")},
      {"B5", select_paper_size, 1, &SetupState::paper_size_cmd, esc(";1x")},
      {"Legal", select_paper_size, 2, &SetupState::paper_size_cmd, esc(";2x")},
      {"Letter", select_paper_size, 3, &SetupState::paper_size_cmd, esc(";3x")},
      {"Mini", select_paper_size, 4, &SetupState::paper_size_cmd, esc(";4x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState state;
    c.select(state, c.number);
    EXPECT_EQ(state.*c.setting, c.command);
    // Just one setting was filled, so the joined string must equal it; a byte written to another
    // setting as well would make it longer.
    join_settings(state);
    EXPECT_EQ(state.printer_cmd, c.command);
  }
}

// Item 2 replaces item 0 because both are portrait fonts, and paper size 4 replaces 0. Item 4 is a
// landscape font, so it joins item 2 instead of replacing it and comes out first although chosen
// last.
TEST(PrinterCommands, LaterChoiceReplacesAndLandscapeFontComesFirst) {
  SetupState state;
  select_font(state, 0);
  select_font(state, 2);
  select_paper_size(state, 0);
  select_paper_size(state, 4);
  select_font(state, 4);
  join_settings(state);
  EXPECT_EQ(state.printer_cmd, esc("958;1;1s") + esc("382;0;1s") + esc(";4x"));
}

// The digits are never turned into a number on this path, so leading zeros reach the printer. The
// second call shows that a new count replaces the old one.
TEST(PrinterCommands, CopyCountKeepsTheDigitsAsTyped) {
  SetupState state;
  set_copy_count(state, "0012");
  EXPECT_EQ(state.copy_count_cmd, esc("0012u"));
  set_copy_count(state, "5000");
  EXPECT_EQ(state.copy_count_cmd, esc("5000u"));
}

TEST(PrinterCommands, NothingChosenJoinsToNothing) {
  SetupState state;
  join_settings(state);
  EXPECT_TRUE(state.printer_cmd.empty());
}

// The numbers 1 and 4 lie just outside the two requests; their empty result is what makes
// request_printer_page leave LPT1 unopened.
TEST(PrinterCommands, PageRequests) {
  EXPECT_EQ(page_request_command(2), std::string("\x1b[2 r"));
  EXPECT_EQ(page_request_command(3), std::string("\x1b[3 r"));
  EXPECT_EQ(page_request_command(1), "");
  EXPECT_EQ(page_request_command(4), "");
}

}  // namespace
}  // namespace setup
