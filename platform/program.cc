/*
 * Runs a program's body and turns its result, an escaped exception or lost output into one exit
 * status. run_program prepares the descriptors, calls the body and then flushes standard output,
 * since a full disk may show only at that point; say_output_failure words the failure.
 */
#include "platform/program.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "platform/result.h"
#include "platform/standard_descriptors.h"

namespace platform {
namespace {

// Flushes both layers of standard output; the error when it did not take everything.
Result<void> flush_standard_output() {
  // Cleared so that a failure the streams still remember from earlier is not reported with an
  // unrelated old errno.
  errno = 0;
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
  return last_error("fflush", "standard output");
}

void say_output_failure(const ProgramTraits& program, const Error& error) {
  const std::string reason = error.reason();
  switch (program.wording) {
    case OutputFailureWording::name_and_reason:
      std::cerr << program.name << ": standard output: " << reason << '\n';
      break;
    case OutputFailureWording::name_and_write_error:
      std::cerr << program.name << ": standard output: write error\n";
      break;
    case OutputFailureWording::cant_write:
      std::cerr << "Can't write standard output: " << reason << '\n';
      break;
    case OutputFailureWording::said_by_the_run:
      return;
  }
  std::cerr.flush();
}

}  // namespace

int run_program(int argc, char** argv, const ProgramTraits& program, const ProgramBody& run) {
  fill_closed_standard_descriptors();
  // With argc 0 there is no program name to skip, and the list is empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = 0;
  try {
    status = run(args, StandardStreams{std::cin, std::cout, std::cerr});
  } catch (const std::exception& failure) {
    std::cerr << program.name << ": " << failure.what() << '\n';
    status = program.internal_error;
  }
  if (program.wording == OutputFailureWording::said_by_the_run) return status;
  if (Result<void> flushed = flush_standard_output(); !flushed) {
    say_output_failure(program, flushed.error());
    // A failed run keeps its own status: 3 stays 3, while 0 becomes output_failed.
    if (status == 0 && program.output_failed != kRunStatusKept) status = program.output_failed;
  }
  return status;
}

}  // namespace platform
