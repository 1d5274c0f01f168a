#pragma once

#include <string>

namespace pclrender {

// Each PNG sheet carries a private chunk naming the pattern it was drawn under and its number,
// so that a later job under that pattern removes a file only while it is still that sheet. The
// chunk is marked unsafe to copy: a program that edits the picture drops it, and the edited
// sheet stays.
constexpr char kSheetChunk[] = "lkSH";

// The chunk's data for sheet `number` of `pattern`.
std::string sheet_mark(const std::string& pattern, int number);

// Whether the file open on `fd` is a PNG whose chunks before its image data carry `mark`.
bool carries_sheet_mark(int fd, const std::string& mark);

// Removes `path` if it is a regular file, not a link, that carries `mark`, and the name still
// leads to the file read; true when it went.
bool remove_marked_sheet(const std::string& path, const std::string& mark);

}  // namespace pclrender
