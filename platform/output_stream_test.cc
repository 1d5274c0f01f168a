/*
 * Checks the stream's output byte for byte, through memory, files and a printer whose LPT1
 * variable names a path. The cases cover line end translation, the order of bytes across buffered
 * and direct writes, and when a failure becomes visible. Buffered bytes must be flushed or the
 * stream closed before the result is read.
 */
#include "platform/output_stream.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace platform {
namespace {

TEST(OutputStream, TextModeWritesLineEndsAsCrLf) {
  MemoryOutput text(StreamMode::text);
  text.write("a\nb\r\n\x0c");
  text.put('\n');
  text.flush();
  // The CR already in the text isn't merged with the one added for its LF, hence \r\r\n.
  EXPECT_EQ(text.text(), "a\r\nb\r\r\n\x0c\r\n");

  MemoryOutput binary(StreamMode::binary);
  binary.write("a\nb");
  binary.flush();
  EXPECT_EQ(binary.text(), "a\nb");

  // Writers into reserved room put the line end themselves.
  for (MemoryOutput* out : {&text, &binary}) {
    unsigned char* room = out->reserve(4);
    room[0] = 'x';
    // The distance from the start is the count to commit: 3 bytes in text mode (x, CR, LF), 2 in
    // binary.
    out->commit(static_cast<std::size_t>(out->put_line_end(room + 1) - room));
    out->flush();
  }
  EXPECT_EQ(text.text(), "a\r\nb\r\r\n\x0c\r\nx\r\n");
  EXPECT_EQ(binary.text(), "a\nbx\n");
}

TEST(OutputStream, KeepsOrderAcrossBufferAndLargeWrites) {
  MemoryOutput out(StreamMode::binary);
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    // The sizes fall on both sides of the 65536-byte buffer: i = 8 gives 63352 bytes, which are
    // buffered, i = 9 gives 71271, which go straight to the sink. The '|' still waiting in the
    // buffer must come out before them.
    std::string piece(static_cast<std::size_t>(i) * 7919 % 200000, static_cast<char>('a' + i % 26));
    out.write(piece);
    out.put('|');
    expected += piece + "|";
  }
  ASSERT_TRUE(out.close());
  EXPECT_EQ(out.text(), expected);
}

TEST(OutputStream, AnOrdinaryNameIsCreatedOrEmptied) {
  testing::TempDir dir;
  // Longer than the new contents, so that a file not emptied would show its old tail.
  testing::write_file(dir.file("old"), "previous contents");
  Result<std::unique_ptr<OutputStream>> out = open_output(dir.file("old"), StreamMode::binary);
  ASSERT_TRUE(out);
  EXPECT_TRUE((*out)->descriptor().has_value());
  (*out)->write("new");
  ASSERT_TRUE((*out)->close());
  EXPECT_EQ(testing::read_file(dir.file("old")), "new");
}

TEST(OutputStream, AnUnclosedStreamStillDeliversItsBytes) {
  testing::TempDir dir;
  testing::ScopedEnv lpt1("LPT1", dir.file("printer"));
  {
    // The inner block destroys the stream without a close() before the file is read.
    Result<std::unique_ptr<OutputStream>> out = open_output("LPT1", StreamMode::text);
    ASSERT_TRUE(out);
    (*out)->write("kept\n");
  }
  EXPECT_EQ(testing::read_file(dir.file("printer")), "kept\r\n");
}

// A printer's buffers are sent from a thread of the stream's own.
TEST(OutputStream, APrinterGetsEveryByteInOrderAndAFlushWaitsForThem) {
  testing::TempDir dir;
  testing::ScopedEnv lpt1("LPT1", dir.file("printer"));
  Result<std::unique_ptr<OutputStream>> out = open_output("LPT1", StreamMode::binary);
  ASSERT_TRUE(out);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    // Short writes, and writes of more than a buffer, which go out unbuffered.
    std::string piece(static_cast<std::size_t>(i) * 7919 % 150000, static_cast<char>('a' + i % 26));
    (*out)->write(piece);
    expected += piece;
    // After writes 9, 19, 29 and 39 the file is compared while the stream is still open, which
    // fails if flush() returns before the sender is done.
    if (i % 10 == 9) {
      (*out)->flush();
      ASSERT_EQ(testing::read_file(dir.file("printer")), expected) << "after write " << i;
    }
  }
  (*out)->write("end");
  ASSERT_TRUE((*out)->close());
  EXPECT_EQ(testing::read_file(dir.file("printer")), expected + "end");
}

TEST(OutputStream, APrinterThatFailsShowsItAfterAFlushAndAtTheClose) {
  // Each write to /dev/full fails with ENOSPC.
  testing::ScopedEnv lpt1("LPT1", "/dev/full");
  Result<std::unique_ptr<OutputStream>> out = open_output("LPT1", StreamMode::text);
  ASSERT_TRUE(out);
  (*out)->write("one line\n");
  (*out)->flush();
  EXPECT_TRUE((*out)->failed());
  // About 250000 bytes, enough to fill the buffer several times after the failure; they are
  // dropped and must leave the first error in place.
  for (int i = 0; i < 5; ++i) (*out)->write(std::string(50000, 'x') + "\n");
  Result<void> closed = (*out)->close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, ENOSPC);
}

TEST(OutputStream, AFailedWriteIsKeptUntilTheClose) {
  Result<std::unique_ptr<OutputStream>> out = open_output("/dev/full", StreamMode::binary);
  ASSERT_TRUE(out);
  (*out)->write(std::string(100000, 'x'));
  // No flush is needed: 100000 binary bytes exceed the buffer and are written at once, on this
  // thread.
  EXPECT_TRUE((*out)->failed());
  (*out)->write("more");
  Result<void> closed = (*out)->close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, ENOSPC);
  EXPECT_EQ(closed.error().target, "/dev/full");
}

TEST(OutputStream, AnUnwritableFileFailsTheOpen) {
  testing::TempDir dir;
  Result<std::unique_ptr<OutputStream>> out =
      open_output(dir.file("missing/dir/file"), StreamMode::binary);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().code, ENOENT);
}

}  // namespace
}  // namespace platform
