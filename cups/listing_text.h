#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/input_stream.h"
#include "platform/result.h"

namespace cups {

// A control character as a listing shows it: "^" and the letter, "^[" for ESC, "^?" for DEL;
// empty for the four that keep their meaning in a listing (tab, line feed, carriage return,
// form feed) and for every other byte, which is text.
std::string_view control_stand_in(unsigned char byte);

// The job's text as the listing queue prints it: every control character that a listing has no
// use for replaced by its stand-in, so that a job's text cannot command the printer. Read to its
// end from `job` (a text stream, which has dropped CR and ends at 1Ah) into a temporary file,
// which the returned stream reads from its start, once for every copy.
platform::Result<std::unique_ptr<platform::InputStream>> shown_listing_text(
    platform::InputStream& job);

}  // namespace cups
