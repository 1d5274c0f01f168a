/*
 * Rewinds the job's descriptor, has pclrender draw it into the PDF's, and turns the result into
 * drawn or a reason.
 */
#include "pclprinter/job_drawing.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pclrender/render_job.h"

namespace pclprinter {

JobDrawing draw_pdf(int job_fd, int pdf_fd, const std::string& label) {
  JobDrawing drawing;
  // The job may just have been written through this same descriptor, leaving its offset at the
  // end.
  if (::lseek(job_fd, 0, SEEK_SET) != 0) {
    drawing.error = label + ": " + std::strerror(errno);
    return drawing;
  }
  pclrender::RenderOptions options;
  options.output = "-";
  options.input_name = label;
  pclrender::RenderResult result = pclrender::render_job(options, job_fd, pdf_fd);
  drawing.sheets = result.sheets;
  if (result.status != pclrender::kExitSuccess) {
    drawing.error = result.error;
  } else if (result.drawn == 0) {
    // A render that succeeds without drawing anything still counts as not drawn.
    drawing.error = "the job printed no sheet";
  } else {
    drawing.drawn = true;
  }
  return drawing;
}

}  // namespace pclprinter
