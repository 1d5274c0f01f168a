#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace pclprinter {

// Bytes of a job's name kept in its file's name.
constexpr std::size_t kMaxNameBytes = 64;

// A job's name as part of a file name: letters, digits and ". - + , = @ ( )" stay, any other
// byte (a '/', a blank, a control byte, a byte of UTF-8) becomes '_', a run of them one '_';
// no leading dot, at most kMaxNameBytes bytes, and "job" for a name that keeps nothing.
std::string safe_job_name(std::string_view name);

// "20270104-031502-2-Letter": the local date and time of `when`, the sequence number and the
// safe name, the name of a job's files without their extension.
std::string job_stem(std::time_t when, int sequence, std::string_view safe_name);

}  // namespace pclprinter
