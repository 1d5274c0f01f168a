#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/owned_descriptor.h"
#include "platform/result.h"
#include "printfilter/filter_switch.h"
#include "printfilter/resident/client.h"
#include "printfilter/resident/runtime_dir.h"

namespace printfilter {

// The filter as Linux keeps it: the resident copy is a background process found through the
// user's runtime directory, and it knows whether its filter is on. Runs in one directory take
// turns, the one that waits saying so once the wait has lasted.
class LinuxFilterSwitch : public FilterSwitch {
 public:
  // `notice` says what a long wait is for. With CreateDir::no a missing directory means that
  // no copy is installed.
  LinuxFilterSwitch(resident::Notice notice, resident::CreateDir create);
  ~LinuxFilterSwitch() override;
  LinuxFilterSwitch(const LinuxFilterSwitch&) = delete;
  LinuxFilterSwitch& operator=(const LinuxFilterSwitch&) = delete;

  platform::Result<FilterStatus> status() override;
  // Starts the copy detached from the terminal, with its socket in the runtime directory, and
  // waits until it serves or has said why it cannot.
  platform::Result<void> install() override;
  platform::Result<void> switch_on() override { return switch_filter(true); }
  platform::Result<void> switch_off() override { return switch_filter(false); }

  // The runtime directory, whether or not it could be used.
  const std::string& directory() const { return path_; }
  // The process of the resident copy that answered, if one did.
  std::optional<pid_t> resident_pid() const;

  struct Stopped {
    std::optional<pid_t> process;  // the copy that ended; nothing when none lived
    std::string directory_kept;    // why the directory is still there; empty once it is gone
  };
  // Ends the resident copy by taking its socket's name away, waits until it has gone, and
  // removes its files and then the directory, unless the directory holds files of others.
  platform::Result<Stopped> stop();

 private:
  platform::Result<void> switch_filter(bool on);
  platform::Result<void> take_turn();

  void open_directory(resident::CreateDir create);
  void remove_directory(Stopped& stopped);

  resident::Notice notice_;
  std::string path_;
  std::optional<resident::RuntimeDir> dir_;
  std::optional<platform::Error> dir_error_;
  std::optional<platform::Error> find_error_;
  std::optional<resident::ResidentClient> client_;
  platform::OwnedDescriptor turns_;
};

}  // namespace printfilter
