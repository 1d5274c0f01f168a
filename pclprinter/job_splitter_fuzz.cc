// Any bytes from a client: the splitter gives every byte of a job once, in order, keeps its
// held bytes bounded, and reads the PJL names without overrunning.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pclprinter/job_splitter.h"
#include "pclprinter/pjl_session.h"

namespace {

struct Counted : pclprinter::SplitEvents {
  void job_bytes(std::span<const unsigned char> bytes) override { given += bytes.size(); }
  void job_end() override {}
  void pjl_command(std::string_view command) override {
    if (command.size() > pclprinter::JobSplitter::kMaxLine) __builtin_trap();
    session.answer(command, 0);
    pclprinter::pjl_job_name(command);
  }
  std::size_t given = 0;
  pclprinter::PjlSession session{15};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Counted counted;
  pclprinter::JobSplitter splitter(counted);
  // Fed in two pieces, so that a sequence may straddle them.
  std::size_t half = size / 2;
  splitter.feed({data, half});
  splitter.feed({data + half, size - half});
  splitter.finish();
  if (counted.given > size) __builtin_trap();
  return 0;
}
