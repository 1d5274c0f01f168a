/*
 * Defines the command line of zov: its usage text, the readers of the option values and the
 * handlers that store them in a JobSettings. describe_arguments() ties these together for the
 * key-letter parser. Most refused values are replaced by a default with a message rather than
 * stopping the run. keep_picture_on_page() depends on the final resolution, so it belongs after
 * the whole command line has been read.
 */
#include "picprint/command_line.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "printerfacts/framed_picture.h"
#include "printerfacts/papers.h"

namespace picprint {
namespace {

const std::vector<std::string> kUsage = {
    "\nFormat is:\n\tzov picname <outname> <-m> <-n> <-t> <-c zz> <-p qqq>",
    "<-x x.x> <-y y.y>\n\n",
    "\tpicname is the name of the input pullvex file\n",
    "\toutname (optional) is the output file name\n",
    "\t\twith ZOV.LST as a default (device name\n",
    "\t\tsuch as LPT2 is ok also)\n",
    "\t-m\tdon't eject after printing\n",
    "\t-n\tproduce negative copy of image\n",
    "\t-t\tadd title (if any) after picture\n",
    "\t-c zz\t(optional) produce zz copies, 0 < zz < 100\n",
    "\t\tdefault number of copies is 1\n",
    "\t-p qqq\t(optional) pells/inch, qqq = 100, 150 or 300\n",
    "\t\tdefault pells is 100\n",
    "\t-x x.x\t(optional) x offset in fractional inches\n",
    "\t\tdefault offset is 1.0 inch from left edge\n",
    "\t-y y.y\t(optional) y offset in fractional inches\n",
    "\t\tdefault offset is 0.5 inch from top edge\n",
};

constexpr double kDecipointsPerInch = 720.0;

// The largest sheet the printer takes (legal), in decipoints: a picture that lies wholly beyond
// it prints nothing at all.
constexpr printerfacts::PaperFacts kLargestSheet =
    printerfacts::facts_of(printerfacts::Paper::legal);
constexpr int kPageWidth = kLargestSheet.width * 720 / printerfacts::kDotsPerInch;
constexpr int kPageLength = kLargestSheet.length * 720 / printerfacts::kDotsPerInch;
// The source of the fallback positions. Its 810 and 360 decipoints are the 1.125 and 0.5 inches
// that the messages below spell out, so the two have to change together.
const JobSettings kDefaults;

// A decimal integer read as atoi reads it, without its undefined overflow.
long integer_from(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

std::string help_text() {
  std::string text;
  for (const std::string& line : kUsage) text += " " + line;
  text +=
      " \tpicname - reads the picture from standard input,\n"
      " \toutname - writes the job to standard output\n"
      " \t\t(the progress lines then go to standard error)\n";
  return text;
}

std::string version_text() { return std::string("zov (laserkit) ") + LASERKIT_VERSION + "\n"; }

// The range is checked on the long, before narrowing: 65636 would wrap to 100 in 16 bits.
std::int16_t copies_from(const std::string& text, std::ostream& err) {
  long value = integer_from(text);
  if (value >= 1 && value <= 99) return static_cast<std::int16_t>(value);
  err << "-c parm invalid, set to 1\n";
  return 1;
}

std::int16_t resolution_from(const std::string& text, std::ostream& err) {
  long value = integer_from(text);
  if (value == 100 || value == 150 || value == 300) return static_cast<std::int16_t>(value);
  err << "-p parm invalid, set to 100\n";
  return 100;
}

// For example, 1.9999 inches make 1439.928 and so 1439 decipoints, and 45.6 inches make 32832,
// held at 32767.
std::int16_t decipoints_from(const std::string& text) {
  double value = std::trunc(std::strtod(text.c_str(), nullptr) * kDecipointsPerInch);
  // Has to come before the clamp, which lets NaN through; converting NaN to an integer is
  // undefined. Infinities need no such test, as the clamp brings them into range.
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<std::int16_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(value, kLow, kHigh));
}

std::optional<std::int16_t> position_from(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  double value = std::strtod(start, &end);
  // No number was read if the end pointer did not move. The finite test refuses "nan" and "inf",
  // and also numbers too large for a double, while 1e300 passes and is clamped later.
  if (end == start || !std::isfinite(value)) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // Whatever is left after the blanks makes the text more than a number, so "2 " is accepted and
  // "1.5in" is not.
  if (*end != '\0') return std::nullopt;
  return decipoints_from(text);
}

// Needs a resolution other than 0, as it divides by it. The two axes are judged separately, so a
// bad -x leaves a good -y alone.
void keep_picture_on_page(JobSettings& settings, std::ostream& err) {
  using printerfacts::kFramedDotsAcross;
  using printerfacts::kFramedDotsDown;
  int across = kFramedDotsAcross * 720 / settings.resolution;
  int down = kFramedDotsDown * 720 / settings.resolution;
  // The picture is off the sheet when its right edge is at or left of 0, or its left edge at or
  // past the sheet's width. At 100 dots per inch it is 4262 decipoints wide, so -4261 stays and
  // -4262 goes back.
  if (settings.horizontal + across <= 0 || settings.horizontal >= kPageWidth) {
    err << "-x parm invalid, set to 1.125\n";
    settings.horizontal = kDefaults.horizontal;
  }
  if (settings.vertical + down <= 0 || settings.vertical >= kPageLength) {
    err << "-y parm invalid, set to 0.5\n";
    settings.vertical = kDefaults.vertical;
  }
}

// The handlers keep references to `settings` and `err`, so both have to outlive the returned
// description.
keyletter::ArgumentDescription describe_arguments(JobSettings& settings, std::ostream& err) {
  using keyletter::KeyLetter;
  keyletter::ArgumentDescription description;
  description.key = '-';
  description.min_positional = 1;
  description.max_positional = 2;
  description.usage = kUsage;
  // The first name fills picture_name and the next output_name. A third would overwrite the output
  // name, hence the limit of two above.
  description.positional = [&settings](char, const std::string& name) -> std::int16_t {
    (settings.picture_name ? settings.output_name : settings.picture_name) = name;
    return 0;
  };
  for (char letter : {'m', 'M'})
    description.letters.push_back(KeyLetter::counter(letter, settings.no_eject));
  for (char letter : {'n', 'N'})
    description.letters.push_back(KeyLetter::counter(letter, settings.negative));
  for (char letter : {'t', 'T'})
    description.letters.push_back(KeyLetter::counter(letter, settings.title));
  // Wraps a setter that returns nothing in the handler form the parser takes. The setter is
  // captured by value because the handler lives on after this function. The result is 0 even for a
  // refused value, as the setter has already dealt with it.
  auto with_text = [&](char letter, auto set) {
    description.letters.push_back(
        KeyLetter::with_handler(letter, [set](char typed, const std::string& text) {
          set(typed, text);
          return std::int16_t{0};
        }));
  };
  for (char letter : {'c', 'C'}) {
    with_text(letter, [&settings, &err](char, const std::string& text) {
      settings.copies = copies_from(text, err);
    });
  }
  for (char letter : {'p', 'P'}) {
    with_text(letter, [&settings, &err](char, const std::string& text) {
      settings.resolution = resolution_from(text, err);
    });
  }
  for (char letter : {'x', 'X'}) {
    with_text(letter, [&settings, &err](char, const std::string& text) {
      std::optional<std::int16_t> value = position_from(text);
      if (!value) err << "-x parm invalid, set to 1.125\n";
      // If the option is repeated the last one counts, and a refused one resets an earlier good
      // position to the default.
      settings.horizontal = value.value_or(kDefaults.horizontal);
    });
  }
  for (char letter : {'y', 'Y'}) {
    with_text(letter, [&settings, &err](char, const std::string& text) {
      std::optional<std::int16_t> value = position_from(text);
      if (!value) err << "-y parm invalid, set to 0.5\n";
      settings.vertical = value.value_or(kDefaults.vertical);
    });
  }
  return description;
}

}  // namespace picprint
