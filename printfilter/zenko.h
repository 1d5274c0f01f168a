#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "printfilter/filter_switch.h"
#include "printfilter/linux_filter_switch.h"

namespace printfilter {

// Exit codes of ZENKO.
inline constexpr int kZenkoOk = 0;       // installed, switched, or asked for help, version, status
inline constexpr int kZenkoFailed = 1;   // the filter was not installed or switched as asked
inline constexpr int kZenkoRefused = 2;  // a command line that ZENKO does not take; nothing done
inline constexpr std::string_view kHelpFlag = "-?";

inline constexpr std::array<std::string_view, 12> kHelpText = {
    "ZENKO HELP\n",
    "__________\n\n",
    "|B| = bold toggle\n",
    "|U| = underline toggle\n",
    "|I| = italics toggle\n",
    "|R| = revese 1/2 lf (superscript)\n",
    "|V| = 1/2 lf (subscript)\n",
    "|P| = portrait orientation\n",
    "|L| = landscape orientation\n\n",
    "|#| = Downloaded font to select (where # is the number)\n",
    "Running this program activates and de-activates the\n",
    "driver.\n\n",
};
inline constexpr std::string_view kSwitchedOn = "\nHP LaserJet driver re-activated...\n";
inline constexpr std::string_view kSwitchedOff = "\nHP LaserJet driver de-activated...\n";
inline constexpr std::string_view kSignOn = "ZENKO v1.0 -- for H/P LaserJet";
inline constexpr std::string_view kInstalled = "Driver Installed and Active...\n";
inline constexpr std::string_view kNoMemory =
    "Error: Not enough memory for HP LaserJet driver...\n";

inline constexpr std::string_view kZenkoUsage =
    "Usage: ZENKO [-?]\n"
    "       ZENKO --status | --stop | --help | --version\n"
    "The first run installs the resident print filter for HP LaserJet printers, on; each later\n"
    "run switches it off or on again. -? writes the list of markers first, then does the same.\n"
    "While the filter is on, markers such as |B| in what the laserkit programs print become\n"
    "PCL commands. --status says whether the filter is installed and on, and where; it switches\n"
    "nothing. --stop ends the resident copy and removes its runtime directory.\n"
    "See man ZENKO and man laserkit-markers.\n";
inline constexpr std::string_view kStatusNotInstalled = "ZENKO: the filter is not installed\n";
inline constexpr std::string_view kStatusOn = "ZENKO: the filter is installed and on\n";
inline constexpr std::string_view kStatusOff = "ZENKO: the filter is installed and off\n";

// What a command line asks: a run as DOS knew it (nothing, or "-?" alone), one of the Linux
// forms given alone, or something else, which is refused.
enum class ZenkoRequest { run, help, version, status, stop, refused };
ZenkoRequest zenko_request(std::span<const std::string> arguments);

// Says what was wrong with a refused command line, then the usage.
void refuse_zenko_arguments(std::span<const std::string> arguments, std::ostream& err);

// One run of ZENKO: the help text for "-?", then switch the resident copy off or on, or install
// it. The messages of a run go to `out`, the reasons for a failure to `err`. Returns the exit
// code.
int run_zenko(std::span<const std::string> arguments, FilterSwitch& filter, std::ostream& out,
              std::ostream& err);

// Says whether the filter is installed and on or off, then where: the resident copy's process
// and runtime directory. Switches nothing.
int report_zenko_status(LinuxFilterSwitch& filter, std::ostream& out, std::ostream& err);

// Ends the resident copy and removes its runtime directory, and says so; a run that finds none
// says that too, and succeeds.
int stop_zenko(LinuxFilterSwitch& filter, std::ostream& out, std::ostream& err);

}  // namespace printfilter
