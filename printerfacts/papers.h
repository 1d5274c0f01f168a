#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace printerfacts {

// The papers of the printer, in the order in which the programs name them.
enum class Paper { letter, a4, legal, executive, a5, b5, com10, monarch, dl, c5 };

enum class Orientation { portrait, landscape };

// The printer's grid: figures in dots are at 300 per inch.
inline constexpr int kDotsPerInch = 300;
// The printer puts no dot nearer than this to any edge of the sheet.
inline constexpr int kUnprintableEdge = 50;

// The logical page across the sheet in one orientation: how far its left edge stands in from
// the sheet's, and its width. It is as long as the sheet.
struct LogicalPage {
  int offset;
  int width;
};

// A part of the sheet in dots, from its top left corner as the orientation turns it.
struct Area {
  int left;
  int top;
  int width;
  int height;
};

struct PaperFacts {
  Paper paper;
  std::string_view name;  // as a PPD's PageSize names it: "Letter"
  std::string_view pwg;   // the PWG media name: "na_letter_8.5x11in"
  std::string_view word;  // as the programs' --paper takes it: "letter"
  int size_command;       // the value of the page size command, ESC &l#A
  // The sheet in portrait.
  int width;
  int length;
  LogicalPage portrait;
  LogicalPage landscape;
  // Whether a user can ask for it (a queue's PageSize, --paper); otherwise only a job's own page
  // size command selects it.
  bool offered;
};

// As the printer's logical page tables give them at 300 dpi, in the order of Paper. A4's
// length is its 297 mm to the nearest dot, on which the drawn sheets rest; the printer's table
// cuts it to 3507.
inline constexpr PaperFacts kPapers[] = {
    {Paper::letter,
     "Letter",
     "na_letter_8.5x11in",
     "letter",
     2,
     2550,
     3300,
     {75, 2400},
     {60, 3180},
     true},
    {Paper::a4, "A4", "iso_a4_210x297mm", "a4", 26, 2480, 3508, {71, 2338}, {59, 3389}, true},
    {Paper::legal,
     "Legal",
     "na_legal_8.5x14in",
     "legal",
     3,
     2550,
     4200,
     {75, 2400},
     {60, 4080},
     true},
    {Paper::executive,
     "Executive",
     "na_executive_7.25x10.5in",
     "executive",
     1,
     2175,
     3150,
     {75, 2025},
     {60, 3030},
     false},
    {Paper::a5, "A5", "iso_a5_148x210mm", "a5", 25, 1748, 2480, {71, 1606}, {59, 2362}, false},
    {Paper::b5,
     "EnvISOB5",
     "iso_b5_176x250mm",
     "b5",
     100,
     2078,
     2952,
     {71, 1936},
     {59, 2834},
     false},
    {Paper::com10,
     "Env10",
     "na_number-10_4.125x9.5in",
     "com10",
     81,
     1237,
     2850,
     {75, 1087},
     {60, 2730},
     false},
    {Paper::monarch,
     "EnvMonarch",
     "na_monarch_3.875x7.5in",
     "monarch",
     80,
     1162,
     2250,
     {75, 1012},
     {60, 2130},
     false},
    {Paper::dl, "EnvDL", "iso_dl_110x220mm", "dl", 90, 1299, 2598, {71, 1157}, {59, 2480}, false},
    {Paper::c5, "EnvC5", "iso_c5_162x229mm", "c5", 91, 1913, 2704, {71, 1771}, {59, 2586}, false},
};

inline constexpr std::span<const PaperFacts> papers() { return kPapers; }
inline constexpr const PaperFacts& facts_of(Paper paper) {
  return kPapers[static_cast<std::size_t>(paper)];
}

// The paper offered under a PageSize or PWG media name, in any case.
std::optional<Paper> paper_named(std::string_view name);
// The paper offered under a word of --paper, as it is spelled there.
std::optional<Paper> paper_of_word(std::string_view word);
// The paper that a page size command selects.
std::optional<Paper> paper_of_size_command(int value);

// The sheet's width and length as the orientation turns it.
int sheet_width(Paper paper, Orientation orientation);
int sheet_length(Paper paper, Orientation orientation);
const LogicalPage& logical_page(Paper paper, Orientation orientation);
// The part of the sheet where the printer can put a dot.
Area printable_area(Paper paper, Orientation orientation);

}  // namespace printerfacts
