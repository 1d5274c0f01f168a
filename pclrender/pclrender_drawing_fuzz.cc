// The whole of pclrender on one job, as the program runs it: the job's language, the parser, the
// interpreter and the cairo drawing of every sheet, as a PDF and as small PNG pictures.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pclrender/command_line.h"
#include "pclrender/render_job.h"
#include "platform/file_descriptor_io.h"

namespace {

// The job as a file of its own, read from its start.
int job_file(const uint8_t* data, size_t size) {
  int fd = ::memfd_create("job", MFD_CLOEXEC);
  if (fd < 0 || !platform::write_all(fd, {data, size}, "job") || ::lseek(fd, 0, SEEK_SET) != 0) {
    std::abort();
  }
  return fd;
}

// A folder of the run's own for the PNG pictures, removed at its end.
const std::string& png_folder() {
  static const std::string* folder = [] {
    auto* made = new std::string(std::filesystem::temp_directory_path() / "pclrender-fuzz-XXXXXX");
    if (!::mkdtemp(made->data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(png_folder()); });
    return made;
  }();
  return *folder;
}

void render(const std::vector<std::string>& arguments, int job, int output) {
  platform::Result<pclrender::RenderOptions> line = pclrender::parse_command_line(arguments);
  if (!line || ::lseek(job, 0, SEEK_SET) != 0) std::abort();
  pclrender::RenderResult result = pclrender::render_job(*line, job, output);
  // A failure names what failed; a success drew no more sheets than the job printed.
  if (result.status != pclrender::kExitSuccess ? result.error.empty()
                                               : result.drawn > result.sheets) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int job = job_file(data, size);
  render({"-", "-o", "-"}, job, null_output);
  render({"-", "-r", "10", "--pages", "1-3", "-o", png_folder() + "/sheet-%d.png"}, job,
         null_output);
  ::close(job);
  return 0;
}
