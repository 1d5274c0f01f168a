/*
 * Drives InputStream over bytes in memory where only translation or push-back matters, and over
 * real files where refills, seeks and read errors do. File sizes are chosen to exceed the 64 KiB
 * buffer, so that the tests cross from one refill to the next. Besides the bytes, the tests check
 * when at_end() and failed() change, since callers tell the end from an error by them.
 */
#include "platform/input_stream.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace platform {
namespace {

std::string read_all(InputStream& in) {
  std::string text;
  // `c` is an int so that a byte FFh, which get() returns as 255, is not taken for kEnd, -1.
  for (int c; (c = in.get()) != InputStream::kEnd;) text += static_cast<char>(c);
  return text;
}

TEST(InputStream, TextModeDropsCrAndEndsAtControlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The literal is split after \x1a because the escape would otherwise swallow the hex digits c
  // and d. Lengths are given where the bytes must not depend on a terminating NUL.
  const Case cases[] = {
      {"crlf", "a\r\nb\r\n", "a\nb\n"},
      {"lone cr", "a\rb", "ab"},
      {"control z",
       std::string("ab\x1a"
                   "cd",
                   5),
       "ab"},
      {"nul and ff pass", std::string("a\0\xff\x0c", 4), std::string("a\0\xff\x0c", 4)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = InputStream::from_bytes(c.bytes, StreamMode::text);
    EXPECT_EQ(read_all(*in), c.text);
    EXPECT_TRUE(in->at_end());
  }
}

TEST(InputStream, EndIsKnownOnlyAfterAReadFindsNothing) {
  testing::TempDir dir;
  testing::write_file(dir.file("f"), "x\r\n");
  auto in = InputStream::open(dir.file("f"), StreamMode::text);
  ASSERT_TRUE(in);
  EXPECT_EQ((*in)->get(), 'x');
  EXPECT_EQ((*in)->get(), '\n');
  // The last byte has been taken, but the end is marked only once a read comes back with nothing.
  EXPECT_FALSE((*in)->at_end());
  EXPECT_EQ((*in)->get(), InputStream::kEnd);
  EXPECT_TRUE((*in)->at_end());
  EXPECT_FALSE((*in)->failed());
}

TEST(InputStream, TextReadsOnPastBuffersOfNothingButCr) {
  testing::TempDir dir;
  // Three full reads of 65536 bytes hold only CRs, and `x` comes in the fourth, after 3392 more.
  // The 7857 CRs left for the fifth are dropped whole as well, and the read after that finds the
  // end.
  testing::write_file(dir.file("f"), std::string(200000, '\r') + "x" + std::string(70000, '\r'));
  auto in = InputStream::open(dir.file("f"), StreamMode::text);
  ASSERT_TRUE(in);
  EXPECT_EQ(read_all(**in), "x");
  EXPECT_FALSE((*in)->failed());
}

TEST(InputStream, KeepsOneBytePushedBack) {
  auto in = InputStream::from_bytes("ab", StreamMode::text);
  EXPECT_EQ(in->get(), 'a');
  in->unget('a');
  EXPECT_EQ(in->get(), 'a');
  EXPECT_EQ(in->get(), 'b');
  EXPECT_EQ(in->get(), InputStream::kEnd);
  // The end was met and the buffer emptied, so this byte is kept beside the buffer; taking it back
  // must also undo at_end().
  in->unget('b');
  EXPECT_FALSE(in->at_end());
  EXPECT_EQ(in->get(), 'b');
}

TEST(InputStream, BinaryReadsAndSeeksAcrossBuffers) {
  testing::TempDir dir;
  std::string bytes;
  // As 31 is odd, every 256 bytes in a row hold each byte value once, CR and 1Ah among them, which
  // binary mode must pass on.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 31);
  testing::write_file(dir.file("f"), bytes);
  auto in = InputStream::open(dir.file("f"), StreamMode::binary);
  ASSERT_TRUE(in);
  std::vector<unsigned char> block(150000);
  // Larger than two buffers, so this read has to be put together from several refills.
  ASSERT_EQ((*in)->read(block), block.size());
  EXPECT_EQ(std::string(block.begin(), block.end()), bytes.substr(0, block.size()));
  ASSERT_TRUE((*in)->seek(199990));
  // Of the 200000 bytes 10 lie past the offset; the short read is what marks the end, and the next
  // seek has to clear it.
  EXPECT_EQ((*in)->read(block), 10u);
  EXPECT_TRUE((*in)->at_end());
  ASSERT_TRUE((*in)->seek(13));
  // Byte 13 is 403 cut to 147, negative where char is signed, while get() returns it unsigned.
  EXPECT_EQ((*in)->get(), static_cast<unsigned char>(bytes[13]));
}

TEST(InputStream, ADirectoryIsAReadError) {
  testing::TempDir dir;
  auto in = InputStream::open(dir.path().string(), StreamMode::text);
  // open(2) accepts a directory for reading; only the read fails, with EISDIR.
  ASSERT_TRUE(in);
  EXPECT_EQ((*in)->get(), InputStream::kEnd);
  EXPECT_TRUE((*in)->failed());
  EXPECT_EQ((*in)->error()->code, EISDIR);
}

// A look at the start leaves the bytes to be read, and leaves an empty or unreadable stream to
// find its end or its failure in the first read, as if nothing had looked.
TEST(InputStream, ALookAtTheStartLeavesTheStreamAsItWas) {
  testing::TempDir dir;
  testing::write_file(dir.file("text"), "ab");
  testing::write_file(dir.file("empty"), "");
  struct Case {
    std::string path;
    std::string start;
    std::string read;
    bool failed;
  };
  const Case cases[] = {
      {dir.file("text"), "ab", "ab", false},
      {dir.file("empty"), "", "", false},
      {dir.path().string(), "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto in = InputStream::open(c.path, StreamMode::binary);
    ASSERT_TRUE(in);
    std::span<const unsigned char> start = (*in)->look_at_start();
    EXPECT_EQ(std::string(start.begin(), start.end()), c.start);
    // The look itself met the end or the error in the last two cases, and must have put both marks
    // back.
    EXPECT_FALSE((*in)->at_end());
    EXPECT_FALSE((*in)->failed());
    // For the empty file and the directory this repeats the first read, which now has to leave its
    // marks.
    EXPECT_EQ(read_all(**in), c.read);
    EXPECT_TRUE((*in)->at_end());
    EXPECT_EQ((*in)->failed(), c.failed);
  }
}

TEST(InputStream, AMissingFileFailsTheOpen) {
  auto in = InputStream::open("/nonexistent/file", StreamMode::binary);
  ASSERT_FALSE(in);
  // The message holds the path and the system's text, without the name of the call that failed.
  EXPECT_EQ(in.error().message(), "/nonexistent/file: No such file or directory");
}

}  // namespace
}  // namespace platform
