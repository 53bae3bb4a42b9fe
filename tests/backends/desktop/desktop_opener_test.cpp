// The desktop opener: an address that passes the rule reaches the opener program as exactly one
// argument, with no shell between (characters a shell would act on stay text); refused addresses
// and a program that cannot be started start nothing and say so.
#include "backends/desktop/desktop_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/log_capture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open that writes its argument count and arguments to a file.
struct FakeOpener {
  FakeOpener()
      : dir(fs::temp_directory_path() / ("qm_opener_" + std::to_string(std::random_device{}()))) {
    fs::create_directories(dir);
    program = (dir / "opener").string();
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"" +
                                  (dir / "args").string() + "\"\n";
    ::chmod(program.c_str(), 0755);
  }
  ~FakeOpener() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Args() const {
    std::ifstream in(dir / "args");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path dir;
  std::string program;
};

TEST(DesktopOpener, AnAllowedAddressIsOneArgumentWithNoShellBetween) {
  FakeOpener fake;
  DesktopOpener opener(fake.program);
  const std::string marker = (fake.dir / "ran").string();
  const std::string tricky = "https://share.example/?q=$(touch%20" + marker + ");`id`|x&y";
  const std::string mail = "mailto:support@example.org?subject=%E3%82%AFverandroid_100";
  // One at a time: two openers running at once may write in either order.
  EXPECT_TRUE(opener.Open(tricky));
  EXPECT_EQ(opener.WaitAll(), 0);
  EXPECT_TRUE(opener.Open(mail));
  EXPECT_EQ(opener.WaitAll(), 0);
  EXPECT_EQ(fake.Args(), "1\n" + tricky + "\n1\n" + mail + "\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(DesktopOpener, RefusedAddressesStartNothing) {
  FakeOpener fake;
  DesktopOpener opener(fake.program);
  test::LogCapture log;
  for (const char* url : {"http://plain.example/", "javascript:alert(1)", "file:///etc/passwd",
                          "--help", "mailto:a@example.org,b@example.org", ""}) {
    std::string why;
    EXPECT_FALSE(opener.Open(url, &why)) << url;
    EXPECT_NE(why.find("neither an https nor a mail address"), std::string::npos) << why;
  }
  EXPECT_EQ(opener.WaitAll(), 0);
  EXPECT_EQ(fake.Args(), "");
  EXPECT_EQ(log.lines().size(), 6u);
}

TEST(DesktopOpener, AProgramThatCannotStartIsAFailure) {
  DesktopOpener opener("/nonexistent/quenmora-opener");
  test::LogCapture log;
  std::string why;
  EXPECT_FALSE(opener.Open("https://store.example/", &why));
  EXPECT_NE(why.find("cannot start"), std::string::npos) << why;
  ASSERT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace qm
