/*
 * Starts a child process for each accepted address and keeps its pid in children_ until waitpid
 * has collected it. Open first drops the children that have ended, and WaitAll blocks for the rest
 * and empties the list.
 */
#include "backends/desktop/desktop_opener.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/debug.h"
#include "platform/host.h"

extern char** environ;

namespace qm {

DesktopOpener::~DesktopOpener() {
  Reap();
}

void DesktopOpener::Reap() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs, so only then does the pid stay; a
    // collected child or an error (-1) drops it.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

bool DesktopOpener::Open(std::string_view url, std::string* error) {
  Reap();
  auto fail = [&](std::string why) {
    Debug::LogWarning(why);
    if (error) *error = std::move(why);
    return false;
  };
  if (!IsOpenableAddress(url))
    return fail(fmt::format("not opened: \"{}\" is neither an https nor a mail address", url));
  std::string address(url);
  char* argv[] = {program_.data(), address.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error code instead of setting errno, hence strerror(rc) below.
  const int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0)
    return fail(fmt::format("not opened: cannot start {} for {}: {}", program_, address,
                            std::strerror(rc)));
  children_.push_back(pid);
  Debug::Log(fmt::format("opened {} with {}", address, program_));
  return true;
}

int DesktopOpener::WaitAll() {
  int last = 0;
  for (pid_t pid : children_) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Overwritten for each child in start order, so the opener started last decides the result.
    last = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  children_.clear();
  return last;
}

}  // namespace qm
