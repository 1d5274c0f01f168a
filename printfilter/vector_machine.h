#pragma once

#include <cstdint>
#include <optional>

namespace printfilter {

inline constexpr std::uint8_t kPrinterVector = 0x17;  // the printer service
inline constexpr std::uint8_t kFilterVector = 0x7E;   // taken by the filter for itself
inline constexpr std::uint8_t kFarCall = 0x9A;        // first byte of the filter's entry

// The printer service's requests.
inline constexpr std::uint8_t kPrintCharacter = 0x00;
inline constexpr std::uint8_t kInitializePrinter = 0x01;
inline constexpr std::uint8_t kReadStatus = 0x02;

inline constexpr std::uint8_t kReadyStatus = 0x90;  // selected, not busy
inline constexpr std::uint16_t kFirstPrinter = 0;   // the filter serves printer 0

// Where an interrupt vector leads.
using Handler = std::uint32_t;

// What installing and switching the filter needs of the machine: the two vectors, the first
// byte at the entry a vector leads to, room for the resident copy, and ending in residence.
class VectorMachine {
 public:
  virtual ~VectorMachine() = default;

  virtual Handler get_vector(std::uint8_t vector) = 0;
  virtual void set_vector(std::uint8_t vector, Handler handler) = 0;
  virtual std::uint8_t first_byte_at(Handler handler) = 0;

  // Takes the private stack and the entry record for the resident copy, fills the record in and
  // starts the resident filter from reset_filter. Gives the entry (where the vector will lead),
  // or nothing when there is no room.
  virtual std::optional<Handler> make_entry() = 0;
  // Ends the program with the resident copy kept.
  virtual void stay_resident() = 0;
};

// The printer handler that a vector leads to, as the resident copy calls it.
class PrinterHandler {
 public:
  virtual ~PrinterHandler() = default;
  // A request: AH, AL and the printer number in DX. Returns the status (AH) it answers.
  virtual std::uint8_t request(std::uint8_t function, std::uint8_t character,
                               std::uint16_t printer) = 0;
};

}  // namespace printfilter
