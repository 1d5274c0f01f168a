#pragma once

#include "platform/lone_line_feeds.h"

namespace cups {

// Text with Linux line ends for a printer, as lpcopy -t sends it.
using LoneLineFeeds = platform::LoneLineFeeds;

}  // namespace cups
