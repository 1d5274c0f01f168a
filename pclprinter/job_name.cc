/*
 * Reduces a job's name to bytes that suit a file name, and puts local time, sequence number and
 * that name together into a stem.
 */
#include "pclprinter/job_name.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace pclprinter {
namespace {

bool stays(unsigned char c) {
  // Tested first, so that no locale can make isalnum() accept a high byte.
  if (c >= 0x80) return false;
  if (std::isalnum(c)) return true;
  constexpr std::string_view kKept = ".-+,=@()";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string safe_job_name(std::string_view name) {
  std::string safe;
  for (char c : name) {
    if (safe.size() >= kMaxNameBytes) break;
    auto byte = static_cast<unsigned char>(c);
    // While nothing is kept yet, dots and replaced bytes add nothing: "../../x" gives "x".
    if (stays(byte) && !(safe.empty() && byte == '.')) {
      safe.push_back(c);
    } else if (!safe.empty() && safe.back() != '_') {
      safe.push_back('_');
    }
  }
  while (!safe.empty() && safe.back() == '_') safe.pop_back();
  return safe.empty() ? "job" : safe;
}

std::string job_stem(std::time_t when, int sequence, std::string_view safe_name) {
  std::tm local{};
  ::localtime_r(&when, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
  return std::string(stamp.data()) + "-" + std::to_string(sequence) + "-" + std::string(safe_name);
}

}  // namespace pclprinter
