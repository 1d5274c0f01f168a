#include "twoup/plain_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace twoup {
namespace {

using Copy = std::size_t (*)(const unsigned char*, const unsigned char*, std::size_t,
                             unsigned char*);

template <HighBytes high, DeleteByte del = DeleteByte::plain>
std::size_t bytewise(const unsigned char* in, const unsigned char* end, std::size_t limit,
                     unsigned char* out) {
  return copy_plain_run_bytewise<high, del>(in, end, limit, out);
}

template <HighBytes high, DeleteByte del = DeleteByte::plain>
std::size_t fastest(const unsigned char* in, const unsigned char* end, std::size_t limit,
                    unsigned char* out) {
  RunFinder finder(high, del);
  finder.start(in);
  return finder.run<true>(in, end, limit, out);
}

constexpr unsigned char kUntouched = 0xA5;

// The reference itself, on runs whose ends are plain to see.
TEST(PlainRun, BytewiseStopsAtTheFirstCandidateOrTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::size_t plain;  // the run with bytes beyond ASCII printed as they are
    std::size_t stop;   // the run where they stop it
  };
  const Case cases[] = {
      {"empty", "", 80, 0, 0},
      {"to the end", "abc", 80, 3, 3},
      {"at the limit", "abcdef", 4, 4, 4},
      {"no room", "abc", 0, 0, 0},
      {"tab", "ab\tc", 80, 2, 2},
      {"line end", "ab\ncd", 80, 2, 2},
      {"first byte a control",
       "\x1a"
       "ab",
       80, 0, 0},
      {"last control 1Fh", "ab\x1f", 80, 2, 2},
      {"blank and DEL are plain", " \x7f~", 80, 3, 3},
      {"byte beyond ASCII",
       "ab\x80"
       "c",
       80, 4, 2},
      {"FFh", "a\xff", 80, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* in = reinterpret_cast<const unsigned char*>(c.text.data());
    for (HighBytes high : {HighBytes::plain, HighBytes::stop}) {
      std::vector<unsigned char> out(c.text.size() + kRunWindow, kUntouched);
      const std::size_t run =
          (high == HighBytes::plain
               ? bytewise<HighBytes::plain>
               : bytewise<HighBytes::stop>)(in, in + c.text.size(), c.limit, out.data());
      EXPECT_EQ(run, high == HighBytes::plain ? c.plain : c.stop);
      EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(run)),
                c.text.substr(0, run));
      EXPECT_EQ(out[run], kUntouched) << "wrote past the run";
    }
  }
  // Where control characters are shown as stand-ins, DEL stops a run as they do.
  const std::string text =
      "ab\x7f"
      "c";
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::vector<unsigned char> out(text.size() + kRunWindow);
  EXPECT_EQ((bytewise<HighBytes::plain, DeleteByte::stop>(in, in + 4, 80, out.data())), 2u);
  EXPECT_EQ((bytewise<HighBytes::stop, DeleteByte::stop>(in, in + 4, 80, out.data())), 2u);
}

// A finder's first run against the reference: every input length across a few windows (at
// every alignment), a candidate at every offset or none, every limit. The fast copy may write
// up to a window past its run, never further, and reads nothing past `end` (the input is a
// buffer of its own, for the address sanitizer to watch).
TEST(PlainRun, FastestMatchesBytewiseAtEveryOffsetAndLimit) {
  struct Mode {
    const char* name;
    Copy fast;
    Copy reference;
    std::vector<unsigned char> candidates;  // put at the offset in turn
    unsigned char filler;                   // never a candidate in this mode
  };
  const Mode modes[] = {
      {"bytes",
       fastest<HighBytes::plain>,
       bytewise<HighBytes::plain>,
       {0x00, 0x09, 0x0A, 0x1F},
       0xE9},
      {"utf-8",
       fastest<HighBytes::stop>,
       bytewise<HighBytes::stop>,
       {0x00, 0x1F, 0x80, 0xFF},
       0x7F},
      {"bytes, DEL shown",
       fastest<HighBytes::plain, DeleteByte::stop>,
       bytewise<HighBytes::plain, DeleteByte::stop>,
       {0x00, 0x7F, 0x0A, 0x1F},
       0xE9},
      {"utf-8, DEL shown",
       fastest<HighBytes::stop, DeleteByte::stop>,
       bytewise<HighBytes::stop, DeleteByte::stop>,
       {0x7F, 0x1F, 0x80, 0xFF},
       0x7E},
  };
  constexpr std::size_t kLongest = 2 * kRunWindow + 24;
  std::vector<unsigned char> expected(kLongest + 1 + 2 * kRunWindow);
  std::vector<unsigned char> got(expected.size());
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    for (std::size_t length = 0; length <= kLongest; ++length) {
      const std::size_t shift = length % 16;
      std::vector<unsigned char> input(shift + length);
      unsigned char* const in = input.data() + shift;
      for (std::size_t i = 0; i < length; ++i) {
        // Plain bytes of both halves of ASCII and beyond, where they are not candidates.
        in[i] = i % 3 == 0 ? mode.filler : static_cast<unsigned char>(0x20 + (i * 7) % 0x5F);
      }
      for (std::size_t offset = 0; offset <= length; ++offset) {
        const bool candidate = offset < length;
        const unsigned char plain = candidate ? in[offset] : 0;
        if (candidate) in[offset] = mode.candidates[offset % mode.candidates.size()];
        for (std::size_t limit = 0; limit <= length + 1; ++limit) {
          const std::size_t room = limit + 2 * kRunWindow;
          std::fill_n(expected.begin(), room, kUntouched);
          std::fill_n(got.begin(), room, kUntouched);
          const std::size_t want = mode.reference(in, in + length, limit, expected.data());
          const std::size_t run = mode.fast(in, in + length, limit, got.data());
          ASSERT_EQ(run, want) << "length " << length << " offset " << offset << " limit " << limit;
          ASSERT_EQ(std::memcmp(got.data(), expected.data(), run), 0)
              << "length " << length << " offset " << offset << " limit " << limit;
          for (std::size_t i = run + kRunWindow; i < room; ++i) {
            ASSERT_EQ(got[i], kUntouched) << "wrote " << i << " with a run of " << run
                                          << "; length " << length << " limit " << limit;
          }
        }
        if (candidate) in[offset] = plain;
      }
    }
  }
}

// One finder over a whole text, as a page's layout uses it: runs one after another, each
// stopped by a candidate (which the caller passes over) or by a limit, many in one block. Each
// run is the reference's, copied or only counted.
TEST(PlainRun, AFinderKeepsEachBlockForTheRunsInIt) {
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) {
    text += std::string(static_cast<std::size_t>(i * 7 % 23), static_cast<char>('a' + i % 26));
    text += "\t\n\x7f\xc3\x1f"[i % 5];
  }
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = in + text.size();
  for (HighBytes high : {HighBytes::plain, HighBytes::stop}) {
    for (DeleteByte del : {DeleteByte::plain, DeleteByte::stop}) {
      for (bool copied : {true, false}) {
        SCOPED_TRACE(std::string(high == HighBytes::stop ? "utf-8" : "bytes") +
                     (del == DeleteByte::stop ? ", DEL shown" : "") + (copied ? "" : ", counted"));
        RunFinder finder(high, del);
        finder.start(in);
        std::vector<unsigned char> expected(100 + kRunWindow);
        std::vector<unsigned char> got(expected.size());
        for (const unsigned char* at = in; at < end;) {
          const auto limit = static_cast<std::size_t>(at - in) % 81;
          std::fill(got.begin(), got.end(), kUntouched);
          std::size_t want = 0;
          while (want < limit && at + want < end && !is_candidate(at[want], high, del)) {
            expected[want] = at[want];
            ++want;
          }
          const std::size_t run = copied ? finder.run<true>(at, end, limit, got.data())
                                         : finder.run<false>(at, end, limit, got.data());
          ASSERT_EQ(run, want) << "at " << at - in;
          if (copied) {
            ASSERT_EQ(std::memcmp(got.data(), expected.data(), run), 0) << "at " << at - in;
          } else {
            ASSERT_EQ(std::count(got.begin(), got.end(), kUntouched),
                      static_cast<std::ptrdiff_t>(got.size()));
          }
          at += run + 1;
        }
      }
    }
  }
}

}  // namespace
}  // namespace twoup
