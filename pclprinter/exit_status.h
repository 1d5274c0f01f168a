#pragma once

namespace pclprinter {

enum ExitStatus : int {
  kExitSuccess = 0,  // every job filed, or its bytes kept
  kExitFailure = 1,  // a job lost, or no folder or port to serve
  kExitUsage = 2,    // a wrong command line
};

}  // namespace pclprinter
