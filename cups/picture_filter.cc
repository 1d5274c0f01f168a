// laserkit-zov: a MacPaint picture as the picture printer's job, with its options from the job
// or the queue: Negative (-n), PictureTitle (-t), PictureResolution (-p), OffsetX and OffsetY
// (-x, -y, in inches, refused where no number or where the picture would not fit on the
// sheet of PageSize). The printer counts the copies (up to 99 a job). The job is made whole
// before any of it is sent, so a damaged picture, or one cut short before its last scan line,
// sends nothing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "cups/filter_main.h"
#include "cups/picture_placement.h"
#include "picprint/command_line.h"
#include "picprint/exit_status.h"
#include "picprint/job_driver.h"

namespace {

constexpr long kMaxPrinterCopies = 99;
// What the picture printer reports for a picture whose scan lines end before the last one; on
// the command line it prints what there is, on the print server nothing of it.
constexpr std::string_view kCutShort = "Warning - unexpected EOF";

bool cut_short(std::string_view progress) {
  while (!progress.empty()) {
    std::size_t end = progress.find('\n');
    if (progress.substr(0, end) == kCutShort) return true;
    progress = end == std::string_view::npos ? std::string_view() : progress.substr(end + 1);
  }
  return false;
}

picprint::JobSettings settings_from(const cups::JobOptions& options, cups::Messages& messages) {
  picprint::JobSettings settings;
  std::ostringstream warnings;
  settings.negative = options.is_on("Negative") ? 1 : 0;
  settings.title = options.is_on("PictureTitle") ? 1 : 0;
  if (auto resolution = options.find("PictureResolution")) {
    settings.resolution = picprint::resolution_from(*resolution, warnings);
  }
  if (auto x = options.find("OffsetX")) settings.horizontal = picprint::decipoints_from(*x);
  if (auto y = options.find("OffsetY")) settings.vertical = picprint::decipoints_from(*y);
  messages.lines("WARNING: ", warnings.str());
  return settings;
}

// The first of OffsetX and OffsetY whose value is no number, as the job gave it.
std::optional<std::string> offset_without_number(const cups::JobOptions& options) {
  for (const char* name : {"OffsetX", "OffsetY"}) {
    auto value = options.find(name);
    if (value && !picprint::position_from(*value)) return std::string(name) + "=" + *value;
  }
  return std::nullopt;
}

// An offset as the job gave it (a number: see offset_without_number), before it is held to the
// printer's range; `otherwise` decipoints, the picture printer's default, when the job gives none.
cups::AskedOffset asked_offset(const cups::JobOptions& options, const char* name,
                               double otherwise) {
  constexpr double kDecipointsPerInch = 720;
  if (auto value = options.find(name)) {
    return {std::trunc(std::strtod(value->c_str(), nullptr) * kDecipointsPerInch), *value};
  }
  char inches[32];
  std::snprintf(inches, sizeof inches, "%g", otherwise / kDecipointsPerInch);
  return {otherwise, inches};
}

// The picture printer's progress lines as the scheduler's: its warnings and errors as such.
void report_progress(std::string_view text, cups::Messages& messages) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with("Error")) {
      messages.error(line);
    } else if (line.starts_with("Warning")) {
      messages.warning(line);
    } else if (!line.empty()) {
      messages.info(line);
    }
  }
}

int print_job(const cups::FilterRun& run) {
  auto picture = cups::open_job_input(run.job, platform::StreamMode::binary);
  if (!picture) {
    run.messages.error("cannot read the picture: " + picture.error().message());
    return cups::kFilterFailed;
  }
  if (auto option = offset_without_number(run.options)) {
    run.messages.error("the picture \"" + cups::message_title(run.job.title) + "\": " + *option +
                       " is no number of inches; nothing was printed");
    return cups::kFilterFailed;
  }
  picprint::JobSettings settings = settings_from(run.options, run.messages);
  cups::PrintableArea area = cups::printable_area(run.options.find("PageSize"));
  if (auto fits = cups::placement_fits(area, settings.resolution,
                                       asked_offset(run.options, "OffsetX", settings.horizontal),
                                       asked_offset(run.options, "OffsetY", settings.vertical));
      !fits) {
    run.messages.error("the picture \"" + cups::message_title(run.job.title) +
                       "\": " + fits.error().message() + "; nothing was printed");
    return cups::kFilterFailed;
  }
  platform::MemoryOutput job(platform::StreamMode::binary);
  for (long left = run.job.copies; left > 0; left -= kMaxPrinterCopies) {
    settings.copies = static_cast<std::int16_t>(std::min(left, kMaxPrinterCopies));
    if (left != run.job.copies) {
      if (auto rewound = (*picture)->seek(0); !rewound) {
        run.messages.error("cannot read the picture again: " + rewound.error().message());
        return cups::kFilterFailed;
      }
    }
    std::ostringstream progress;
    std::ostringstream failures;
    int status = picprint::print_picture(**picture, job, settings, progress, failures);
    report_progress(progress.str(), run.messages);
    if (status == picprint::kExitSuccess && cut_short(progress.str())) {
      run.messages.error("the picture \"" + cups::message_title(run.job.title) +
                         "\" is cut short: it ends before its last scan line; nothing was printed");
      return cups::kFilterFailed;
    }
    if (status != picprint::kExitSuccess) {
      run.messages.lines("ERROR: ", failures.str());
      run.messages.error("the picture \"" + cups::message_title(run.job.title) +
                         "\" is damaged or not a MacPaint picture; nothing was printed");
      return cups::kFilterFailed;
    }
    run.messages.lines("WARNING: ", failures.str());
  }
  job.flush();
  auto standard_output = platform::standard_output_stream(platform::StreamMode::binary);
  platform::OutputStream& printer = *standard_output;
  printer.write(job.bytes());
  int status = cups::finish_printer_output(printer, run.messages, cups::kFilterConverted);
  if (status == cups::kFilterConverted) run.messages.page(1, run.job.copies);
  return status;
}

}  // namespace

int main(int argc, char** argv) { return cups::filter_main(argc, argv, "laserkit-zov", print_job); }
