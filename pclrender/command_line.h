#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pclrender/interpreter.h"
#include "platform/result.h"

namespace pclrender {

// Which sheets to draw: "1-3,7,10-" (an open end runs to the last sheet).
class PageRange {
 public:
  static constexpr std::size_t kMaxPieces = 256;
  bool parse(const std::string& text);
  bool contains(int sheet) const;

 private:
  std::vector<std::pair<int, int>> pieces_;  // empty: every sheet
};

enum class OutputKind { pdf, png };

struct RenderOptions {
  std::string job;         // empty: standard input
  std::string input_name;  // how messages name the job read from standard input
  std::string output;      // a PDF file, a PNG pattern with one %d, or "-" for standard output
  OutputKind kind = OutputKind::pdf;
  double dpi = 100;
  Paper paper = Paper::letter;
  PageRange pages;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// pclrender [JOB] [-o OUT] [-r DPI] [--paper letter|a4|legal] [--pages RANGE] [-v];
// pclrender --help; pclrender --version. What was wrong is the error's reason().
platform::Result<RenderOptions> parse_command_line(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace pclrender
