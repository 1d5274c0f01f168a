#pragma once

#include <string>

namespace pclprinter {

struct JobDrawing {
  bool drawn = false;  // a PDF of at least one sheet was written
  int sheets = 0;
  std::string error;  // why not, when not drawn
};

// Draws the job's bytes, read from `job_fd` at its start, as pclrender draws them into a PDF
// on `pdf_fd`; `label` names the job in the reasons.
JobDrawing draw_pdf(int job_fd, int pdf_fd, const std::string& label);

}  // namespace pclprinter
