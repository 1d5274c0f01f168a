#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/input_stream.h"
#include "twoup/listing_options.h"

namespace twoup {

// DOS text ends at its first 1Ah byte: what follows is no part of it.
inline constexpr unsigned char kTextEnd = 0x1A;
// A mark of the encoding at the start of a UTF-8 file, not text.
inline constexpr char32_t kByteOrderMark = 0xFEFF;

// The printer symbol sets that a listing can print its characters in: those a file is printed
// in, Roman-8, the printer's default, in which a file sent as its bytes prints, and Unicode, in
// which text goes as UTF-8.
enum class SymbolSet { pc8, windows_1252, iso_8859_1, roman_8, unicode };

// The byte that prints `c` in `set`: ASCII as it is, other characters where the set holds them,
// anything else as "?". PC-8 also prints a few common characters that it lacks as look-alikes
// (curly quotes, dashes, the bullet) and its no-break space as a blank. Never a control byte
// (below 20h, 7Fh) and never PC-8's FFh, which a printer may take as an end.
unsigned char symbol_set_byte(SymbolSet set, char32_t c);
// The same for every character from 80h to 7FFh (those of two bytes in UTF-8), as a table
// indexed by the character, for a hot loop.
const unsigned char* symbol_set_bytes(SymbolSet set);

// The PCL command that selects `set` for the primary font, for Unicode with UTF-8 text parsing;
// at most kSelectCommandRoom bytes.
std::string_view select_command(SymbolSet set);
inline constexpr std::size_t kSelectCommandRoom = 16;
// Sent after a file in Unicode, before the font is restored: text one byte a character again.
inline constexpr std::string_view kOneByteText = "\x1b&t0P";

// Chooses the symbol set for the characters of a text: the first of PC-8, Windows 1252 and
// ISO 8859-1 that holds every one of them, or else the one that lacks the fewest.
class SymbolSetChoice {
 public:
  // A character of the text beyond ASCII, found `times` times.
  void add(char32_t c, std::uint64_t times = 1);
  SymbolSet choice() const;

 private:
  std::array<std::uint64_t, 3> missing_{};  // characters each set lacks, in the order above
};

bool beyond_ascii(std::string_view text);
bool is_utf8(std::string_view text);

// The place where a file's encoding is decided: `offset` bytes into `input`. The decision reads
// its text from there to its end and seeks back there; an input that cannot give those bytes
// again once read to its end (a stream over bytes in memory) leaves what it had there in
// `held`, which is left as it was otherwise.
struct LookAhead {
  platform::InputStream& input;
  std::uint64_t offset;
  std::vector<unsigned char>& held;
};

// What a listing sends for a file's text: how its bytes beyond ASCII are read (as they are, as
// UTF-8 or as Latin-1) and the symbol set selected for the file, in which its characters and
// its name in the headers print.
//
// With --encoding=auto a file that is valid UTF-8 and holds characters beyond ASCII is printed a
// character a column in the set that SymbolSetChoice gives for its characters and its name; so
// is a file of ASCII alone whose name is UTF-8 beyond ASCII, so that the headers show the name;
// any other file goes out as its bytes. Until the first byte beyond ASCII of the name or the text
// nothing needs deciding. With utf-8 or latin-1 the file is read so, in the set for its
// characters; with pc-8 its bytes go out as they are, PC-8 selected; with unicode the file is
// read as UTF-8 and each character goes out as its UTF-8 (invalid bytes as "?"), Unicode and
// UTF-8 text parsing selected. ASCII alone, the same in every set, selects none but in unicode.
class FileEncoding {
 public:
  // Bytes as they are, nothing selected.
  FileEncoding() = default;

  // For a file named `name` under `option`, whose text begins at `place`: decided, or undecided
  // where the option is auto and the name is ASCII.
  static FileEncoding for_file(InputEncoding option, const LookAhead& place, std::string_view name);
  // For an undecided file whose first byte beyond ASCII is at `place`.
  static FileEncoding at_first_byte_beyond_ascii(const LookAhead& place);

  bool undecided() const { return reading_ == Reading::undecided; }
  // Whether bytes beyond ASCII go out as they are.
  bool plain_bytes() const { return reading_ == Reading::bytes; }
  bool reads_utf8() const { return reading_ == Reading::utf8; }
  bool reads_latin1() const { return reading_ == Reading::latin1; }
  // Whether characters go out as UTF-8, Unicode selected.
  bool sends_utf8() const { return selected_ == SymbolSet::unicode; }
  // The set selected for the file; none for the printer's default.
  const std::optional<SymbolSet>& selected() const { return selected_; }

  // The byte that prints a character of UTF-8 text (kNotUtf8 for bytes that are none).
  unsigned char utf8_byte(char32_t c) const;
  // The byte that prints a byte beyond ASCII of Latin-1 text; its control codes (80h to 9Fh)
  // print nothing of their own.
  unsigned char latin1_byte(unsigned char c) const;

 private:
  enum class Reading { undecided, bytes, utf8, latin1 };
  FileEncoding(Reading reading, std::optional<SymbolSet> selected)
      : reading_(reading), selected_(selected) {}

  Reading reading_ = Reading::bytes;
  std::optional<SymbolSet> selected_;
};

}  // namespace twoup
