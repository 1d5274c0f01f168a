/*
 * Turns the process's arguments, standard streams and terminal state into one run_lpcopy call, and
 * its result into the exit status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "printfilter/lpcopy.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto standard_input = [] {
    return platform::InputStream::open("/dev/stdin", platform::StreamMode::binary);
  };
  auto progress = ::isatty(STDERR_FILENO) ? printfilter::ProgressLine::on_terminal
                                          : printfilter::ProgressLine::never;
  int status = printfilter::run_lpcopy(arguments, standard_input, std::cout, std::cerr, progress);
  // Buffered text may fail only at this flush, so the stream is tested after it.
  std::cout.flush();
  if (!std::cout && status == printfilter::kLpcopyOk) {
    std::cerr << "lpcopy: standard output: write error\n";
    return printfilter::kLpcopyOutputFailed;
  }
  return status;
}
