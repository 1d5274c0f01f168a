#include "crccheck/talmor.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "crccheck/file_sum.h"

namespace crccheck {

namespace {

constexpr const char* kProgram = "TALMOR";

// One line of standard input without its line end (LF, or CR LF); empty at the end of input.
std::string read_name(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int finish_output(std::ostream& out, std::ostream& err, int code) {
  out.flush();
  if (!out) {
    err << kProgram << ": cannot write to standard output\n";
    err.flush();
    return kExitOutputFailed;
  }
  return code;
}

}  // namespace

int run_talmor(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  std::string name;
  if (!args.empty()) {
    name = args.front();
  } else {
    out << "Name of file to check ?\n";
    out.flush();
    name = read_name(in);
  }

  auto sum = sum_file(name);
  if (!sum) {
    const platform::Error& error = sum.error();
    if (error.call == "open") {
      out << "File open failed\n";
      if (name.empty()) {
        err << kProgram << ": no file name given\n";
      } else {
        err << kProgram << ": " << error.message() << '\n';
      }
      err.flush();
      return finish_output(out, err, kExitOpenFailed);
    }
    err << kProgram << ": read failed: " << error.message() << '\n';
    err.flush();
    return finish_output(out, err, kExitReadFailed);
  }

  char crc[8];
  std::snprintf(crc, sizeof crc, "%X", static_cast<unsigned>(sum->crc));
  out << ">> " << kProgram << " for <" << name << ">\n";
  out << ">> CRC is " << crc << "  Byte count is " << sum->byte_count << '\n';
  return finish_output(out, err, kExitReported);
}

}  // namespace crccheck
