#include "twoup/page_formatter.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace twoup {
namespace {

constexpr int kLinesPerPage = 66;
constexpr int kColumnsPerLine = 80;
constexpr int kTabInterval = 5;
constexpr std::string_view kWrapMarker = "---->";
constexpr int kMarkerColumns = static_cast<int>(kWrapMarker.size());
constexpr int kSeparatorRows = 68;

constexpr std::string_view kLeftPage = "\x1b&a0r85m5L\r";
constexpr std::string_view kSeparator = "\x1b&a0r90m88L\r|";
constexpr std::string_view kRightPage = "\x1b&a0r171m91L\r";

constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kTextEnd = 0x1A;
constexpr unsigned char kEndByte = 0xFF;

// Bytes that need more than being printed in the next column.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {kTab, kLineFeed, kFormFeed, kCarriageReturn, kTextEnd, kEndByte}) {
    special[c] = true;
  }
  return special;
}();

// Bytes that arrive on a full line without starting a continuation line.
constexpr std::array<bool, 256> kEndsLine = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c : {kLineFeed, kFormFeed, kCarriageReturn, kTextEnd, kEndByte}) ends[c] = true;
  return ends;
}();

// Copies the bytes from the start of `in` that need nothing but printing, at most `limit`,
// to `out`, which has room for limit + 16 bytes; returns how many. Candidates (control bytes
// and FFh) are found 16 bytes at a time; most text has none.
std::size_t copy_plain_run(std::span<const unsigned char> in, std::size_t limit,
                           unsigned char* out) {
  std::size_t run = 0;
#ifdef __SSE2__
  const __m128i control_limit = _mm_set1_epi8(0x1F);
  const __m128i end_byte = _mm_set1_epi8(static_cast<char>(kEndByte));
  while (run < limit && run + 16 <= in.size()) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + run));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + run), block);
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, control_limit), block);
    __m128i candidates = _mm_or_si128(control, _mm_cmpeq_epi8(block, end_byte));
    if (int mask = _mm_movemask_epi8(candidates)) {
      std::size_t at = run + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      if (at >= limit) return limit;
      if (kSpecial[in[at]]) return at;
      run = at + 1;  // a control byte that is printed like any other
      continue;
    }
    run += 16;
  }
  if (run > limit) return limit;
#endif
  while (run < limit && !kSpecial[in[run]]) {
    out[run] = in[run];
    ++run;
  }
  return run;
}


}  // namespace

void PageFormatter::list_file(platform::InputStream& input, std::string_view name) {
  int page_number = 1;
  int filled = 0;
  while (!input.at_end() && !input.failed() && filled != -1) {
    printer_.write(kLeftPage);
    print_header(name, page_number++);
    filled = fill_page(input);
    if (!input.at_end() && !input.failed() && filled == 0) {
      print_separator();
      printer_.write(kRightPage);
      print_header(name, page_number++);
      filled = fill_page(input);
    }
    printer_.put(kFormFeed);
  }
}

int PageFormatter::fill_page(platform::InputStream& input) {
  int column = 0;
  int line = 0;
  if (continuation_pending_) {
    write_marker();
    column = kMarkerColumns;
    continuation_pending_ = false;
  }
  // Works through the input a buffer at a time; `next` is the first byte not yet handled.
  while (line < kLinesPerPage) {
    std::span<const unsigned char> ready = input.available();
    if (ready.empty()) return -1;  // the end of the file, or a read error
    const unsigned char* next = ready.data();
    const unsigned char* const end = next + ready.size();
    auto handled = [&] { return static_cast<std::size_t>(next - ready.data()); };

    while (next < end && line < kLinesPerPage) {
      if (column < kColumnsPerLine) {
        std::size_t limit = std::min<std::size_t>(end - next, kColumnsPerLine - column);
        std::size_t run = copy_plain_run({next, end}, limit, printer_.reserve(limit + 16));
        printer_.commit(run);
        next += run;
        column += static_cast<int>(run);
        if (next == end) break;
      }
      unsigned char c = *next;
      if (column >= kColumnsPerLine && !kEndsLine[c]) {
        // The line is full: the byte goes on a continuation line, or on the next page.
        if (++line == kLinesPerPage) {
          continuation_pending_ = true;
          input.consume(handled());
          return 0;
        }
        printer_.put(kLineFeed);
        write_marker();
        column = kMarkerColumns;
      }
      ++next;
      switch (c) {
        case kTextEnd:
        case kEndByte:
          input.consume(handled());
          return -1;
        case kTab: {
          // 1 to 5 blanks, to the next multiple of 5.
          int blanks = kTabInterval - column % kTabInterval;
          std::memset(printer_.reserve(kTabInterval), ' ', kTabInterval);
          printer_.commit(static_cast<std::size_t>(blanks));
          column += blanks;
          break;
        }
        case kLineFeed:
          column = 0;
          if (++line < kLinesPerPage) printer_.put(kLineFeed);
          break;
        case kFormFeed:
          line = kLinesPerPage;
          break;
        case kCarriageReturn:
          break;
        default:
          printer_.put(c);
          ++column;
          break;
      }
    }
    input.consume(handled());
  }
  return 0;
}

void PageFormatter::write_marker() { printer_.write(kWrapMarker); }

void PageFormatter::print_header(std::string_view name, int page_number) {
  platform::DateTime now = clock_.now();
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%02d:%02d", now.hour, now.minute);
  char date_text[32];
  std::snprintf(date_text, sizeof date_text, "%02d/%02d/%02d", now.month, now.day, now.year);
  std::string padded_name(name);
  if (padded_name.size() < 40) padded_name.resize(40, ' ');
  char rest[96];
  std::snprintf(rest, sizeof rest, "%s   %s  --  Page: %03d\n\n", date_text, time_text,
                page_number);
  printer_.write("File: ");
  printer_.write(padded_name);
  printer_.write(rest);
}

void PageFormatter::print_separator() {
  printer_.write(kSeparator);
  for (int row = 1; row < kSeparatorRows; ++row) printer_.write("\n|");
}

}  // namespace twoup
