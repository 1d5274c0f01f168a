#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input_stream.h"
#include "platform/result.h"

namespace cups {

// A control character as a listing shows it: "^" and the letter, "^[" for ESC, "^?" for DEL;
// empty for the four that keep their meaning in a listing (tab, line feed, carriage return,
// form feed) and for every other byte, which is text.
std::string_view control_stand_in(unsigned char byte);

// The job's text as the listing queue prints it, in a temporary file: `text` reads it from its
// start, once for every copy.
struct ShownText {
  // Where the job's text ended at a 1Ah byte (Ctrl-Z) that other bytes follow: the byte's offset
  // in the job, and how many bytes after it were left out.
  struct CutShort {
    std::uint64_t offset;
    std::uint64_t bytes_after;
  };
  std::unique_ptr<platform::InputStream> text;
  std::optional<CutShort> cut_short;
};

// Reads `job` (a binary stream) up to its first 1Ah byte, which ends a DOS text, with every
// control character that a listing has no use for replaced by its stand-in, so that a job's
// text cannot command the printer; a CR is kept, for the listing to drop. What follows a 1Ah is
// read only to be counted.
platform::Result<ShownText> shown_listing_text(platform::InputStream& job);

}  // namespace cups
