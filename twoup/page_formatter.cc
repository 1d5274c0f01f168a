#include "twoup/page_formatter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "printerfacts/papers.h"
#include "twoup/control_stand_in.h"
#include "twoup/encoding_choice.h"
#include "twoup/plain_run.h"
#include "twoup/utf8.h"

namespace twoup {
namespace {

constexpr int kLinesPerPage = 66;
constexpr int kColumnsPerLine = 80;
constexpr std::string_view kWrapMarker = "---->";
// A line number: 6 digits (the last 6 of a larger one) and a blank.
constexpr int kLineNumberColumns = 7;
constexpr int kMarkerColumns = static_cast<int>(kWrapMarker.size());
constexpr int kSeparatorRows = 68;

constexpr std::string_view kReset =
    "\x1b"
    "E";
constexpr std::string_view kDuplexLongEdge = "\x1b&l1S";
constexpr std::string_view kDuplexShortEdge = "\x1b&l2S";
// Duplex: the next sheet on the front of a new piece of paper.
constexpr std::string_view kFrontSide = "\x1b&a1G";

// Where a paper puts the layout: its page size command (ESC&l#A), the columns by which the
// pages move right of where they stand on letter, and the top margin in lines. The layout is
// made for letter; on a wider logical page it moves by half the extra width, to the nearer
// column (the left one on a tie), so that it keeps letter's margins on both sides. On a lower
// sheet the top margin is the most, up to letter's 7 lines, that keeps the text length of 70
// lines clear of the printable bottom.
struct PaperGeometry {
  int page_size;
  int column_shift;
  int top_margin;
};

constexpr double kDotsPerColumn = printerfacts::kDotsPerInch / 17.0;
constexpr double kDotsPerLine = printerfacts::kDotsPerInch * 5.14 / 48;
constexpr int kTopMarginLines = 7;
constexpr int kTextLengthLines = 70;

PaperGeometry geometry_of(std::optional<Paper> paper) {
  using printerfacts::Orientation;
  const Paper chosen = paper.value_or(Paper::letter);
  const int extra = printerfacts::logical_page(chosen, Orientation::landscape).width -
                    printerfacts::logical_page(Paper::letter, Orientation::landscape).width;
  const printerfacts::Area printable = printerfacts::printable_area(chosen, Orientation::landscape);
  const int lines_above_bottom =
      static_cast<int>((printable.top + printable.height) / kDotsPerLine) - kTextLengthLines;
  return {printerfacts::facts_of(chosen).size_command,
          static_cast<int>(std::ceil(extra / 2.0 / kDotsPerColumn - 0.5)),
          std::min(kTopMarginLines, lines_above_bottom)};
}

// The PCL command that puts the cursor on row 0 and sets the margins of a column of the layout,
// moved `shift` columns right; then CR.
std::string margins(int left, int right, int shift) {
  return "\x1b&a0r" + std::to_string(right + shift) + "m" + std::to_string(left + shift) + "L\r";
}

// Room for one page of text: every column is one byte, each line end at most two, and the
// selection of a symbol set where a file turns out to need it. Plain runs are looked at and copied
// 64 bytes at a time, tabs and line ends 8, so either may write that much past its end.
constexpr std::size_t kPageBytes =
    kLinesPerPage * (kColumnsPerLine + 2) + kSelectCommandRoom + kRunWindow;
// The same for text sent as UTF-8, a column at most four bytes.
constexpr std::size_t kUtf8PageBytes =
    kLinesPerPage * (kColumnsPerLine * 4 + 2) + kSelectCommandRoom + kRunWindow;

constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kCarriageReturn = 0x0D;

// Bytes that arrive on a full line without starting a continuation line.
constexpr std::array<bool, 256> kEndsLine = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c : {kLineFeed, kFormFeed, kCarriageReturn, kTextEnd}) ends[c] = true;
  return ends;
}();

unsigned char* append(unsigned char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// Text that is written with one store of 8 bytes, of which the first `size` count.
struct Pattern {
  std::uint64_t bytes;
  std::ptrdiff_t size;
};

constexpr std::uint64_t kBlanks = 0x2020202020202020;

Pattern line_end_of(const platform::OutputStream& printer) {
  unsigned char bytes[sizeof(std::uint64_t)] = {};
  Pattern line_end{0, printer.put_line_end(bytes) - bytes};
  std::memcpy(&line_end.bytes, bytes, sizeof bytes);
  return line_end;
}

unsigned char* put_blanks(unsigned char* out, int count) {
  std::memset(out, ' ', static_cast<std::size_t>(count));
  return out + count;
}

// The number of a line of the file, right-aligned in front of its text.
unsigned char* put_line_number(unsigned char* out, std::uint64_t number) {
  number %= 1000000;
  unsigned char* digit = out + kLineNumberColumns - 1;
  *digit = ' ';
  do {
    *--digit = static_cast<unsigned char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  put_blanks(out, static_cast<int>(digit - out));
  return out + kLineNumberColumns;
}

// `value` (at least 0) in decimal with at least `digits` digits, as printf's "%0*d" writes it.
char* put_number(char* out, int value, int digits) {
  char text[16];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  for (auto length = end - text; length < digits; ++length) *out++ = '0';
  return std::copy(text, end, out);
}

// copy_plain_run_bytewise as the file's bytes and the job's control characters want it.
std::size_t bytewise_run(HighBytes high, DeleteByte del, const unsigned char* in,
                         const unsigned char* end, std::size_t limit, unsigned char* out) {
  if (del == DeleteByte::plain) {
    return high == HighBytes::plain ? copy_plain_run_bytewise<HighBytes::plain>(in, end, limit, out)
                                    : copy_plain_run_bytewise<HighBytes::stop>(in, end, limit, out);
  }
  return high == HighBytes::plain
             ? copy_plain_run_bytewise<HighBytes::plain, DeleteByte::stop>(in, end, limit, out)
             : copy_plain_run_bytewise<HighBytes::stop, DeleteByte::stop>(in, end, limit, out);
}

// The bytes of the characters of two bytes for text that `encoding` reads as UTF-8, by
// character: what its utf8_byte gives; none for text sent as UTF-8.
const unsigned char* utf8_table(const FileEncoding& encoding) {
  if (encoding.sends_utf8()) return nullptr;
  return symbol_set_bytes(encoding.selected().value_or(SymbolSet::roman_8));
}

// `c` in UTF-8.
unsigned char* put_utf8(unsigned char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | c >> 6);
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<unsigned char>(0xE0 | c >> 12);
    *out++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<unsigned char>(0xF0 | c >> 18);
    *out++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The characters of valid UTF-8 text: its bytes that are no continuation byte.
std::size_t utf8_columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string job_setup(const ListingOptions& options) {
  if (options.duplex == Duplex::none && !options.paper) return std::string(kJobSetup);
  std::string setup(kReset);
  if (options.duplex != Duplex::none) {
    setup += options.duplex == Duplex::long_edge ? kDuplexLongEdge : kDuplexShortEdge;
  }
  if (!options.paper) return setup + std::string(kJobSetup.substr(kReset.size()));
  const PaperGeometry paper = geometry_of(options.paper);
  // The page size first: it, like the orientation, sets the margins and text length afresh.
  return setup + "\x1b&l" + std::to_string(paper.page_size) + "A" +
         "\x1b&l1O\x1b(s17H\x1b&l5.14C\x1b&l" + std::to_string(paper.top_margin) + "E\x1b&l70F";
}

PageFormatter::PageFormatter(platform::OutputStream& printer, const platform::Clock& clock,
                             const ListingOptions& options, Kernel kernel)
    : printer_(printer),
      now_(clock.now()),
      options_(options),
      kernel_(kernel),
      left_page_(margins(5, 85, geometry_of(options.paper).column_shift)),
      separator_(margins(88, 90, geometry_of(options.paper).column_shift) + "|"),
      right_page_(margins(91, 171, geometry_of(options.paper).column_shift)) {
  static_assert(std::tuple_size_v<decltype(tab_blanks_)> == kColumnsPerLine + 1);
  const int width = kColumnsPerLine - (options_.line_numbers ? kLineNumberColumns : 0);
  for (int column = 0; column <= kColumnsPerLine; ++column) {
    const int stop = std::min(column - column % options_.tab_size + options_.tab_size, width);
    tab_blanks_[column] = static_cast<std::uint8_t>(std::max(stop - column, 0));
  }
}

void PageFormatter::list_file(platform::InputStream& input, std::string_view name) {
  offset_ = 0;
  held_.clear();
  held_at_ = 0;
  held_drained_ = false;
  text_end_.reset();
  file_line_ = 1;
  caret_written_ = false;
  encoding_ = FileEncoding::for_file(options_.encoding, {input, offset_, held_}, name);
  if (encoding_.selected()) emit(select_command(*encoding_.selected()));
  int page_number = 1;
  int filled = 0;
  // The pages shown fill the sheets two at a time, left then right, whatever their numbers.
  bool left_page_out = false;
  auto eject = [&] {
    printer_.put(kFormFeed);
    ++bytes_written_;
    ++sheets_printed_;
    if (options_.duplex != Duplex::none) on_back_side_ = !on_back_side_;
    front_unreported_ = on_back_side_;
    if (!on_back_side_) sheet_done();
  };
  bool first_sheet = true;
  auto stopped = [&] { return stop_ && stop_(); };
  const int last_page = options_.pages.last();
  while (!ended(input) && filled != -1 && !stopped() && page_number <= last_page) {
    const bool shown = options_.pages.selects(page_number);
    if (shown) {
      if (left_page_out) {
        print_separator();
        emit(right_page_);
      } else {
        // Each file begins on a new piece of paper, as without duplex.
        if (first_sheet && on_back_side_) {
          emit(kFrontSide);
          on_back_side_ = false;
        }
        first_sheet = false;
        emit(left_page_);
      }
      print_header(name, page_number);
    }
    ++page_number;
    filled = fill_page(input, shown);
    if (shown) {
      page_done();
      if (left_page_out) eject();
      left_page_out = !left_page_out;
    }
  }
  if (left_page_out) eject();
  if (front_unreported_) {
    front_unreported_ = false;
    sheet_done();
  }
  if (encoding_.sends_utf8()) emit(kOneByteText);
  if (encoding_.selected()) emit(kRestoreFont);
  if (text_end_) {
    for (auto ready = available(input); !ready.empty(); ready = available(input)) {
      text_end_->bytes_after += ready.size();
      consume(input, ready.size());
    }
  }
}

void PageFormatter::emit(std::string_view bytes) {
  printer_.write(bytes);
  bytes_written_ += bytes.size();
}

void PageFormatter::page_done() {
  ++pages_printed_;
  if (page_listener_) page_listener_();
}

void PageFormatter::sheet_done() {
  if (sheet_listener_) sheet_listener_();
}

std::span<const unsigned char> PageFormatter::available(platform::InputStream& input) {
  if (held_at_ < held_.size()) return std::span(held_).subspan(held_at_);
  held_drained_ = !held_.empty();
  return input.available();
}

void PageFormatter::consume(platform::InputStream& input, std::size_t count) {
  if (held_at_ < held_.size()) {
    held_at_ += count;
  } else {
    input.consume(count);
  }
  offset_ += count;
}

bool PageFormatter::ended(const platform::InputStream& input) const {
  // The stream's end was met while it was read ahead; it counts once a read after the held
  // bytes finds it, as it would have without them.
  if (!held_.empty() && !held_drained_) return false;
  return input.at_end() || input.failed();
}

unsigned char* PageFormatter::put_utf8_char(platform::InputStream& input,
                                            std::span<const unsigned char>& ready,
                                            const unsigned char*& next, unsigned char* out,
                                            int& column) {
  const std::size_t left = static_cast<std::size_t>(ready.data() + ready.size() - next);
  Utf8Char c = decode_utf8(std::span(next, left));
  if (c.length > 0) {
    next += c.length;
  } else {
    // The character goes on in the next buffer of input.
    unsigned char bytes[4];
    std::memcpy(bytes, next, left);
    consume(input, ready.size());
    ready = available(input);
    next = ready.data();
    std::size_t more = std::min(sizeof bytes - left, ready.size());
    if (more > 0) std::memcpy(bytes + left, next, more);
    c = decode_utf8(std::span(bytes, left + more));
    if (c.length == 0) c = {kNotUtf8, left + more};  // the input ended inside it
    next += c.length - left;
  }
  if (c.code_point == kByteOrderMark) return out;  // a mark of the encoding, not text
  if (encoding_.sends_utf8()) {
    // As in every other set, C1 controls and bytes that are no UTF-8 print as "?".
    out = put_utf8(out, c.code_point == kNotUtf8 || c.code_point < 0xA0 ? U'?' : c.code_point);
  } else {
    *out++ = encoding_.utf8_byte(c.code_point);
  }
  ++column;
  return out;
}

int PageFormatter::fill_page(platform::InputStream& input, bool shown) {
  const bool numbered = options_.line_numbers;
  if (kernel_ == Kernel::plain) {
    return numbered ? fill_lines<true, Runs::bytewise>(input, shown)
                    : fill_lines<false, Runs::bytewise>(input, shown);
  }
  if (shown) {
    return numbered ? fill_lines<true, Runs::blocks_copied>(input, shown)
                    : fill_lines<false, Runs::blocks_copied>(input, shown);
  }
  return numbered ? fill_lines<true, Runs::blocks_counted>(input, shown)
                  : fill_lines<false, Runs::blocks_counted>(input, shown);
}

template <bool kNumbered, PageFormatter::Runs kRuns>
int PageFormatter::fill_lines(platform::InputStream& input, bool shown) {
  // Columns of text on a line; numbered lines give some of them to the number.
  constexpr int kWidth = kColumnsPerLine - (kNumbered ? kLineNumberColumns : 0);
  // The page's text goes straight into the printer stream's buffer; a page not shown is only
  // counted there (its runs of text not copied), and left out.
  unsigned char* const page =
      printer_.reserve(encoding_.sends_utf8() ? kUtf8PageBytes : kPageBytes);
  unsigned char* out = page;
  int column = 0;
  int line = 0;
  // Numbered: a line of the file begins here, whose number goes in front of its first byte.
  bool line_start = kNumbered && !continuation_pending_;
  // The lambdas are inlined whole, so that the cursor and the column stay in registers: a byte
  // stored through `out` may alias anything whose address is taken.
  auto begin_continuation = [&]() __attribute__((always_inline)) {
    if constexpr (kNumbered) out = put_blanks(out, kLineNumberColumns);
    out = append(out, kWrapMarker);
    column = kMarkerColumns;
  };
  if (continuation_pending_) {
    begin_continuation();
    continuation_pending_ = false;
  }
  const Pattern line_end = line_end_of(printer_);
  const std::uint64_t patterns[2] = {line_end.bytes, kBlanks};  // for a line end, a tab
  HighBytes high = encoding_.plain_bytes() ? HighBytes::plain : HighBytes::stop;
  const bool stand_ins = options_.control_characters == ControlCharacters::shown;
  const DeleteByte del = stand_ins ? DeleteByte::stop : DeleteByte::plain;
  RunFinder finder(high, del);
  const unsigned char* two_byte = encoding_.reads_utf8() ? utf8_table(encoding_) : nullptr;
  std::span<const unsigned char> ready;
  const unsigned char* next = nullptr;  // the first byte of `ready` not yet handled
  auto consume_handled = [&]() __attribute__((always_inline)) {
    consume(input, static_cast<std::size_t>(next - ready.data()));
  };
  bool selected_set = false;  // on this page
  auto finish = [&](int result) __attribute__((always_inline)) {
    consume_handled();
    if (shown) {
      printer_.commit(static_cast<std::size_t>(out - page));
      bytes_written_ += static_cast<std::size_t>(out - page);
    } else if (selected_set) {
      emit(select_command(*encoding_.selected()));
    }
    return result;
  };

  while (line < kLinesPerPage) {
    if (next == ready.data() + ready.size()) {
      consume_handled();
      ready = available(input);
      next = ready.data();
      finder.start(next);
      if (ready.empty()) return finish(-1);  // the end of the file, or a read error
    }
    if constexpr (kNumbered) {
      // Bytes that print nothing on the line leave its number to the byte after them.
      if (line_start && *next != kFormFeed && *next != kCarriageReturn && *next != kTextEnd) {
        out = put_line_number(out, file_line_);
        line_start = false;
      }
    }
    const unsigned char* const end = ready.data() + ready.size();
    if constexpr (kRuns != Runs::bytewise && !kNumbered) {
      // The lane of most text: runs ended by tabs and line ends on lines with room, laid out
      // here without the cases below. Anything else, a line that may fill, the page's last
      // line end and the input's last bytes go on below.
      std::uint64_t ahead = 0;
      std::size_t left = 0;
      while (end - next >= static_cast<std::ptrdiff_t>(kRunWindow) &&
             finder.look_ahead(next, end, ahead, left)) {
        const std::size_t run = ahead ? static_cast<std::size_t>(__builtin_ctzll(ahead)) : left;
        if (column + static_cast<int>(run) >= kWidth) break;
        if constexpr (kRuns == Runs::blocks_copied) {
          RunFinder::copy(next, end, run, out);
          out += run;
        }
        next += run;
        column += static_cast<int>(run);
        if (!ahead) continue;
        const unsigned char c = *next;
        if (c == kLineFeed && line + 1 < kLinesPerPage) {
          std::memcpy(out, &line_end.bytes, sizeof line_end.bytes);
          out += line_end.size;
          ++line;
          column = 0;
        } else if (c == kTab && tab_blanks_[column] <= static_cast<int>(sizeof kBlanks)) {
          std::memcpy(out, &kBlanks, sizeof kBlanks);
          out += tab_blanks_[column];
          column += tab_blanks_[column];
        } else if (two_byte && c >= 0xC2 && c < 0xE0 && next + 1 < end &&
                   (next[1] & 0xC0) == 0x80) {
          // A character of two bytes in UTF-8, the most common beyond ASCII.
          *out++ = two_byte[(c & 0x1Fu) << 6 | (next[1] & 0x3Fu)];
          ++column;
          ++next;
        } else {
          break;
        }
        ++next;
      }
    }
    const std::size_t limit = kWidth - column;
    std::size_t run = 0;
    if constexpr (kRuns == Runs::bytewise) {
      run = bytewise_run(high, del, next, end, limit, out);
    } else {
      run = finder.run<kRuns == Runs::blocks_copied>(next, end, limit, out);
    }
    next += run;
    // A page left out is only counted: the runs are not written, nor the rest kept.
    if constexpr (kRuns != Runs::blocks_counted) out += run;
    column += static_cast<int>(run);
    if (next == end) continue;

    unsigned char c = *next;
    if (column == kWidth && !kEndsLine[c]) {
      // The line is full: the byte goes on a continuation line, or on the next page.
      if (++line == kLinesPerPage) {
        continuation_pending_ = true;
        return finish(0);
      }
      out = printer_.put_line_end(out);
      begin_continuation();
    }
    if (stand_ins && kHasStandIn[c]) {
      // "^", then its letter, a column each: a line full after the "^" goes on with the letter,
      // as the two characters of text would.
      if (caret_written_) {
        *out++ = stand_in_letter(c);
        ++next;
      } else {
        *out++ = '^';
      }
      caret_written_ = !caret_written_;
      ++column;
      continue;
    }
    ++next;
    if (c == kTab || c == kLineFeed) {
      // Text mixes these two unpredictably, so they share one path without branches; `tab` is
      // 1 for a tab, 0 for a line end. A tab writes blanks to the next tab stop (1 to 5 of
      // them for stops every 5 columns), at most to the line's end; a line end is written
      // unless it completes the page's last line.
      const int tab = c == kTab;
      const int blanks = tab_blanks_[column];
      std::memcpy(out, &patterns[tab], sizeof patterns[tab]);
      if (tab && blanks > static_cast<int>(sizeof kBlanks)) std::memset(out, ' ', blanks);
      line += 1 - tab;
      if constexpr (kNumbered) {
        file_line_ += static_cast<std::uint64_t>(1 - tab);
        line_start = !tab;
      }
      const std::ptrdiff_t written[2] = {line < kLinesPerPage ? line_end.size : 0, blanks};
      out += written[tab];
      column = tab * (column + blanks);
      continue;
    }
    switch (c) {
      case kFormFeed:
        line = kLinesPerPage;
        break;
      case kCarriageReturn:
        break;
      case kTextEnd:
        text_end_ = TextEnd{offset_ + static_cast<std::uint64_t>(next - ready.data()) - 1, 0};
        return finish(-1);
      default:
        if (c >= 0x80 && encoding_.reads_utf8()) {
          if constexpr (kRuns != Runs::bytewise) {
            // A character of two bytes, the most common beyond ASCII, from its table.
            if (two_byte && c >= 0xC2 && c < 0xE0 && next < end && (*next & 0xC0) == 0x80) {
              *out++ = two_byte[(c & 0x1Fu) << 6 | (*next & 0x3Fu)];
              ++next;
              ++column;
              break;
            }
          }
          --next;  // a character beyond ASCII begins here
          {
            // Through copies, for the same reason.
            std::span<const unsigned char> slow_ready = ready;
            const unsigned char* slow_next = next;
            int slow_column = column;
            out = put_utf8_char(input, slow_ready, slow_next, out, slow_column);
            ready = slow_ready;
            next = slow_next;
            column = slow_column;
          }
          finder.start(ready.data());
          break;
        }
        if (c >= 0x80 && encoding_.reads_latin1()) {
          *out++ = encoding_.latin1_byte(c);
          ++column;
          break;
        }
        if (c >= 0x80 && encoding_.undecided()) {
          // The first character beyond ASCII: whether the file is UTF-8 decides how it goes on.
          --next;
          consume_handled();
          encoding_ = FileEncoding::at_first_byte_beyond_ascii({input, offset_, held_});
          if (encoding_.selected()) {
            out = append(out, select_command(*encoding_.selected()));
            selected_set = true;
          }
          high = encoding_.plain_bytes() ? HighBytes::plain : HighBytes::stop;
          if (encoding_.reads_utf8()) two_byte = utf8_table(encoding_);
          ready = available(input);
          next = ready.data();
          finder.set_high(high);
          finder.start(next);
          break;
        }
        *out++ = c;
        ++column;
        break;
    }
  }
  return finish(0);
}

void PageFormatter::print_header(std::string_view name, int page_number) {
  const platform::DateTime& now = now_;
  const std::optional<SymbolSet>& encoding = encoding_.selected();
  if (name != shown_for_ || encoding != shown_encoding_) {
    shown_for_ = name;
    shown_encoding_ = encoding;
    shown_name_ = header_name(name, encoding);
  }
  const std::string& shown = shown_name_;
  emit("File: ");
  emit(shown);
  const std::size_t columns = encoding_.sends_utf8() ? utf8_columns(shown) : shown.size();
  if (columns < kHeaderNameColumns) {
    const std::size_t blanks = kHeaderNameColumns - columns;
    std::memset(printer_.reserve(kHeaderNameColumns), ' ', blanks);
    printer_.commit(blanks);
    bytes_written_ += blanks;
  }
  // "%02d/%02d/%02d   %02d:%02d  --  Page: %03d\n\n" with the date, the time and the number.
  char rest[128];
  char* out = put_number(rest, now.month, 2);
  *out++ = '/';
  out = put_number(out, now.day, 2);
  *out++ = '/';
  out = put_number(out, now.year, 2);
  out = std::copy_n("   ", 3, out);
  out = put_number(out, now.hour, 2);
  *out++ = ':';
  out = put_number(out, now.minute, 2);
  out = std::copy_n("  --  Page: ", 12, out);
  out = put_number(out, page_number, 3);
  out = std::copy_n("\n\n", 2, out);
  emit(std::string_view(rest, static_cast<std::size_t>(out - rest)));
}

void PageFormatter::print_separator() {
  unsigned char* const start = printer_.reserve(separator_.size() + (kSeparatorRows - 1) * 3);
  unsigned char* out = append(start, separator_);
  for (int row = 1; row < kSeparatorRows; ++row) {
    out = printer_.put_line_end(out);
    *out++ = '|';
  }
  printer_.commit(static_cast<std::size_t>(out - start));
  bytes_written_ += static_cast<std::size_t>(out - start);
}

}  // namespace twoup
