// A writer process is killed with SIGKILL at random moments, over and over; after every kill the
// save must open cleanly, hold exactly one committed frame, and hold no less than the writer had
// reported as committed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "backends/sqlite/sqlite_prefs.h"
#include "tests/backends/sqlite/prefs_test_util.h"

namespace qm {
namespace {

constexpr int kSetSize = 8;
constexpr size_t kBlobSize = 20000;  // spans several pages, so kills land inside commits

char BlobChar(int32_t n) {
  return static_cast<char>('a' + n % 26);
}

// The child: commits frame after frame, each writing the counter and a set of keys that must agree
// with it; after each commit returns, reports the counter through the pipe. Never returns.
[[noreturn]] void WriterLoop(const std::filesystem::path& dir, int report_fd) {
  SqlitePrefs p(dir);
  int32_t n = p.GetInt("counter");
  for (;;) {
    ++n;
    p.SetInt("counter", n);
    for (int k = 0; k < kSetSize; ++k) p.SetInt(fmt::format("set{}", k), n);
    p.SetString("set_text", std::to_string(n));
    p.SetFloat("set_float", static_cast<float>(n) * 0.5f);
    p.SetString("set_blob", std::string(kBlobSize, BlobChar(n)));
    if (n % 3 == 0)
      p.DeleteKey("set_sometimes");
    else
      p.SetInt("set_sometimes", n);
    p.EndFrame();
    if (p.pending()) _exit(3);  // a commit failed: the parent sees a short count and fails
    if (write(report_fd, &n, sizeof n) != sizeof n) _exit(4);
    if (n % 25 == 0) p.Save();  // checkpoints get cut short too
  }
}

void ExpectOneFrame(const SqlitePrefs& p, int32_t n) {
  for (int k = 0; k < kSetSize; ++k) EXPECT_EQ(p.GetInt(fmt::format("set{}", k), -1), n);
  EXPECT_EQ(p.GetString("set_text"), std::to_string(n));
  EXPECT_EQ(p.GetFloat("set_float", -1), static_cast<float>(n) * 0.5f);
  EXPECT_EQ(p.GetString("set_blob"), std::string(kBlobSize, BlobChar(n)));
  EXPECT_EQ(p.HasKey("set_sometimes"), n % 3 != 0);
  if (n % 3 != 0) {
    EXPECT_EQ(p.GetInt("set_sometimes"), n);
  }
}

using SqliteCrashTest = test::SaveDirTest;

TEST_F(SqliteCrashTest, AKilledWriterNeverLosesACommittedFrameNorDamagesTheFile) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, 6000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);

  int32_t on_disk = 0;  // what the last reopen found
  int rounds = 0, rounds_with_progress = 0, rounds_past_a_commit = 0;
  for (; rounds < 60 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      WriterLoop(dir, fds[1]);
    }
    close(fds[1]);
    // Most rounds wait for the writer's first commit, so that the kill lands while it is writing
    // however loaded the machine is; every fifth kill comes blind, during the open as often as not.
    if (rounds % 5 != 0) {
      pollfd ready{fds[0], POLLIN, 0};
      ASSERT_EQ(poll(&ready, 1, 10000), 1) << "the writer made no commit in 10 s";
      ++rounds_past_a_commit;
    }
    usleep(static_cast<useconds_t>(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    int32_t reported = 0, got = 0;
    while (read(fds[0], &got, sizeof got) == sizeof got) reported = got;
    close(fds[0]);

    SCOPED_TRACE(fmt::format("round {}: reported {}", rounds, reported));
    SqlitePrefs p(dir);
    ASSERT_TRUE(p.on_disk());
    ASSERT_TRUE(warnings().empty()) << warnings()[0];
    ASSERT_TRUE(Entries(".damaged-").empty());
    const int32_t n = p.GetInt("counter");
    EXPECT_GE(n, reported) << "a committed frame was lost";
    EXPECT_GE(n, on_disk) << "an earlier round's frame was lost";
    if (n > 0) ExpectOneFrame(p, n);
    if (n > on_disk) ++rounds_with_progress;
    on_disk = n;
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
  // Every round that waited for a commit must have found more on disk than the round before.
  EXPECT_GE(rounds_with_progress, rounds_past_a_commit) << rounds << " rounds";
  std::printf("%d rounds, %d with progress, %d frames committed\n", rounds, rounds_with_progress,
              on_disk);
}

}  // namespace
}  // namespace qm
