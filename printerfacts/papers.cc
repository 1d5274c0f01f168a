#include "printerfacts/papers.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace printerfacts {
namespace {

// As the printer's logical page tables give them at 300 dpi. A4's length is its 297 mm to the
// nearest dot, on which the drawn sheets rest; the printer's table cuts it to 3507.
constexpr PaperFacts kPapers[] = {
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
};

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

template <typename Matches>
std::optional<Paper> find_paper(Matches matches) {
  auto found = std::find_if(std::begin(kPapers), std::end(kPapers), matches);
  if (found == std::end(kPapers)) return std::nullopt;
  return found->paper;
}

}  // namespace

std::span<const PaperFacts> papers() { return kPapers; }

const PaperFacts& facts_of(Paper paper) { return kPapers[static_cast<std::size_t>(paper)]; }

std::optional<Paper> paper_named(std::string_view name) {
  const std::string wanted = lower(name);
  return find_paper([&](const PaperFacts& p) {
    return p.offered && (wanted == lower(p.name) || wanted == p.pwg);
  });
}

std::optional<Paper> paper_of_word(std::string_view word) {
  return find_paper([&](const PaperFacts& p) { return p.offered && word == p.word; });
}

std::optional<Paper> paper_of_size_command(int value) {
  return find_paper([&](const PaperFacts& p) { return value == p.size_command; });
}

int sheet_width(Paper paper, Orientation orientation) {
  const PaperFacts& facts = facts_of(paper);
  return orientation == Orientation::portrait ? facts.width : facts.length;
}

int sheet_length(Paper paper, Orientation orientation) {
  const PaperFacts& facts = facts_of(paper);
  return orientation == Orientation::portrait ? facts.length : facts.width;
}

const LogicalPage& logical_page(Paper paper, Orientation orientation) {
  const PaperFacts& facts = facts_of(paper);
  return orientation == Orientation::portrait ? facts.portrait : facts.landscape;
}

Area printable_area(Paper paper, Orientation orientation) {
  return {kUnprintableEdge, kUnprintableEdge,
          sheet_width(paper, orientation) - 2 * kUnprintableEdge,
          sheet_length(paper, orientation) - 2 * kUnprintableEdge};
}

}  // namespace printerfacts
