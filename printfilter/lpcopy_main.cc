#include <iostream>
#include <string>
#include <vector>

#include "printfilter/lpcopy.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto standard_input = [] {
    return platform::InputStream::open("/dev/stdin", platform::StreamMode::binary);
  };
  int status = printfilter::run_lpcopy(arguments, standard_input, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
