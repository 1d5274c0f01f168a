#include "picprint/job_driver.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "picprint/command_line.h"
#include "picprint/exit_status.h"
#include "picprint/file_identity.h"
#include "picprint/picture_reader.h"
#include "picprint/raster_writer.h"
#include "platform/device_name.h"
#include "platform/input_stream.h"
#include "platform/printer/printer_destination.h"
#include "platform/printer/printer_port.h"
#include "platform/raw_mode.h"
#include "platform/visible_text.h"

namespace picprint {
namespace {

// Standard input opened anew: a pipe, a file or a terminal, whatever the shell gave.
constexpr const char* kStandardInputPath = "/dev/stdin";

// What ends a job that a signal cuts short: the rest of a raster row, the end of graphics, reset.
std::string interrupted_job_end() {
  return std::string(kRasterRowBytes, '\0') + "\x1b*rB\x1b" + "E";
}

// The standard perror form: the text, ": ", the system's text for the error.
void report(std::ostream& err, const char* text, const platform::Error& error) {
  err << text << ": " << error.reason() << '\n';
}

// The same, naming the file or printer that the error is about, as the user gave it, its
// control characters shown as escapes.
void report_named(std::ostream& err, const char* text, const platform::Error& error) {
  err << text << ": " << platform::visible_text(error.target) << ": " << error.reason() << '\n';
}

void report_read_error(std::ostream& err, const platform::InputStream& picture) {
  if (picture.error()) report(err, "Can't read input file", *picture.error());
}

// The file that the output name leads to, if it is one that exists now: a printer name leads to
// its destination's file, "-" to whatever standard output is.
std::optional<FileIdentity> output_identity(const std::string& name) {
  if (name == kStandardStream) return identity_of_descriptor(STDOUT_FILENO);
  if (std::optional<int> printer = platform::printer_number(name)) {
    // A destination that cannot be read is reported when the output is opened.
    platform::Result<platform::PrinterDestination> destination = platform::destination_of(*printer);
    if (!destination || destination->kind != platform::PrinterDestination::Kind::path) {
      return std::nullopt;
    }
    return identity_of_path(destination->path);
  }
  return identity_of_path(name);
}

platform::Result<std::unique_ptr<platform::OutputStream>> open_job_output(const std::string& name) {
  if (name == kStandardStream) {
    return platform::standard_output_stream(platform::StreamMode::binary);
  }
  return platform::open_output(name, platform::StreamMode::binary);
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

// The job from a recognised picture on, to an output open already; the output is left open.
int print_recognised(platform::InputStream& picture, PictureReader& reader, HeaderResult header,
                     platform::OutputStream& output, const JobSettings& settings,
                     std::ostream& progress, std::ostream& err) {
  progress << "Bypassing " << header.skip_count << " bytes ...\n";
  header = reader.skip(header);
  if (header.status == HeaderStatus::seek_failed) {
    report(err, "Pattern bypass seek failed", *header.error);
    return kExitFailure;
  }
  if (header.status == HeaderStatus::read_failed) {
    report_read_error(err, picture);
    return kExitFailure;
  }

  RasterWriter writer(output,
                      RasterSettings{settings.horizontal, settings.vertical, settings.copies,
                                     settings.resolution, settings.negative != 0});
  writer.start_job();
  writer.send_frame();
  PictureRow row;
  for (int number = 0; number < kPictureRows; ++number) {
    RowStatus status = reader.read_row(row);
    if (status != RowStatus::complete && picture.failed()) {
      // Not the end of the picture: the rest of it could not be read. The job is left as far
      // as it got.
      report_read_error(err, picture);
      return kExitFailure;
    }
    if (status == RowStatus::broken) {
      // The printer is left as after an interrupted job, out of raster graphics and reset, so
      // that the next job does not print as raster data.
      progress << "Error - unexpected eof\n";
      writer.end_raster();
      if (!settings.no_eject) writer.reset();
      return kExitFailure;
    }
    if (status == RowStatus::input_ended) {
      progress << "Warning - unexpected EOF\n";
      break;
    }
    writer.send_raster_row(row);
  }
  progress << "Complete at " << reader.position() << '\n';
  writer.send_frame();
  writer.end_raster();
  if (settings.title) {
    PictureTitle title = reader.read_title();
    writer.write_title(title.length, title.text);
  }
  if (!settings.no_eject) writer.reset();
  return kExitSuccess;
}

}  // namespace

int run_zov(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    out << help_text();
    return kExitSuccess;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out << version_text();
    return kExitSuccess;
  }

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
  if (!settings.picture_name) return kExitFailure;  // the parser insists on a picture
  keep_picture_on_page(settings, err);
  if (!settings.no_eject) platform::end_interrupted_jobs_with(interrupted_job_end());
  const std::string& picture_name = *settings.picture_name;
  const std::string output_name = settings.output_name.value_or(kDefaultOutput);
  const bool from_standard_input = picture_name == kStandardStream;
  // The job on standard output leaves no room there for the progress lines.
  std::ostream& progress = output_name == kStandardStream ? err : out;

  auto opened = platform::InputStream::open(from_standard_input ? kStandardInputPath : picture_name,
                                            platform::StreamMode::binary);
  if (!opened) {
    report(err, "Can't open input file", opened.error());
    return kExitFailure;
  }
  platform::InputStream& picture = **opened;
  std::optional<FileIdentity> picture_file =
      from_standard_input ? identity_of_descriptor(STDIN_FILENO) : identity_of_path(picture_name);
  if (picture_file && picture_file->directory) {
    report(err, "Can't open input file", platform::Error{"open", picture_name, EISDIR, ""});
    return kExitFailure;
  }
  if (std::optional<FileIdentity> output_file = output_identity(output_name);
      picture_file && output_file && picture_file->same_file(*output_file)) {
    err << "Can't open output file: it is the picture file itself\n";
    return kExitFailure;
  }

  PictureReader reader(picture);
  HeaderResult header = reader.recognise();
  if (header.status == HeaderStatus::read_failed) {
    report_read_error(err, picture);
    return kExitFailure;
  }
  if (header.status == HeaderStatus::unknown_layout) {
    err << "Can't determine file type\n";
    return kExitFailure;
  }

  auto output_opened = open_job_output(output_name);
  if (!output_opened) {
    report_named(err, "Can't open output file", output_opened.error());
    return kExitFailure;
  }
  platform::OutputStream& output = **output_opened;

  // A terminal or serial line must pass every byte value unchanged; errors leave it as it is.
  std::optional<platform::RawMode> raw;
  if (std::optional<int> fd = output.descriptor()) {
    if (platform::Result<platform::RawMode> mode = platform::RawMode::enable(*fd)) {
      raw.emplace(std::move(*mode));
    }
  }

  return finish_output(output, raw, err,
                       print_recognised(picture, reader, header, output, settings, progress, err));
}

int print_picture(platform::InputStream& picture, platform::OutputStream& output,
                  const JobSettings& settings, std::ostream& out, std::ostream& err) {
  PictureReader reader(picture);
  HeaderResult header = reader.recognise();
  if (header.status == HeaderStatus::read_failed) {
    report_read_error(err, picture);
    return kExitFailure;
  }
  if (header.status == HeaderStatus::unknown_layout) {
    err << "Can't determine file type\n";
    return kExitFailure;
  }
  return print_recognised(picture, reader, header, output, settings, out, err);
}

}  // namespace picprint
