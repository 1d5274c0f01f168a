#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pclprinter {

// The command run for each filed PDF, with the PDF's path as its last argument: one at a time
// in the order filed, on a thread of its own, never through a shell. Its standard input is
// /dev/null and its standard output goes to standard error. A command that fails or cannot
// run is told through `tell`; it stops nothing.
class ThenCommand {
 public:
  ThenCommand(std::vector<std::string> command, std::function<void(const std::string&)> tell);
  // Waits for the commands asked for so far.
  ~ThenCommand();
  ThenCommand(const ThenCommand&) = delete;
  ThenCommand& operator=(const ThenCommand&) = delete;

  void run_for(const std::string& pdf);

 private:
  void work();
  void run(const std::string& pdf);

  std::vector<std::string> command_;
  std::function<void(const std::string&)> tell_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> waiting_;
  bool closing_ = false;
  std::thread worker_;
};

}  // namespace pclprinter
