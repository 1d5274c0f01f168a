#pragma once

// The search of the filter's bulk form for where quiet text ends, with the kernels it picks
// from: each gives the same as quiet_run_end_bytewise, the plain reference it is checked against.

#include <cstdint>

namespace printfilter {

// The end of the run that starts at `at` and goes out unchanged while nothing is in progress and
// bold is off: text, the control bytes that are no command, and bars that the next byte ends at
// once (that byte with them, whatever it is but ESC). Picks the fastest kernel this CPU has.
const std::uint8_t* quiet_run_end(const std::uint8_t* at, const std::uint8_t* end);

// The same, one byte at a time.
const std::uint8_t* quiet_run_end_bytewise(const std::uint8_t* at, const std::uint8_t* end);

// The same, 16 bytes at a time, on any CPU: a quick test that lets through most blocks of text,
// and the exact one for the rest.
const std::uint8_t* quiet_run_end_blocks(const std::uint8_t* at, const std::uint8_t* end);

// Whether quiet_run_end_avx2 may be called on this CPU.
bool avx2_available();

// The same, 64 bytes at a time, each byte's class looked up by its two halves. Only when
// avx2_available().
const std::uint8_t* quiet_run_end_avx2(const std::uint8_t* at, const std::uint8_t* end);

}  // namespace printfilter
