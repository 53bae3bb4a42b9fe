// The game's entry point: hands the command line to the App.
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qm::RunMain(args, QM_CONTENT_DIR, std::cout, std::cerr);
}
