/*
 * Checks the line-feed translation on whole texts and on texts cut into pieces; one translator
 * takes all the pieces of a text in order, so its memory of the last byte carries over.
 */
#include "cups/line_ends.h"

#include <gtest/gtest.h>

#include <string>

namespace cups {
namespace {

std::string translated(std::initializer_list<std::string_view> pieces) {
  LoneLineFeeds line_ends;
  std::vector<std::uint8_t> out;
  for (std::string_view piece : pieces) {
    line_ends.translate(
        std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()), out);
  }
  return std::string(out.begin(), out.end());
}

TEST(LoneLineFeeds, OnlyALineFeedWithoutACarriageReturnGetsOne) {
  EXPECT_EQ(translated({"a\nb\n"}), "a\r\nb\r\n");
  EXPECT_EQ(translated({"a\r\nb\n\n"}), "a\r\nb\r\n\r\n");
  EXPECT_EQ(translated({"\n"}), "\r\n");
  EXPECT_EQ(translated({"a\rb\r"}), "a\rb\r");
  EXPECT_EQ(translated({"\r\r\n"}), "\r\r\n");
}

TEST(LoneLineFeeds, ACarriageReturnAtTheEndOfOnePieceCountsForTheNext) {
  EXPECT_EQ(translated({"a\r", "\nb"}), "a\r\nb");
  EXPECT_EQ(translated({"a", "\n"}), "a\r\n");
  // The empty piece has no byte to change that memory, so the carriage return still counts.
  EXPECT_EQ(translated({"a\r", "", "\n"}), "a\r\n");
}

}  // namespace
}  // namespace cups
