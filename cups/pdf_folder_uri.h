#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace cups {

// The backend that files PCL jobs as PDF files: its URI scheme, which is its name in the
// scheduler's backend folder, and the folder that the package makes for it.
inline constexpr std::string_view kPdfBackendScheme = "laserkit-pdf";
inline constexpr std::string_view kDefaultPdfFolder = "/var/spool/laserkit-pdf";

// The folder that a device URI names: laserkit-pdf:/FOLDER or laserkit-pdf:///FOLDER, an
// absolute path with %XX escapes for bytes such as a space (%20). A URI of another scheme, one
// with a host, a query or a fragment, or one that names no absolute folder is refused, with
// the form that the backend takes.
platform::Result<std::string> pdf_folder_of_uri(std::string_view uri);

}  // namespace cups
