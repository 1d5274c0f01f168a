#pragma once

#include <optional>

#include "printfilter/resident/client.h"
#include "printfilter/resident/runtime_dir.h"
#include "printfilter/vector_machine.h"

namespace printfilter {

// The machine as Linux gives it to ZENKO: the resident copy is a background process found
// through the user's runtime directory, and it keeps the vectors. A run without one finds the
// printer vector at the previous handler (printing straight) and nothing at the filter vector.
// Runs in one directory take turns.
class LinuxMachine : public VectorMachine {
 public:
  // `notice` says what a long wait is for, and what was wrong with a runtime directory that
  // cannot be used.
  // With CreateDir::no a missing directory means that no copy is installed.
  LinuxMachine(resident::Notice notice, resident::CreateDir create);
  ~LinuxMachine() override;
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  Handler get_vector(std::uint8_t vector) override;
  void set_vector(std::uint8_t vector, Handler handler) override;
  std::uint8_t first_byte_at(Handler handler) override;
  // Starts the resident copy, detached from the terminal, with its socket in the runtime
  // directory; nothing when the directory cannot be had or the process cannot start.
  std::optional<Handler> make_entry() override;
  void stay_resident() override { client_.reset(); }

 private:
  // A copy that fails to answer has gone: it counts as none from then on.
  template <typename T>
  std::optional<T> answered(platform::Result<T> answer);

  resident::Notice notice_;
  std::optional<resident::RuntimeDir> dir_;
  std::optional<resident::ResidentClient> client_;
  int turns_ = -1;
};

}  // namespace printfilter
