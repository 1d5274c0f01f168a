#pragma once

#include <optional>
#include <string>

#include "platform/resident_link.h"
#include "printfilter/vector_machine.h"

namespace printfilter {

// The machine as Linux gives it to ZENKO: the resident copy is a background process found
// through the user's runtime directory, and it keeps the vectors. A run without one finds the
// printer vector at the previous handler (printing straight) and nothing at the filter vector.
// Runs in one directory take turns.
class LinuxMachine : public VectorMachine {
 public:
  LinuxMachine();
  ~LinuxMachine() override;
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  Handler get_vector(std::uint8_t vector) override;
  void set_vector(std::uint8_t vector, Handler handler) override;
  std::uint8_t first_byte_at(Handler handler) override;
  // Starts the resident copy, detached from the terminal, with its socket in the runtime
  // directory; nothing when the directory cannot be had or the process cannot start.
  std::optional<Handler> make_entry() override;
  void stay_resident() override { link_.reset(); }

 private:
  std::optional<platform::Frame> ask(platform::FrameType type,
                                     std::span<const std::uint8_t> payload);

  std::optional<std::string> dir_;
  std::optional<platform::ResidentLink> link_;
  int lock_ = -1;
};

}  // namespace printfilter
