/*
 * Runs PictureReader over picture files built in memory and checks the layout, the rows, the last
 * row status, the byte position and the title. Each file is first written to a temporary directory
 * and opened from there, so the headers are passed by seeking, not by reading forward. The row
 * tests go through decode(), while the layout and title tests drive a reader directly. Rows need a
 * successful skip_header first, whereas a title can be read even when the layout was not
 * recognised.
 */
#include "picprint/picture_reader.h"

#include <gtest/gtest.h>

#include "picprint/test_pictures.h"
#include "testsupport/test_support.h"

namespace picprint {
namespace {

using namespace picprint::testing;

// The bytes as a file on disk, opened the way the program opens a picture.
class FileInput {
 public:
  explicit FileInput(const std::string& bytes) {
    platform::testing::write_file(dir_.path() / "picture", bytes);
    auto opened = platform::InputStream::open(dir_.file("picture"), platform::StreamMode::binary);
    EXPECT_TRUE(opened.ok());
    if (opened) input_ = std::move(*opened);
  }
  platform::InputStream& operator*() { return *input_; }

 private:
  // Declared before input_, so that the stream is destroyed before the directory that holds its
  // file.
  platform::testing::TempDir dir_;
  std::unique_ptr<platform::InputStream> input_;
};

// Callers write **input to get from the pointer through FileInput to the InputStream.
// PictureReader keeps only a reference to that stream, so the result must outlive the reader.
std::unique_ptr<FileInput> stream(const std::string& bytes) {
  return std::make_unique<FileInput>(bytes);
}

TEST(PictureReader, RecognisesLayouts) {
  struct Case {
    const char* name;
    std::string file;
    HeaderStatus status;
    std::int32_t skip;
  };
  std::string other_type = transfer_header("x", "TEXT") + picture_header(3);
  // No version matches 0x55 bytes, so the three letters PNT decide alone; the fourth letter is not
  // compared.
  std::string pnt_any_version = transfer_header("x", "PNTQ") + std::string(512, '\x55');
  std::string lower_case = transfer_header("x", "pntg") + std::string(512, '\x55');
  // Satisfies both tests, with version 2 at place 0 and PNT at place 65. The type test runs first,
  // so 640 bytes are skipped and not 512.
  std::string type_and_bare = picture_header(2);
  std::copy_n("PNTG", 4, type_and_bare.begin() + 65);
  const Case cases[] = {
      {"bare, version 2", bare_picture(""), HeaderStatus::recognised, 512},
      {"bare, version 3", bare_picture("", 3), HeaderStatus::recognised, 512},
      {"bare, version 0", bare_picture("", 0), HeaderStatus::unknown_layout, 0},
      {"bare, version 1", bare_picture("", 1), HeaderStatus::unknown_layout, 0},
      {"transfer header of type PNT?", pnt_any_version, HeaderStatus::recognised, 640},
      {"transfer header of another type", other_type, HeaderStatus::recognised, 640},
      {"type letters are case-sensitive", lower_case, HeaderStatus::unknown_layout, 0},
      {"type test comes before the bare test", type_and_bare, HeaderStatus::recognised, 640},
      // Bytes beyond the end of a short file count as zero.
      {"empty file", "", HeaderStatus::unknown_layout, 0},
      {"three zero bytes", std::string(3, '\0'), HeaderStatus::unknown_layout, 0},
      {"bare version alone", std::string("\0\0\0\2", 4), HeaderStatus::recognised, 512},
      {"type field, file ends there", std::string(65, '\0') + "PNT", HeaderStatus::recognised, 640},
      {"version after a header cut short", std::string(131, '\0'), HeaderStatus::unknown_layout, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = stream(c.file);
    PictureReader reader(**input);
    HeaderResult result = reader.skip_header();
    EXPECT_EQ(result.status, c.status);
    if (c.status == HeaderStatus::recognised) {
      EXPECT_EQ(result.skip_count, c.skip);
      // Holds for files shorter than their headers too: the 4-byte file with a bare version still
      // ends at 512, because seeking past the end succeeds.
      EXPECT_EQ(reader.position(), static_cast<std::uint64_t>(c.skip));
    }
  }
}

struct Decoded {
  std::vector<std::string> rows;  // the complete rows
  // Status of the last read_row call; after decode() it is complete only when 720 rows were read.
  RowStatus last = RowStatus::complete;
  std::uint64_t position = 0;
};

// Decodes like the job does: at most 720 rows, stopping at the first incomplete one.
Decoded decode(const std::string& file) {
  auto input = stream(file);
  PictureReader reader(**input);
  EXPECT_EQ(reader.skip_header().status, HeaderStatus::recognised);
  Decoded decoded;
  PictureRow row;
  for (int i = 0; i < kPictureRows; ++i) {
    decoded.last = reader.read_row(row);
    if (decoded.last != RowStatus::complete) break;
    decoded.rows.push_back(string_of(row));
  }
  decoded.position = reader.position();
  return decoded;
}

std::string repeated(std::size_t count, unsigned char value) {
  return std::string(count, static_cast<char>(value));
}

TEST(PictureReader, DecodesScanLines) {
  std::string literal_72 = "\x47" + repeated(72, 0x3C);
  // The string is split after the code because the letters A to F would otherwise be read as part
  // of the hex escape.
  std::string ten_literal =
      "\x09"
      "ABCDEFGHIJ";
  struct Case {
    const char* name;
    std::string packed;
    std::vector<std::string> rows;
    RowStatus last;
  };
  // A code c from 128 up asks for 257 - c copies, cut to what the row still holds: 0xFF gives 2,
  // 0xBB 70, 0xB9 72, 0x81 128 and 0x80 129. A lower code asks for c + 1 literal bytes, so 0x47
  // gives 72. Cases made of whole rows still end in input_ended, since decode() asks for one row
  // more.
  const Case cases[] = {
      {"one literal run", literal_72, {repeated(72, 0x3C)}, RowStatus::input_ended},
      {"code 0 is one literal byte, 0xFF two copies",
       std::string("\x00\x11", 2) + "\xFF\x22" + "\xBB\x33",  // 1 + 2 + 69
       {"\x11\x22\x22" + repeated(69, 0x33)},
       RowStatus::input_ended},
      {"code 128 repeats 129 times, cut at the row's end",
       "\x80\xAA" + literal_72,
       {repeated(72, 0xAA), repeated(72, 0x3C)},
       RowStatus::input_ended},
      {"code 128 fills the rest of a started row",
       ten_literal + "\x80\xAA",
       {"ABCDEFGHIJ" + repeated(62, 0xAA)},
       RowStatus::input_ended},
      {"repeat copies past the row's end are dropped",
       ten_literal + "\x81\x01" + "\xB9\x02",  // 130 copies asked, 62 fit
       {"ABCDEFGHIJ" + repeated(62, 0x01), repeated(72, 0x02)},
       RowStatus::input_ended},
      {"literal run past the row's end: its rest is read as codes",
       // 75 literal bytes asked at fill 0: 72 fill the row, the last 3 are codes of the next.
       "\x4A" + repeated(72, 0x3C) +
           "\xB9\x55"
           "\xB9"
           "\x0F",
       {repeated(72, 0x3C), repeated(72, 0x55), repeated(72, 0x0F)},
       RowStatus::input_ended},
      {"literal run cut short", "\x47" + repeated(40, 0x3C), {}, RowStatus::input_ended},
      {"no scan line at all", "", {}, RowStatus::input_ended},
      {"repeat code as the last byte",
       literal_72 + "\xF0",
       {repeated(72, 0x3C)},
       RowStatus::broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded = decode(bare_picture(c.packed));
    EXPECT_EQ(decoded.rows, c.rows);
    EXPECT_EQ(decoded.last, c.last);
  }
}

TEST(PictureReader, CompletePictureStopsAfter720RowsAndReportsItsPlace) {
  std::string packed = pack_rows(pattern_rows(kPictureRows));
  // Bytes after the last scan line are never decoded: a repeat code there would break it.
  Decoded decoded = decode(transferred_picture(packed + "\xF0", "Sample"));
  ASSERT_EQ(decoded.rows.size(), 720u);
  EXPECT_EQ(decoded.last, RowStatus::complete);
  EXPECT_EQ(decoded.rows[719], string_of(pattern_row(719)));
  // The extra byte is not counted, which shows that nothing after row 719 was read.
  EXPECT_EQ(decoded.position, 640 + packed.size());
}

TEST(PictureReader, PictureCutShortGivesItsCompleteRows) {
  std::string packed = pack_rows(pattern_rows(300));
  // The five bytes must not end on a lone repeat code: the last status would then be broken
  // instead of input_ended.
  Decoded decoded = decode(bare_picture(packed + pack_row(pattern_row(300)).substr(0, 5)));
  ASSERT_EQ(decoded.rows.size(), 300u);
  EXPECT_EQ(decoded.last, RowStatus::input_ended);
  EXPECT_EQ(decoded.rows[299], string_of(pattern_row(299)));
  // Bytes of the unfinished row count towards the position, though the row itself is dropped.
  EXPECT_EQ(decoded.position, 512 + packed.size() + 5);
}

TEST(PictureReader, ReadsTitle) {
  std::string cut = transfer_header("Painting").substr(0, 6);  // length 8, four letters left
  std::string long_length = transfer_header(std::string(63, 'N'));
  // The length is capped at 72, so the text may cover places 2 to 73: 63 letters N, the eight
  // letters at places 65 to 72, then a zero byte at 73, which ends the text at 71 characters.
  long_length[1] = static_cast<char>(200);
  std::string zero_inside = transfer_header(std::string("Ab\0cd", 5));
  struct Case {
    const char* name;
    std::string file;
    std::size_t length;
    std::string text;
  };
  const Case cases[] = {
      {"six-letter name", transferred_picture("", "Pastel"), 6, "Pastel"},
      {"bare picture", bare_picture(""), 0, ""},
      {"length over 72 is capped", long_length + picture_header(), 72,
       std::string(63, 'N') + "PNTGMPNT"},
      {"cut at the first zero byte", zero_inside + picture_header(), 5, "Ab"},
      {"title cut short by the file's end", cut, 8, "Pain"},
      {"file of one byte", std::string(1, '\0'), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = stream(c.file);
    PictureReader reader(**input);
    // The status does not matter here: the cut file and the one-byte file have no known layout,
    // and read_title needs only the bytes that recognise() kept.
    static_cast<void>(reader.skip_header());
    PictureTitle title = reader.read_title();
    EXPECT_EQ(title.length, c.length);
    EXPECT_EQ(title.text, c.text);
  }
}

}  // namespace
}  // namespace picprint
