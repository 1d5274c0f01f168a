#pragma once

// A job run through the parser and the interpreter for a test: the sheets it made and what it
// passed over.

#include <map>
#include <span>
#include <string>
#include <vector>

#include "pclrender/interpreter.h"
#include "pclrender/page.h"
#include "pclrender/pcl_parser.h"

namespace pclrender::testing {

class KeptSheets : public PageSink {
 public:
  std::vector<Page> pages;
  bool emit(const Page& page) override {
    pages.push_back(page);
    return true;
  }
};

struct Outcome {
  std::vector<Page> pages;
  std::map<std::string, long> skipped;
  // The first sheet's vector graphics; none without a sheet.
  const std::vector<PathMark>& paths() const {
    static const std::vector<PathMark> none;
    return pages.empty() ? none : pages[0].paths;
  }
};

// `job` on letter paper.
inline Outcome interpret(const std::string& job) {
  KeptSheets sheets;
  Interpreter interpreter(sheets, Paper::letter);
  PclParser parser(interpreter);
  parser.feed(std::span(reinterpret_cast<const unsigned char*>(job.data()), job.size()));
  parser.finish();
  interpreter.end_job();
  return {sheets.pages, interpreter.skipped_counts()};
}

}  // namespace pclrender::testing
