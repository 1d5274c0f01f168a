#include "picprint/job_driver.h"

#include <optional>

#include "picprint/command_line.h"
#include "picprint/exit_status.h"
#include "picprint/picture_reader.h"
#include "picprint/raster_writer.h"
#include "platform/printer_port.h"
#include "platform/raw_mode.h"

namespace picprint {
namespace {

// What ends a job that a signal cuts short: the rest of a raster row, the end of graphics, reset.
std::string interrupted_job_end() {
  return std::string(kRasterRowBytes, '\0') + "\x1b*rB\x1b" + "E";
}

// The standard perror form: the text, ": ", the system's text for the error.
void report(std::ostream& err, const char* text, const platform::Error& error) {
  err << text << ": " << error.reason() << '\n';
}

// Hands the job's last bytes on and closes the output; every byte the job wrote must arrive.
int finish_output(platform::OutputStream& output, std::optional<platform::RawMode>& raw,
                  std::ostream& err, int status) {
  output.flush();
  if (output.failed()) {
    platform::Result<void> closed = output.close();
    report(err, "Can't write output file", closed.error());
    return kExitFailure;
  }
  if (raw) static_cast<void>(raw->restore());
  if (platform::Result<void> closed = output.close(); !closed) {
    report(err, "Can't close output file", closed.error());
    return kExitFailure;
  }
  return status;
}

}  // namespace

int run_zov(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  JobSettings settings;
  keyletter::ArgumentDescription description = describe_arguments(settings, err);
  std::vector<std::string> command_line{"zov"};
  command_line.insert(command_line.end(), arguments.begin(), arguments.end());
  std::optional<int> ended;
  if (keyletter::parse_key_letters(description, command_line, err, [&ended](int status) {
        ended = status;
      }) == keyletter::ParseOutcome::ended) {
    return ended.value_or(kExitFailure);
  }

  if (!settings.no_eject) platform::end_interrupted_jobs_with(interrupted_job_end());
  if (!settings.output) {
    settings.output = platform::open_output(kDefaultOutput, platform::StreamMode::binary);
  }
  if (!settings.picture) return kExitFailure;  // the parser insists on a picture
  if (!settings.picture->ok()) {
    report(err, "Can't open input file", settings.picture->error());
    return kExitFailure;
  }
  if (!settings.output->ok()) {
    report(err, "Can't open output file", settings.output->error());
    return kExitFailure;
  }
  platform::InputStream& picture = *settings.picture->value();
  platform::OutputStream& output = *settings.output->value();

  // A terminal or serial line must pass every byte value unchanged; errors leave it as it is.
  std::optional<platform::RawMode> raw;
  if (std::optional<int> fd = output.descriptor()) {
    if (platform::Result<platform::RawMode> mode = platform::RawMode::enable(*fd)) {
      raw.emplace(std::move(*mode));
    }
  }

  PictureReader reader(picture);
  HeaderResult header = reader.skip_header();
  if (header.status == HeaderStatus::unknown_layout) {
    err << "Can't determine file type\n";
    return finish_output(output, raw, err, kExitFailure);
  }
  out << "Bypassing " << header.skip_count << " bytes ...\n";
  if (header.status == HeaderStatus::seek_failed) {
    report(err, "Pattern bypass seek failed", *header.error);
    return finish_output(output, raw, err, kExitFailure);
  }

  RasterWriter writer(output,
                      RasterSettings{settings.horizontal, settings.vertical, settings.copies,
                                     settings.resolution, settings.negative != 0});
  writer.start_job();
  writer.send_frame();
  PictureRow row;
  for (int number = 0; number < kPictureRows; ++number) {
    RowStatus status = reader.read_row(row);
    if (status == RowStatus::broken) {
      // The job is left inside raster graphics, as far as it got.
      out << "Error - unexpected eof\n";
      return finish_output(output, raw, err, kExitFailure);
    }
    if (status == RowStatus::input_ended) {
      out << "Warning - unexpected EOF\n";
      break;
    }
    writer.send_raster_row(row);
  }
  out << "Complete at " << reader.position() << '\n';
  writer.send_frame();
  writer.end_raster();
  if (settings.title) {
    PictureTitle title = reader.read_title();
    writer.write_title(title.length, title.text);
  }
  if (!settings.no_eject) writer.reset();
  return finish_output(output, raw, err, kExitSuccess);
}

}  // namespace picprint
