// The desktop's way of opening a web or mail address: the address, if it passes the host's address
// rule (IsOpenableAddress), is handed as one argument to the opener program (xdg-open), started
// without a shell, so no character of it is ever read as a command. It logs what it opened and
// what it refused. Owns the opener processes it started until they have ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace qm {

class DesktopOpener {
 public:
  // `program` is looked up in PATH like a command name, or given as a path.
  explicit DesktopOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  DesktopOpener(const DesktopOpener&) = delete;
  DesktopOpener& operator=(const DesktopOpener&) = delete;
  // Collects openers that have ended; those still running are left to end on their own.
  ~DesktopOpener();

  // Starts `program url` for an address that passes the rule. False (with the reason, also
  // logged as a warning) when the address is refused or the program cannot be started.
  bool Open(std::string_view url, std::string* error = nullptr);
  // Waits for every opener started so far; the exit status of the last one to end (-1 if it did
  // not exit normally, 0 with none started).
  int WaitAll();

 private:
  void Reap();
  std::string program_;
  std::vector<pid_t> children_;
};

}  // namespace qm
