// quenmora-server: the reference app and content server for play and tests.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "server/server.h"

namespace {

// A signal handler may do very little, so it only sets this flag; volatile makes the loop in main
// read it afresh on each turn.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

int Usage() {
  std::cerr << "usage: quenmora-server --data DIR --state DIR [--port N] [--log FILE] "
               "[--faults FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qm::server::Options options;
  bool have_data = false;
  bool have_state = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options come in pairs, so a last argument without a value ends in the usage text, whatever
    // its name.
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--data") {
      options.data_dir = value;
      have_data = true;
    } else if (arg == "--state") {
      options.state_dir = value;
      have_state = true;
    } else if (arg == "--log") {
      options.log_file = value;
    } else if (arg == "--faults") {
      options.faults_file = value;
    } else if (arg == "--port") {
      // std::stoi throws both when no number can be read and when it does not fit an int.
      try {
        options.port = std::stoi(value);
      } catch (const std::exception&) {
        std::cerr << "quenmora-server: --port: not a number: " << value << "\n";
        return 2;
      }
      // 0 passes, since it asks for a free port.
      if (options.port < 0 || options.port > 65535) {
        std::cerr << "quenmora-server: --port: out of range: " << value << "\n";
        return 2;
      }
    } else {
      std::cerr << "quenmora-server: unknown option " << arg << "\n";
      return Usage();
    }
  }
  if (!have_data || !have_state) return Usage();

  try {
    qm::server::Server server(options);
    const int port = server.Start();
    // With port 0 this line is how the caller learns the real port; std::endl flushes it at once,
    // even into a pipe.
    std::cout << "listening on 127.0.0.1:" << port << "\n"
              << "ca " << server.certs().ca_cert.string() << std::endl;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A signal that lands between the test and the sleep is noticed after one pause at the latest,
    // a tenth of a second.
    while (!g_stop) {
      struct timespec pause {
        0, 100'000'000
      };
      nanosleep(&pause, nullptr);
    }
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "quenmora-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
