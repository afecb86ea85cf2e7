// The terminal program: runs the benchmark's tests without a window.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CliRunner.h"

int main(int argc, char** argv) {
  // The thousands separator of the results and the encoding of a saved log
  // are the user's.
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tesrabench::RunTerminal(arguments, std::cout, std::cerr);
}
