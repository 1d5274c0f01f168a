#pragma once

#include <optional>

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

 private:
  platform::Result<void> switch_filter(bool on);
  void take_turn();

  resident::Notice notice_;
  std::optional<resident::RuntimeDir> dir_;
  std::optional<platform::Error> dir_error_;
  std::optional<platform::Error> find_error_;
  std::optional<resident::ResidentClient> client_;
  platform::OwnedDescriptor turns_;
};

}  // namespace printfilter
