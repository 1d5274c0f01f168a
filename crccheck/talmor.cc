#include "crccheck/talmor.h"

#include <unistd.h>

#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>

#include "crccheck/file_sum.h"
#include "platform/visible_text.h"

namespace crccheck {

namespace {

constexpr const char* kProgram = "TALMOR";

// One line of standard input without its line end (LF, or CR LF); empty at the end of input.
// None when the line is longer than a name can be: no more of it is read.
std::optional<std::string> read_name(std::istream& in) {
  std::string line;
  for (int c; (c = in.get()) != std::char_traits<char>::eof() && c != '\n';) {
    line.push_back(static_cast<char>(c));
    // One more for the CR of a CR LF line end.
    if (line.size() > kMaxTypedName + 1) return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxTypedName) return std::nullopt;
  return line;
}

const char* const kUsage =
    "Usage: TALMOR [FILE]\n"
    "Reports the CRC-16/UMTS and the byte count of FILE; without FILE, asks for its name.\n"
    "FILE - checks standard input.\n";

int finish_output(std::ostream& out, std::ostream& err, int code) {
  out.flush();
  if (!out) {
    err << kProgram << ": cannot write to standard output\n";
    err.flush();
    return kExitOutputFailed;
  }
  return code;
}

// An error's message, its file name as typed with control characters shown as escapes.
std::string shown(const platform::Error& error) {
  return platform::visible_text(error.target) + ": " + error.reason();
}

}  // namespace

int run_talmor(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  if (args.size() == 1 && args.front() == "--help") {
    out << kUsage;
    return finish_output(out, err, kExitReported);
  }
  if (args.size() == 1 && args.front() == "--version") {
    out << kProgram << " (laserkit) " << LASERKIT_VERSION << '\n';
    return finish_output(out, err, kExitReported);
  }

  std::string name;
  if (!args.empty()) {
    name = args.front();
  } else {
    out << "Name of file to check ?\n";
    out.flush();
    std::optional<std::string> typed = read_name(in);
    if (!typed) {
      err << kProgram << ": the name typed is longer than " << kMaxTypedName
          << " bytes, the longest a path can be\n";
      err.flush();
      return finish_output(out, err, kExitNameTooLong);
    }
    name = std::move(*typed);
  }

  const bool standard_input = !args.empty() && name == kStandardInputName;
  if (standard_input) name = kStandardInputShown;
  auto sum = standard_input ? sum_descriptor(STDIN_FILENO, name) : sum_file(name);
  if (!sum) {
    const platform::Error& error = sum.error();
    if (error.call == "open") {
      out << "File open failed\n";
      if (name.empty()) {
        err << kProgram << ": no file name given\n";
      } else if (name.find('\0') != std::string::npos) {
        // Read from a binary input: the name itself would write its NUL bytes to the terminal.
        err << kProgram << ": the name typed holds a NUL byte, which no file name can\n";
      } else {
        err << kProgram << ": " << shown(error) << '\n';
      }
      err.flush();
      return finish_output(out, err, kExitOpenFailed);
    }
    err << kProgram << ": read failed: " << shown(error) << '\n';
    err.flush();
    return finish_output(out, err, kExitReadFailed);
  }

  char crc[8];
  std::snprintf(crc, sizeof crc, "%X", static_cast<unsigned>(sum->crc));
  out << ">> " << kProgram << " for <" << platform::visible_text(name) << ">\n";
  out << ">> CRC is " << crc << "  Byte count is " << sum->byte_count << '\n';
  return finish_output(out, err, kExitReported);
}

}  // namespace crccheck
