// A run's configuration as the App applies it: a bad file or pair stops the run before anything is
// written, --servers and --offline reach the engine's services, and the cipher's pair comes from
// the environment or is the install's own, made once and never shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cipher_keys.h"
#include "engine/debug.h"
#include "persistence/crypt.h"
#include "platform/files.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Both test values are 32 characters long and begin with the same eight, "TestOnly", so a leak of
// either one's opening is caught by the search in the last pair test.
constexpr const char* kKey = "TestOnly-key-0123456789abcdefghi";
constexpr const char* kIv = "TestOnly-iv-ABCDEFGHIJKLMNOPQRST";

// The map is taken by value and copied into the lambda, so the lookup may outlive the braces it
// was built from. A name that is absent gives nullopt, which keeps variables of the real
// environment out of the tests.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Each test works in a folder named after itself, so tests run side by side do not share files.
// The two streams collect everything from all the Apps of one test, so a test that needs one run's
// text alone clears them first.
class AppConfig : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_app_config_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Built from dir, so it must stay declared after it. The folder is deliberately not created
  // here: its absence is what shows that a stopped run wrote nothing.
  fs::path save = dir / "save";
  std::ostringstream out, err;

  AppConfig() {
    // Clears what an interrupted earlier run may have left, since an old save folder would already
    // hold a pair.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~AppConfig() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    // Names may hold folders, as "state/ca.pem" does, so the parents are made first.
    fs::create_directories(p.parent_path());
    WriteText(p, text);
    return p;
  }
  AppOptions Options() const {
    AppOptions o;
    o.headless = true;
    o.save_dir = save;
    o.content_dir = QM_CONTENT_DIR;
    o.lang = "en";
    o.scene = "Demo";
    // Two frames let Run end by itself.
    o.frames = 2;
    return o;
  }
  // Gives a complete servers file with a relative ca_file. The IPv6 host is quoted because YAML
  // would otherwise read its opening bracket as the start of a list.
  fs::path Servers() {
    Write("state/ca.pem", "pem\n");
    return Write("servers.yaml",
                 "app_host: 127.0.0.1:4431\ncontent_host: localhost:4432\n"
                 "fallback_host: \"[::1]:4433\"\nca_file: state/ca.pem\n");
  }
};

TEST_F(AppConfig, ABadConfigurationStopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string servers;  // the --servers file's text; empty: no --servers
    std::string problem;
  };
  const std::string services = Write("services.yaml", "app_host: a.example\nbanner: x\n").string();
  // Each case breaks one source: a services file, a servers file with a bad port, one with a
  // missing host, half a cipher pair, and a secrets path that names no file. The line numbers
  // count from 1, so "banner", on the second line of services.yaml, is reported as :2.
  const Case cases[] = {
      {{{"QUENMORA_SERVICES", services}}, "", "services.yaml:2: unknown key 'banner'"},
      {{},
       "app_host: a.example\ncontent_host: c.example\nfallback_host: f.example:0\n",
       "servers.yaml:3: fallback_host: \"f.example:0\""},
      {{}, "app_host: a.example\n", "servers.yaml: content_host is missing"},
      {{{"QUENMORA_CRYPT_KEY", kKey}}, "", "QUENMORA_CRYPT_IV: is not set"},
      {{{"QUENMORA_SECRETS", (dir / "gone.yaml").string()}}, "", "gone.yaml: no such file"},
  };
  for (const Case& c : cases) {
    AppOptions o = Options();
    if (!c.servers.empty()) o.servers_file = Write("servers.yaml", c.servers);
    // Without this the text of an earlier case could satisfy the searches of a later one.
    err.str("");
    App app(o, out, err, Env(c.env));
    EXPECT_EQ(app.Run(), 1) << c.problem;
    EXPECT_NE(err.str().find(c.problem), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("not started"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(save)) << c.problem;  // no save folder, no key, no store
  }
}

TEST_F(AppConfig, ServersAndOfflineReachTheEnginesServices) {
  for (const bool offline : {false, true}) {
    AppOptions o = Options();
    o.servers_file = Servers();
    o.offline = offline;
    App app(o, out, err, Env({}));
    ASSERT_TRUE(app.Init()) << err.str();
    const ServiceConfig* s = app.engine().platform().services;
    ASSERT_EQ(s, &app.services());
    EXPECT_EQ(s->app_host, "127.0.0.1:4431");
    EXPECT_EQ(s->content_host, "localhost:4432");
    EXPECT_EQ(s->fallback_host, "[::1]:4433");
    // The file says "state/ca.pem"; the expected path is that one joined to the folder of
    // servers.yaml, not to the working directory.
    EXPECT_EQ(s->ca_file, (dir / "state" / "ca.pem").string());
    EXPECT_EQ(s->bundle, "");  // the committed placeholder
    EXPECT_EQ(app.host().Facts().network_reachable, !offline);
    EXPECT_EQ(app.engine().platform().host->Facts().network_reachable, !offline);
  }
  // The committed placeholders: the services are there, with no hosts (nothing is sent).
  App app(Options(), out, err, Env({}));
  ASSERT_TRUE(app.Init()) << err.str();
  ASSERT_NE(app.engine().platform().services, nullptr);
  EXPECT_EQ(app.engine().platform().services->content_host, "");
  EXPECT_TRUE(app.host().Facts().network_reachable);
}

TEST_F(AppConfig, WithNoPairConfiguredTheInstallMakesItsOwnAndKeepsIt) {
  std::string first_cipher;
  // Each pass destroys its App before the next begins, so the second one can know the pair only
  // from the save folder. Comparing ciphertexts compares pairs, because the same text under the
  // same pair gives the same result here.
  for (int run = 0; run < 2; ++run) {
    App app(Options(), out, err, Env({}));
    ASSERT_TRUE(app.Init()) << err.str();
    ASSERT_TRUE(Crypt::Configured());
    const std::string cipher = Crypt::Encrypt("cookie");
    EXPECT_EQ(Crypt::Decrypt(cipher), "cookie");
    if (run == 0) first_cipher = cipher;
    EXPECT_EQ(cipher, first_cipher);  // the same pair on the next start
  }
  EXPECT_TRUE(fs::is_regular_file(save / kInstallCipherFile));
  // No server configured: nothing would reach one, so nothing is said.
  EXPECT_EQ(err.str(), "");

  // Another install's pair is another pair.
  AppOptions other = Options();
  other.save_dir = dir / "other";
  App app(other, out, err, Env({}));
  ASSERT_TRUE(app.Init());
  EXPECT_NE(Crypt::Encrypt("cookie"), first_cipher);
}

TEST_F(AppConfig, WithServersTheInstallsOwnPairIsReportedOnceARun) {
  AppOptions o = Options();
  o.servers_file = Servers();
  App app(o, out, err, Env({}));
  ASSERT_EQ(app.Run(), 0) << err.str();
  const std::string e = err.str();
  const std::string notice = "the server will not be able to read the install cookie";
  ASSERT_NE(e.find(notice), std::string::npos) << e;
  // The second search starts one character after the first hit, so finding nothing means the
  // notice appeared exactly once.
  EXPECT_EQ(e.find(notice, e.find(notice) + 1), std::string::npos) << e;
}

TEST_F(AppConfig, AConfiguredPairIsUsedStoredNowhereAndNeverShown) {
  std::vector<std::string> log;
  // The sink lambda captures nothing, so it reaches this test's log through a static pointer,
  // which is set before the sink is installed and cleared after it is removed.
  static std::vector<std::string>* sink = nullptr;
  sink = &log;
  Debug::SetSink([](std::string_view level, std::string_view text) {
    sink->push_back(std::string(level) + " " + std::string(text));
  });
  AppOptions o = Options();
  o.verbose = true;
  o.servers_file = Servers();
  std::string cipher;
  {
    // The inner scope ends the App while the sink is still installed, so lines logged during its
    // shutdown are searched too. The cipher is taken while the App is still alive.
    App app(o, out, err, Env({{"QUENMORA_CRYPT_KEY", kKey}, {"QUENMORA_CRYPT_IV", kIv}}));
    const int status = app.Run();
    cipher = Crypt::Encrypt("cookie");
    EXPECT_EQ(status, 0) << err.str();
  }
  Debug::SetSink(nullptr);
  Debug::SetVerbose(false);
  sink = nullptr;
  // Configuring the same pair by hand and getting the same ciphertext proves that the run used the
  // given pair and not one of its own.
  Crypt::Configure(kKey, kIv);
  EXPECT_EQ(cipher, Crypt::Encrypt("cookie"));
  EXPECT_FALSE(fs::exists(save / kInstallCipherFile));
  EXPECT_EQ(err.str().find("install cookie"), std::string::npos) << err.str();
  // An empty log would let the search below pass without having looked at anything.
  EXPECT_FALSE(log.empty());
  std::vector<std::string> seen = log;
  seen.push_back(out.str());
  seen.push_back(err.str());
  // Looks for pieces as well as whole values. A 32-character value is cut into seven overlapping
  // windows of eight, starting at 0, 4 and so on up to 24, so any leaked stretch of 11 characters
  // or more contains a full window.
  for (const std::string& text : seen)
    for (const std::string secret : {kKey, kIv})
      for (size_t at = 0; at + 8 <= secret.size(); at += 4)
        EXPECT_EQ(text.find(secret.substr(at, 8)), std::string::npos) << text;
}

TEST_F(AppConfig, TheContentCheckChecksTheCommittedConfiguration) {
  const fs::path content = dir / "content";
  // The check runs on a copy, so the committed files stay as they are while two of them are
  // spoiled.
  fs::copy(QM_CONTENT_DIR, content, fs::copy_options::recursive);
  WriteText(content / "config/services.yaml", "app_host: \"\"\nand_aid: \"123\"\nads: {}\n");
  WriteText(content / "config/crypt.yaml", "key: \"\"\n");
  AppOptions o = Options();
  o.check_content = true;
  o.content_dir = content;
  App app(o, out, err, Env({}));
  // One run must report all three problems across both files, so the check may not stop at the
  // first one it meets.
  EXPECT_EQ(app.Run(), 1);
  const std::string e = err.str();
  EXPECT_NE(e.find("config/services.yaml:2: and_aid: \"123\" must be 5 digits"), std::string::npos)
      << e;
  EXPECT_NE(e.find("config/services.yaml:3: unknown key 'ads'"), std::string::npos) << e;
  EXPECT_NE(e.find("config/crypt.yaml: 'iv' is missing"), std::string::npos) << e;
}

}  // namespace
}  // namespace qm
