/*
 * Turns the words of a command line into RenderOptions, or into an Error whose text says what was
 * wrong. parse_command_line reads the words in one pass and settles the output's name and kind
 * only afterwards, because the job, -o and --format may come in any order. PageRange checks its
 * whole text while parsing and is then asked about one sheet at a time.
 */
#include "pclrender/command_line.h"

#include <charconv>
#include <optional>

#include "platform/visible_text.h"
#include "printerfacts/papers.h"

namespace pclrender {
namespace {

constexpr double kMinDpi = 10;
constexpr double kMaxDpi = 600;
// Doubles as the last sheet of an open range such as "10-", so it has to fit an int.
constexpr int kMaxSheet = 1'000'000'000;

// from_chars skips no leading space and stops at the first character that does not belong to the
// number, so the end is compared too: "1x", "" and "99999999999" all fail. `value` may have
// changed even when the result is false.
bool parse_int(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= 1 &&
         value <= kMaxSheet;
}

bool ends_with(const std::string& text, std::string_view suffix) {
  // The size is tested first, since the subtraction would wrap round for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The PDF named after the job: "listing.pcl" gives "listing.pdf".
std::string pdf_beside(const std::string& job) {
  std::size_t slash = job.rfind('/');
  std::size_t dot = job.rfind('.');
  // A dot counts only within the last path component, and not as its first character: "dir.x/job"
  // gives "dir.x/job.pdf" and "out/.job" gives "out/.job.pdf".
  bool has_extension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? job.substr(0, dot) : job) + ".pdf";
}

// The PNG pattern for `output`, which holds exactly one %d and no other %; none for a name
// that makes none.
std::optional<std::string> png_pattern(std::string output) {
  std::size_t first = output.find('%');
  if (first == std::string::npos) {
    if (!ends_with(output, ".png") && !ends_with(output, ".PNG")) return std::nullopt;
    output.insert(output.size() - 4, "-%d");
    return output;
  }
  // The first % must begin "%d" and no other may follow, so "a%s%d.png" and "a%d%d.png" both give
  // none.
  if (output.compare(first, 2, "%d") != 0 || output.find('%', first + 1) != std::string::npos) {
    return std::nullopt;
  }
  return output;
}

}  // namespace

// The limits and the default resolution are written out by hand here: they have to change together
// with kMinDpi, kMaxDpi and RenderOptions::dpi.
const char* const kUsage =
    "usage: pclrender [JOB] [-o OUT] [-r DPI] [--grey] [--format pdf|png]\n"
    "                 [--paper letter|a4|legal] [--pages RANGE] [-v]\n"
    "  JOB            a PCL print job; standard input when missing or \"-\"\n"
    "  -o OUT         OUT.pdf: one PDF page per sheet (\"-\": standard output);\n"
    "                 OUT.png: one PNG file per sheet, OUT-1.png ... (or a name with one %d)\n"
    "  -r DPI         resolution of PNG files, 10 to 600 (default 100)\n"
    "  --grey         PNG files anti-aliased in grey, not black and white at 1 bit a pixel\n"
    "  --format F     pdf or png, whatever the output's name\n"
    "  --paper SIZE   paper until the job chooses one (default letter)\n"
    "  --pages RANGE  only these sheets, such as 1-3,7\n"
    "  -v             list what the job held that was not drawn, and how often\n"
    "  --version      show the version\n";

bool PageRange::parse(const std::string& text) {
  pieces_.clear();
  std::size_t at = 0;
  // With <= rather than <, the empty piece after a trailing comma is still read and refused, as is
  // an empty text. The last piece sets `at` to size + 1, which ends the loop. On failure the
  // pieces before the bad one stay in pieces_.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string_view piece(text.data() + at, comma - at);
    std::size_t dash = piece.find('-');
    int first = 0;
    int last = 0;
    if (dash == std::string_view::npos) {
      if (!parse_int(piece, first)) return false;
      last = first;
    } else {
      if (!parse_int(piece.substr(0, dash), first)) return false;
      std::string_view end = piece.substr(dash + 1);
      if (end.empty()) {
        last = kMaxSheet;
      } else if (!parse_int(end, last) || last < first) {
        return false;
      }
    }
    if (pieces_.size() >= kMaxPieces) return false;
    pieces_.emplace_back(first, last);
    at = comma + 1;
  }
  return !pieces_.empty();
}

bool PageRange::contains(int sheet) const {
  // A range that was never parsed lets every sheet through, which is what a command line without
  // --pages relies on.
  if (pieces_.empty()) return true;
  for (auto [first, last] : pieces_) {
    if (sheet >= first && sheet <= last) return true;
  }
  return false;
}

platform::Result<RenderOptions> parse_command_line(const std::vector<std::string>& arguments) {
  RenderOptions o;
  bool have_job = false;
  std::string format;  // pdf or png; empty: by the output's name
  auto fail = [](std::string error) { return platform::Error{"parse", {}, 0, std::move(error)}; };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Moves `i` on, so the loop does not read the value again as an option or a job. The next word
    // is taken whatever it looks like: "-o -v" names the output "-v".
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    std::string text;
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a == "--grey") {
      o.shades = PngShades::grey;
    } else if (a == "-o") {
      if (!value(o.output) || o.output.empty()) return fail("-o needs an output name");
    } else if (a == "-r") {
      if (!value(text)) return fail("-r needs a resolution");
      double dpi = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
      if (error != std::errc{} || end != text.data() + text.size() || dpi < kMinDpi ||
          dpi > kMaxDpi) {
        return fail("-r " + platform::visible_text(text) +
                    ": the resolution is a number of dots per inch, 10 to 600");
      }
      o.dpi = dpi;
    } else if (a == "--paper") {
      if (!value(text)) return fail("--paper needs a size");
      std::optional<Paper> paper = printerfacts::paper_of_word(text);
      if (!paper) {
        return fail("--paper " + platform::visible_text(text) +
                    ": the size is letter, a4 or legal");
      }
      o.paper = *paper;
    } else if (a == "--format") {
      if (!value(format) || (format != "pdf" && format != "png")) {
        return fail("--format " + platform::visible_text(format) + ": the format is pdf or png");
      }
    } else if (a == "--pages") {
      if (!value(text) || !o.pages.parse(text)) {
        return fail("--pages " + platform::visible_text(text) +
                    ": a range is sheet numbers from 1, such as 1-3,7,10-");
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return fail("unknown option " + platform::visible_text(a));
    } else if (!have_job) {
      // A flag of its own, because "-" leaves o.job empty: a second job after "-" is still
      // refused.
      have_job = true;
      o.job = a == "-" ? "" : a;
    } else {
      return fail("one job at a time: " + platform::visible_text(a) + " is a second one");
    }
  }
  // An empty output can only mean that -o was not given, as -o refuses an empty name. This comes
  // before the kind is chosen, which may depend on the name.
  if (o.output.empty()) o.output = o.job.empty() ? "-" : pdf_beside(o.job);
  bool png_name = ends_with(o.output, ".png") || ends_with(o.output, ".PNG");
  // --format outranks the name, so "x.png" can be a PDF and "x%d" a PNG pattern. Without it, a %d
  // asks for PNG files and the name must then end in .png or .PNG: "a%d.pdf" is refused.
  if (!format.empty()) {
    o.kind = format == "png" ? OutputKind::png : OutputKind::pdf;
  } else if (png_name || o.output.find("%d") != std::string::npos) {
    o.kind = OutputKind::png;
    if (!png_name) {
      return fail("-o " + platform::visible_text(o.output) + ": a PNG pattern ends in .png");
    }
  }
  if (o.kind == OutputKind::png) {
    std::optional<std::string> pattern = o.output == "-" ? std::nullopt : png_pattern(o.output);
    if (!pattern) {
      return fail("-o " + platform::visible_text(o.output) +
                  ": a PNG pattern holds one %d and no other %");
    }
    o.output = std::move(*pattern);
  }
  return o;
}

}  // namespace pclrender
