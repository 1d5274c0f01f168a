#pragma once

namespace pclrender {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailure = 1,  // the job could not be read or the output not written
  kExitUsage = 2,    // a wrong command line
};

}  // namespace pclrender
