#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace pclprinter {

enum class Mode { listen, inetd };

struct Options {
  Mode mode = Mode::listen;
  std::string listen = "127.0.0.1:9100";
  std::string into;      // empty: the user's own folder (default_folder())
  std::string job_name;  // of jobs that PJL does not name; empty: "job"
  std::chrono::seconds idle_timeout{300};
  std::uint64_t max_job_mib = 256;
  int clients = 16;
  std::vector<std::string> then;  // the command for each PDF filed; empty: none
  bool help = false;
  bool version = false;
};

constexpr int kMaxClients = 1000;
constexpr int kMaxIdleSeconds = 24 * 60 * 60;
constexpr std::uint64_t kMaxJobMib = 1u << 20;

// The words after the program's name; what was wrong is the error's reason().
platform::Result<Options> parse_command_line(const std::vector<std::string>& arguments);

// $XDG_DATA_HOME/pclprinter, else ~/.local/share/pclprinter; empty when neither is known.
std::string default_folder();

extern const char* const kUsage;

}  // namespace pclprinter
