/*
 * Looks up the printer's symbol sets by number and maps bytes to Unicode through them. A SymbolSet
 * value is the set's number itself, so the functions cast it and search one shared list, which is
 * built on first use and then kept.
 */
#include "pclrender/symbol_set.h"

#include <algorithm>
#include <vector>

#include "printerfacts/symbol_sets.h"

namespace pclrender {
namespace {

struct Numbered {
  int number;
  const printerfacts::SymbolSet* set;
};

// The printer's symbol sets by their numbers, Roman-8 first.
const std::vector<Numbered>& numbered_sets() {
  // Holds pointers into the table that symbol_sets() returns, so that table has to outlive this
  // list.
  static const std::vector<Numbered> sets = [] {
    std::vector<Numbered> numbered;
    for (const printerfacts::SymbolSet& set : printerfacts::symbol_sets()) {
      numbered.push_back({printerfacts::symbol_set_number(set.id), &set});
    }
    return numbered;
  }();
  return sets;
}

const printerfacts::SymbolSet* find(int number) {
  const std::vector<Numbered>& sets = numbered_sets();
  auto found = std::find_if(sets.begin(), sets.end(),
                            [&](const Numbered& set) { return set.number == number; });
  return found == sets.end() ? nullptr : found->set;
}

}  // namespace

SymbolSet symbol_set_from_id(int id) {
  // The enum's underlying type is int, so the number of a set without a named enumerator is a
  // valid value too.
  return find(id) ? static_cast<SymbolSet>(id) : SymbolSet::roman_8;
}

bool typeface_carries(SymbolSet set, int typeface) {
  const printerfacts::SymbolSet* found = find(static_cast<int>(set));
  return found && printerfacts::carries(*found, typeface);
}

char32_t symbol_to_unicode(SymbolSet set, std::uint8_t byte) {
  const printerfacts::SymbolSet* found = find(static_cast<int>(set));
  // Relies on the list being non-empty with Roman-8 in front.
  if (!found) found = numbered_sets().front().set;
  return found->characters[byte];
}

char32_t character_of(SymbolSet set, std::uint32_t code) {
  // The value alone decides: C5h in Roman-8 becomes U+00E9, while 20ACh passes through unchanged.
  if (code <= 0xFF) return symbol_to_unicode(set, static_cast<std::uint8_t>(code));
  return static_cast<char32_t>(code);
}

}  // namespace pclrender
