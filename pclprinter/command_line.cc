/*
 * Turns the program's arguments into Options, or into an error that says why they were refused.
 * parse_command_line() walks the words once, splitting --name=value, and handles flags first, then
 * --then, then the options that need a value. Numbers go through whole_number(), which returns
 * nothing for text it does not accept. The clash between the two modes is judged after the walk,
 * so their order does not matter. default_folder() stands apart and reads only the environment.
 */
#include "pclprinter/command_line.h"

#include <cstdlib>
#include <optional>

namespace pclprinter {
namespace {

platform::Error refused(const std::string& why) { return platform::Error{{}, {}, 0, why}; }

std::optional<std::uint64_t> whole_number(const std::string& text, std::uint64_t most) {
  // At most twelve digits keep stoull from overflowing, and the digit test shuts out the signs and
  // spaces it would accept. So 007 gives 7, while -1 and 1.5 give nothing. Zero passes, and the
  // callers test for it.
  if (text.empty() || text.size() > 12 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  std::uint64_t value = std::stoull(text);
  if (value > most) return std::nullopt;
  return value;
}

}  // namespace

// The defaults quoted here are plain text, so a default changed in Options has to be changed here
// as well.
const char* const kUsage =
    "Usage: pclprinter [--listen [ADDRESS:]PORT] [--into FOLDER] [OPTION]... [--then COMMAND...]\n"
    "       pclprinter --inetd [--into FOLDER] [OPTION]... [--then COMMAND...]\n"
    "Files each PCL job that a client sends to a printer's raw port as a PDF in FOLDER.\n"
    "\n"
    "  --listen [ADDRESS:]PORT  where to listen (127.0.0.1:9100); one thread per client\n"
    "  --inetd                  serve the one client on standard input, answering on standard\n"
    "                           output (a socket from inetd or systemd, or a pipe or file)\n"
    "  --into FOLDER            where the jobs go (default $XDG_DATA_HOME/pclprinter, else\n"
    "                           ~/.local/share/pclprinter, made if missing)\n"
    "  --job-name NAME          the name of jobs that PJL does not name (default job)\n"
    "  --idle-timeout SECONDS   drop a client that sends nothing this long (300)\n"
    "  --max-job-size MIB       a larger job's first MIB MiB are kept undrawn (256)\n"
    "  --clients N              clients served at once (16); others wait their turn\n"
    "  --then COMMAND...        the rest of the line is a command run for each PDF filed,\n"
    "                           with the PDF's path as its last argument\n"
    "  --help, --version\n"
    "\n"
    "Each job's line on standard error: \"pclprinter: filed PATH (N sheets)\", or\n"
    "\"pclprinter: kept PATH: REASON\" for one that could not be drawn. Ctrl+C files the jobs\n"
    "begun and ends; a second Ctrl+C keeps their bytes and ends at once.\n";

platform::Result<Options> parse_command_line(const std::vector<std::string>& arguments) {
  Options options;
  bool listen_given = false;
  bool inetd_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string word = arguments[i];
    std::optional<std::string> attached;
    // Only the first = splits, so --into=a=b gives --into the value a=b, and --job-name= gives an
    // empty value that still counts as given.
    if (std::size_t equals = word.find('=');
        word.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = word.substr(equals + 1);
      word = word.substr(0, equals);
    }
    // Prefers the attached value; otherwise it steps i forward, so that the loop does not read the
    // value again as an option. The next word is taken even when it starts with --, so --into
    // --inetd names a folder.
    auto value = [&]() -> std::optional<std::string> {
      if (attached) return attached;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    auto flag = [&](bool& target) -> platform::Result<void> {
      if (attached) return refused(word + " takes no value");
      target = true;
      return {};
    };
    // These do not end the walk, so an error later on the line is still reported beside --help.
    if (word == "--help" || word == "--version" || word == "--inetd") {
      bool& target = word == "--help"      ? options.help
                     : word == "--version" ? options.version
                                           : inetd_given;
      if (platform::Result<void> set = flag(target); !set) return set.error();
      continue;
    }
    // Ends the walk, so the words after it belong to the command even when they look like options:
    // --then cp --help passes --help to cp.
    if (word == "--then") {
      if (attached) return refused("--then takes the rest of the line: --then COMMAND [ARG]...");
      options.then.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      if (options.then.empty()) return refused("--then needs a command");
      break;
    }
    // Checked before value() is called, so that an unknown word is refused as such and not for
    // lacking a value.
    bool known = word == "--listen" || word == "--into" || word == "--job-name" ||
                 word == "--idle-timeout" || word == "--max-job-size" || word == "--clients";
    if (!known) return refused("unknown option or argument '" + arguments[i] + "'");
    std::optional<std::string> given = value();
    if (!given) return refused(word + " needs a value");
    if (word == "--listen") {
      // Stored as written; the address and port are not examined here.
      options.listen = *given;
      listen_given = true;
    } else if (word == "--into") {
      if (given->empty()) return refused("--into needs a folder");
      options.into = *given;
    } else if (word == "--job-name") {
      options.job_name = *given;
    } else if (word == "--idle-timeout") {
      std::optional<std::uint64_t> seconds = whole_number(*given, kMaxIdleSeconds);
      if (!seconds || *seconds == 0) {
        return refused("--idle-timeout takes whole seconds from 1 to " +
                       std::to_string(kMaxIdleSeconds) + ", not '" + *given + "'");
      }
      options.idle_timeout = std::chrono::seconds(*seconds);
    } else if (word == "--max-job-size") {
      std::optional<std::uint64_t> mib = whole_number(*given, kMaxJobMib);
      if (!mib || *mib == 0) {
        return refused("--max-job-size takes MiB from 1 to " + std::to_string(kMaxJobMib) +
                       ", not '" + *given + "'");
      }
      options.max_job_mib = *mib;
    } else {
      // Only --clients is left, as the test of known has turned away other words.
      std::optional<std::uint64_t> clients = whole_number(*given, kMaxClients);
      if (!clients || *clients == 0) {
        return refused("--clients takes a number from 1 to " + std::to_string(kMaxClients) +
                       ", not '" + *given + "'");
      }
      options.clients = static_cast<int>(*clients);
    }
  }
  // The two flags record what was typed; options.listen alone would not show whether its value
  // came from the line.
  if (listen_given && inetd_given) return refused("--listen and --inetd exclude each other");
  if (inetd_given) options.mode = Mode::inetd;
  return options;
}

// A variable that is unset, empty or relative is passed over. When neither serves, the result is
// empty, which the caller must check for.
std::string default_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/pclprinter";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/pclprinter";
  return {};
}

}  // namespace pclprinter
