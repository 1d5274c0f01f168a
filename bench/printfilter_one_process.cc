// The filter in one process, as a yardstick for printing through ZENKO: reads FILE, sends it
// through filter_bytes from a reset state and writes what the filter gives to OUT.
//
// Usage: printfilter_one_process FILE OUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "printfilter/filter.h"
#include "printfilter/filter_bulk.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE OUT\n", argv[0]);
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) {
    std::perror("open");
    return 1;
  }
  printfilter::FilterState state;
  printfilter::reset_filter(state);
  printfilter::PrinterOutput filtered;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    filtered.clear();
    printfilter::filter_bytes(state, std::span(buffer.data(), static_cast<std::size_t>(got)),
                              filtered);
    std::span<const std::uint8_t> bytes = filtered.bytes();
    while (!bytes.empty()) {
      ssize_t put = ::write(out, bytes.data(), bytes.size());
      if (put < 0) {
        std::perror("write");
        return 1;
      }
      bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
  }
  return ::close(out) == 0 ? 0 : 1;
}
