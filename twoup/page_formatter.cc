#include "twoup/page_formatter.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstdio>
#include <string>

namespace twoup {
namespace {

constexpr int kLinesPerPage = 66;
constexpr int kColumnsPerLine = 80;
constexpr int kTabInterval = 5;
constexpr std::string_view kWrapMarker = "---->";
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

// How many bytes from the start need nothing but printing. Candidates (controls and FFh) are
// found 16 bytes at a time; most text has none.
std::size_t plain_run_length(const unsigned char* bytes, std::size_t size) {
  std::size_t run = 0;
#ifdef __SSE2__
  const __m128i control_limit = _mm_set1_epi8(0x1F);
  const __m128i end_byte = _mm_set1_epi8(static_cast<char>(kEndByte));
  while (run + 16 <= size) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + run));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, control_limit), block);
    __m128i candidates = _mm_or_si128(control, _mm_cmpeq_epi8(block, end_byte));
    int mask = _mm_movemask_epi8(candidates);
    if (mask != 0) {
      run += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      if (kSpecial[bytes[run]]) return run;
      ++run;  // a control byte that is printed like any other
      continue;
    }
    run += 16;
  }
#endif
  while (run < size && !kSpecial[bytes[run]]) ++run;
  return run;
}

bool ends_input(int c) {
  return c == platform::InputStream::kEnd || c == kTextEnd || c == kEndByte;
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

void PageFormatter::start_continuation_line() {
  printer_.put(kLineFeed);
  printer_.write(kWrapMarker);
  column_count_ = static_cast<int>(kWrapMarker.size());
}

// Prints the ordinary bytes that fit on the line, as one run.
void PageFormatter::write_text_run(platform::InputStream& input) {
  std::span<const unsigned char> ready = input.available();
  std::size_t room = static_cast<std::size_t>(kColumnsPerLine - column_count_);
  std::size_t limit = ready.size() < room ? ready.size() : room;
  std::size_t run = plain_run_length(ready.data(), limit);
  printer_.write_without_line_ends(ready.first(run));
  input.consume(run);
  column_count_ += static_cast<int>(run);
}

int PageFormatter::fill_page(platform::InputStream& input) {
  column_count_ = 0;
  line_count_ = 0;
  if (continuation_pending_) {
    printer_.write(kWrapMarker);
    column_count_ = static_cast<int>(kWrapMarker.size());
    continuation_pending_ = false;
  }
  while (line_count_ < kLinesPerPage) {
    if (column_count_ < kColumnsPerLine) write_text_run(input);
    int c = input.get();
    if (column_count_ >= kColumnsPerLine && !ends_input(c) && c != kLineFeed && c != kFormFeed &&
        c != kCarriageReturn) {
      ++line_count_;
      if (line_count_ == kLinesPerPage) {
        continuation_pending_ = true;
        input.unget(static_cast<unsigned char>(c));
        return 0;
      }
      start_continuation_line();
    }
    if (ends_input(c)) return -1;
    switch (c) {
      case kTab:
        do {
          printer_.put(' ');
          ++column_count_;
        } while (column_count_ % kTabInterval != 0);
        break;
      case kLineFeed:
        column_count_ = 0;
        ++line_count_;
        if (line_count_ < kLinesPerPage) printer_.put(kLineFeed);
        break;
      case kFormFeed:
        line_count_ = kLinesPerPage;
        break;
      case kCarriageReturn:
        break;
      default:
        printer_.put(static_cast<unsigned char>(c));
        ++column_count_;
        break;
    }
  }
  return 0;
}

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
