/*
 * Answers questions about papers from the kPapers table. The lookups by name, word or command
 * share one linear search and give nullopt when no row matches; the geometry functions index the
 * table by Paper instead, and swap or choose figures by orientation.
 */
#include "printerfacts/papers.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace printerfacts {
namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  // tolower is undefined for negative values other than EOF, which a plain char past ASCII may
  // hold.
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

std::optional<Paper> paper_named(std::string_view name) {
  const std::string wanted = lower(name);
  return find_paper([&](const PaperFacts& p) {
    // The table's PWG names are already in lower case, so only the PageSize name is lowered.
    return p.offered && (wanted == lower(p.name) || wanted == p.pwg);
  });
}

std::optional<Paper> paper_of_word(std::string_view word) {
  return find_paper([&](const PaperFacts& p) { return p.offered && word == p.word; });
}

// offered is not asked for here: 1 finds Executive, which paper_named() refuses.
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

// The reference points into the constant table, so it stays valid for the whole run.
const LogicalPage& logical_page(Paper paper, Orientation orientation) {
  const PaperFacts& facts = facts_of(paper);
  return orientation == Orientation::portrait ? facts.portrait : facts.landscape;
}

// The edge comes off both sides: Letter in portrait leaves 2450 by 3200 dots at 50, 50.
Area printable_area(Paper paper, Orientation orientation) {
  return {kUnprintableEdge, kUnprintableEdge,
          sheet_width(paper, orientation) - 2 * kUnprintableEdge,
          sheet_length(paper, orientation) - 2 * kUnprintableEdge};
}

}  // namespace printerfacts
