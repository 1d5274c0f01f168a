#include "printfilter/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "printfilter/filter_bulk.h"
#include "testsupport/bytes.h"

namespace printfilter {
namespace {

using platform::testing::bytes_of;

std::string text_of(const PrinterOutput& out) {
  return {reinterpret_cast<const char*>(out.bytes().data()), out.size()};
}

// Runs the input through filter_bytes, and byte by byte through filter_char from the same
// state: both must give the same bytes and leave the same state.
std::string filter_text(FilterState& state, std::string_view input) {
  FilterState by_char = state;
  PrinterOutput bulk;
  PrinterOutput single;
  filter_bytes(state, bytes_of(input), bulk);
  for (std::uint8_t c : bytes_of(input)) filter_char(by_char, c, single);
  EXPECT_EQ(text_of(single), text_of(bulk)) << "filter_char and filter_bytes differ";
  EXPECT_TRUE(by_char == state) << "filter_char and filter_bytes leave different states";
  return text_of(bulk);
}

// What one character looks like when overstruck.
std::string bold(char c, int strikes = 3, std::string_view back = "8") {
  std::string out;
  for (int i = 1; i <= strikes; ++i) {
    out += c;
    if (i < strikes) out += "\b\033&a+4H";
  }
  return out + "\033&a-" + std::string(back) + "H";
}

std::string bold(std::string_view text) {
  std::string out;
  for (char c : text) out += bold(c);
  return out;
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterState state;
    reset_filter(state);
    EXPECT_EQ(filter_text(state, c.input), c.expected);
  }
}

TEST(Filter, Markers) {
  run_cases({
      {"text without markers passes", "Hello, world\r\n\xc1\x80\xff",
       "Hello, world\r\n\xc1\x80\xff"},
      {"nothing between the bars", "a||b", "a||b"},
      {"digits after the letter are ignored", "|B5|x", bold("x")},
      {"a letter after digits abandons; its last bar opens a marker", "|5B|B|x", "|5B" + bold("x")},
      {"a lower-case b is no marker letter", "|b|B|x", "|b" + bold("x")},
      {"a seventh digit abandons the marker", "|1234567|U|", "|1234567\033&dD"},
      {"six digits after a letter still make a command", "|B123456|x", bold("x")},
      {"the longest marker text goes out whole", "|B1234567", "|B1234567"},
      {"a font number keeps its leading zeros", "|007|", "\033(007X"},
      {"a one-digit font number", "|3|", "\033(3X"},
      {"a space breaks a marker", "|B x", "|B x"},
      {"a CR breaks a marker", "|B\rx", "|B\rx"},
      {"a LF breaks a marker", "|12\nx", "|12\nx"},
      // The ESC still starts the sequence that it begins: "*b1W" announces one data byte, the
      // next bar, which passes as data.
      {"an ESC breaks a marker and starts its sequence", "|12\033*b1W|B|x", "|12\033*b1W|B|x"},
      {"a bar just before raster data leaves the row untouched", "Total:|\033*b4W\002\174\025\034",
       "Total:|\033*b4W\002\174\025\034"},
      {"a bar before raster data with bold on", "|B|x|\033*b2W\002|y",
       bold("x") + "|\033*b2W\002|" + bold("y")},
      {"a bar before a printer reset", "|B|x|\033Ey", bold("x") + "|\033Ey"},
      {"a letter and a bar before ESC", "|U\033&l1O|U|", "|U\033&l1O\033&dD"},
      {"two letters abandon the marker", "|BU|", "|BU"},
  });
}

TEST(Filter, Commands) {
  run_cases({
      {"STX toggles bold and is consumed", "\x02x\x02y", bold("x") + "y"},
      {"SO and SI reach the printer",
       "a\x0e"
       "b\x0f",
       "a\x0e"
       "b\x0f"},
      {"underline on and off", "|U|a|U|", "\033&dDa\033&d@"},
      {"NAK toggles underline", "\x15\x15", "\033&dD\033&d@"},
      {"italics on and off", "|I|a\x14", "\033(s1Sa\033(s0S"},
      {"italics on the secondary font after SO", "\x0e|I||I|\x0f|I||I|",
       "\x0e\033)s1S\033)s0S\x0f\033(s1S\033(s0S"},
      {"half-line moves and orientation by marker", "|R||V||L||P|",
       "\033&a-45V\033&a+45V\033&l1O\033&l0O"},
      {"the same by control byte", "\x1e\x1f\x1c\x10", "\033&a-45V\033&a+45V\033&l1O\033&l0O"},
      {"other control bytes pass", "\x01\x07\x1b", "\x01\x07\x1b"},
      {"printer reset clears the styles without sending anything", "|B||U||I|\033E|U|x",
       "\033&dD\033(s1S\033E\033&dDx"},
      {"a weight does not switch bold on", "|d|A", "A"},
      {"medium weight", "|m||B|A", bold('A', 4, "12")},
      {"light weight after dark", "|d||l||B|A", bold('A')},
  });
}

// Text lines end in CR LF, which pass as they are; program text passes in long runs, with tabs,
// form feeds and bars that form no marker. A command byte or a marker among them is still found
// wherever it falls in a run: next to a line end or not, in the first block of a run or many
// blocks on.
TEST(Filter, CommandsAmongLineEndsAtEveryPosition) {
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += "line\r\n";
  std::string program;
  for (int i = 0; i < 4; ++i) program += "\tif (a || b) x |= 1;\n\t\treturn y | z;\n\f";
  for (const std::string& text : {lines, program}) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      // Right after a bar, a command is the byte that abandons a marker, and passes as text.
      if (at > 0 && text[at - 1] == '|') continue;
      SCOPED_TRACE(std::to_string(at) + (text == lines ? " in lines" : " in program text"));
      for (const char* command : {"\x15", "|U|"}) {
        std::string input = text;
        input.insert(at, command);
        std::string expected = text;
        expected.insert(at, "\033&dD");
        FilterState state;
        reset_filter(state);
        EXPECT_EQ(filter_text(state, input), expected);
      }
    }
  }
}

TEST(Filter, BoldOverstrikesPrintableCharactersOnly) {
  run_cases({
      {"one character costs 23 bytes", "|B|A", "A\b\033&a+4HA\b\033&a+4HA\033&a-8H"},
      {"control bytes, sequence bytes and the byte ending a sequence go once",
       "|B|\r\n\033&a5H\0339x", "\r\n\033&a5H\0339" + bold("x")},
      {"a byte refused as group letter is text again", "|B|\033&z", "\033&" + bold("z")},
  });
}

TEST(Filter, EscapeSequences) {
  std::string thirty(30, '|');
  thirty[3] = '\x02';
  thirty[7] = '\033';
  run_cases({
      {"raster data passes untouched, even with bold on", "|B|\033*b3W|\033\x02",
       "\033*b3W|\033\x02"},
      {"data after other sequences", "\033(s1S\033&l0O\033*b30W" + thirty + "x",
       "\033(s1S\033&l0O\033*b30W" + thirty + "x"},
      {"font download data", "\033)s3W\x02|\033|U|", "\033)s3W\x02|\033\033&dD"},
      {"W ends other sequences without data", "\033&a5W|U|", "\033&a5W\033&dD"},
      {"a count of zero passes no data", "\033*b0W|U|", "\033*b0W\033&dD"},
      {"a negative count passes no data", "\033*b-5W|U|", "\033*b-5W\033&dD"},
      {"a combined sequence is split", "\033&l1o2E", "\033&l1O\033&l2E"},
      {"the page positioning string", "\033&a0r85m5L", "\033&a0R\033&a85M\033&a5L"},
      {"a letter not accepted ends the split sequence", "\033&l1o2z", "\033&l1O2z"},
      {"a split raster sequence still passes its data", "\033*r1a\033*b2W\x02|",
       "\033*r1A\033*b2W\x02|"},
      {"ESC inside a split sequence starts a new one", "\033&a0r5\033*b1W|", "\033&a0R5\033*b1W|"},
      {"LF inside a split sequence passes", "\033&a0r5\nx", "\033&a0R5\nx"},
  });
}

// Where the literal rules would lose a byte or garble what the printer gets.
TEST(Filter, NoByteIsLostInOpenCases) {
  std::string digits(150, '7');
  run_cases({
      {"a bar in a split sequence ends the sequence, then opens a marker", "\033&a0r85|U|",
       "\033&a0R85\033&dD"},
      {"a full pending buffer is sent and the sequence goes on", "\033&a1r" + digits + "H|U|",
       "\033&a1R\033&a" + digits + "H\033&dD"},
      {"ESC in a sequence without a split starts a new sequence", "\033&a5\033*b1W|",
       "\033&a5\033*b1W|"},
      {"LF in a sequence without a split passes", "\033&a5\nx", "\033&a5\nx"},
      {"CR in a sequence without a split passes", "\033&a5\rx", "\033&a5\rx"},
      {"FF in a sequence without a split passes", "\033&a5\fx", "\033&a5\fx"},
      {"a value longer than nine characters keeps its count", "\033*b000000000003W|\033\x02|U|",
       "\033*b000000000003W|\033\x02\033&dD"},
      {"white space and sign before the count", "\033*b +2W|\x02|U|", "\033*b +2W|\x02\033&dD"},
  });
}

TEST(Filter, ACountAboveTheLimitStopsAtIt) {
  for (const char* count : {"32768", "99999", "4294967297"}) {
    SCOPED_TRACE(count);
    FilterState state;
    filter_text(state, std::string("\033*b") + count + "W");
    EXPECT_EQ(state.raw_count, kRawCountLimit);
  }
}

// Each weight moves back exactly as far as its strikes went right, so that a bold character
// leaves the cursor where a plain one does.
TEST(Filter, EveryWeightMovesBackAsFarAsItsStrikesWent) {
  struct Weight {
    const char* marker;
    int strikes;
  };
  for (const Weight& w : {Weight{"|l|", 3}, Weight{"|m|", 4}, Weight{"|d|", 10}}) {
    SCOPED_TRACE(w.marker);
    FilterState state;
    std::string out = filter_text(state, std::string(w.marker) + "|B|A");
    int right = 0;
    for (std::size_t at = out.find("\033&a+4H"); at != std::string::npos;
         at = out.find("\033&a+4H", at + 1)) {
      right += 4;
    }
    std::size_t back = out.rfind("\033&a-");
    ASSERT_NE(back, std::string::npos);
    EXPECT_EQ(right, 4 * (w.strikes - 1));
    EXPECT_EQ(std::stoi(out.substr(back + 4)), right);
  }
}

TEST(Filter, StateCarriesAcrossCallsUntilReset) {
  FilterState state;
  EXPECT_EQ(filter_text(state, "|B"), "");
  EXPECT_EQ(filter_text(state, "|x"), bold("x"));
  EXPECT_EQ(filter_text(state, "\033*b2"), "\033*b2");
  EXPECT_EQ(filter_text(state, "W"), "W");
  EXPECT_EQ(filter_text(state, "||x"), "||" + bold("x"));
  reset_filter(state);
  EXPECT_EQ(filter_text(state, "x"), "x");
}

// At a job's end the bytes held back go out, and what held them closes; the rest carries on.
TEST(Filter, HeldBytesAreSentAtTheEndOfAJob) {
  struct Held {
    const char* name;
    std::string input;
    std::string at_end;
    std::string next_job;  // what "x|U|" gives after that
  };
  const Held cases[] = {
      {"an open marker", "|12", "|12", "x\033&dD"},
      {"a marker after a letter", "|B", "|B", "x\033&dD"},
      {"a lone bar", "|", "|", "x\033&dD"},
      {"the parameters of a split sequence", "\033&a0r85", "85", "x\033&dD"},
      {"nothing held while bold is on", "|B|", "", bold("x") + "\033&dD"},
  };
  for (const Held& c : cases) {
    SCOPED_TRACE(c.name);
    FilterState state;
    filter_text(state, c.input);
    PrinterOutput held;
    send_held_bytes(state, held);
    EXPECT_EQ(text_of(held), c.at_end);
    EXPECT_FALSE(state.marker_open || state.split_pending);
    EXPECT_EQ(filter_text(state, "x|U|"), c.next_job);
  }
}

// The command list is written once; the byte sets that the bulk form tests are derived from it.
TEST(Filter, TheCommandListGivesEveryByteSet) {
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<std::uint8_t>(c);
    bool command = false;
    for (const Command& listed : kCommands)
      command = command || (listed.code == byte && is_control(byte));
    EXPECT_EQ(ends_quiet_run(byte), byte == kMarkerBar || byte == kEsc || command) << c;
    EXPECT_EQ(passes_when_quiet(byte), is_control(byte) && byte != kEsc && !command) << c;
    bool in_range = false;
    for (const CodeRange& range : kQuietRunEnds)
      in_range = in_range || (byte >= range.first && byte <= range.last);
    EXPECT_EQ(in_range, byte < 0x20 && ends_quiet_run(byte)) << c;
  }
  std::uint8_t code = 0;
  EXPECT_TRUE(marker_command('B', code));
  EXPECT_EQ(code, kBoldToggle);
  EXPECT_FALSE(marker_command('b', code));
}

// Each command's marker and its control byte act alike from the same state, twice over (a
// toggle on and off again), with either font in use; the marker sends the PCL of its row.
TEST(Filter, AMarkerAndItsControlByteSendTheSameForEveryCommand) {
  for (const Command& command : kCommands) {
    if (command.marker_letter == 0) continue;
    for (const char* font : {"", "\x0e"}) {
      SCOPED_TRACE(std::string(1, static_cast<char>(command.marker_letter)) +
                   (*font != 0 ? ", secondary font" : ", primary font"));
      std::string marker = std::string("|") + static_cast<char>(command.marker_letter) + "|";
      FilterState by_marker;
      filter_text(by_marker, font);
      FilterState by_byte = by_marker;
      std::string sent = filter_text(by_marker, marker);
      sent += filter_text(by_marker, marker);
      if (is_control(command.code)) {
        std::string byte(1, static_cast<char>(command.code));
        std::string sent_by_byte = filter_text(by_byte, byte);
        sent_by_byte += filter_text(by_byte, byte);
        EXPECT_EQ(sent_by_byte, sent);
        EXPECT_TRUE(by_byte == by_marker);
      }
      std::string expected = std::string(command.pcl) + std::string(command.pcl_off);
      if (command.effect == Effect::send) expected = std::string(command.pcl) + expected;
      if (command.effect == Effect::italic && *font != 0) {
        expected = "\033)s1S\033)s0S";
      }
      EXPECT_EQ(sent, expected);
    }
  }
}

}  // namespace
}  // namespace printfilter
