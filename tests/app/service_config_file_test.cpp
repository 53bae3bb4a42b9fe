// The service configuration files: the server address form, the committed placeholders, an
// override file's good and bad values (each problem with its file and line, nothing half taken),
// the --servers file, and where the override file is looked for.
#include "app/service_config_file.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/files.h"
#include "support/config_fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

using test::Env;
using test::Joined;

TEST(HostPort, AcceptsHostNamesAndAddressesWithAnOptionalPort) {
  // An empty answer from HostPortProblem means the text is good. The ports 1 and 65535 are the two
  // ends of the allowed range, and an IPv6 address counts only in brackets, which keep its colons
  // apart from the one before the port.
  for (const char* good :
       {"example.org", "example.org:8443", "localhost", "a-b.example", "x1.example:1", "127.0.0.1",
        "127.0.0.1:65535", "[::1]", "[::1]:443", "[2001:db8::7]:8080", "EXAMPLE.org"})
    EXPECT_EQ(HostPortProblem(good), "") << good;
}

TEST(HostPort, RefusesEverythingElseSayingWhy) {
  struct Case {
    const char* text;
    const char* why;
  };
  // The reason depends on how the text is wrong. The five-digit ports 65536 and 99999 are above
  // 65535, but 123456 has six digits and, like 080 and +80, is not taken as a port number at all.
  // 1.2.3 is made of digits and dots only and is judged as an IPv4 address, while example.123 has
  // a name in it but ends in a number, so it is neither kind.
  const Case cases[] = {
      {"", "is empty"},
      {"https://example.org", "has a scheme"},
      {"example.org/velmarisk", "has a path"},
      {"user@example.org", "has user info"},
      {"user:pw@example.org", "has user info"},
      {"example.org?x=1", "has a query"},
      {"example.org#top", "has a query or fragment"},
      {"exa mple.org", "spaces"},
      {" example.org", "spaces"},
      {"example.org\t", "spaces"},
      {"example.org:", "no port after it"},
      {"example.org:0", "port that is not a number from 1 to 65535"},
      {"example.org:080", "port that is not a number"},
      {"example.org:+80", "port that is not a number"},
      {"example.org:65536", "above 65535"},
      {"example.org:99999", "above 65535"},
      {"example.org:123456", "port that is not a number"},
      {":8080", "no host before ':'"},
      {"::1", "IPv6 address without brackets"},
      {"[::1", "'[' without ']'"},
      {"[nothost]:80", "no valid IPv6 address"},
      {"[::1]8080", "text after ']'"},
      {"[::1]:0", "port that is not a number"},
      {"1.2.3", "not a valid IPv4 address"},
      {"1.2.3.256", "not a valid IPv4 address"},
      {"01.2.3.4", "not a valid IPv4 address"},
      {"example.123", "neither a host name nor an IPv4 address"},
      {"-example.org", "starts or ends with '-'"},
      {"example-.org", "starts or ends with '-'"},
      {"example..org", "empty name between dots"},
      {"example.org.", "empty name between dots"},
      {"ex_ample.org", "the character '_'"},
      {"example.org;rm", "the character ';'"},
      {"exam\"ple.org", "the character '\"'"},
  };
  for (const Case& c : cases) {
    const std::string why = HostPortProblem(c.text);
    EXPECT_NE(why.find(c.why), std::string::npos) << "\"" << c.text << "\": " << why;
  }
  // 64 letters in one name, one more than the 63 allowed between dots.
  EXPECT_NE(HostPortProblem(std::string(64, 'a') + ".example").find("longer than 63"),
            std::string::npos);
}

// Gives each test an empty folder of its own, named after it, and removes it afterwards. The tests
// write their YAML files there and pass the paths on; the committed file is read from
// QM_CONTENT_DIR instead.
class ConfigFiles : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_service_config_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  ConfigFiles() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ConfigFiles() override { fs::remove_all(dir); }
  // Makes missing folders on the way and returns the full path. Writing the same name again
  // replaces the text, which the loops over cases rely on.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    WriteText(p, text);
    return p;
  }
};

// Git holds placeholders only, and every key is written out (the file documents them all).
TEST_F(ConfigFiles, TheCommittedFileNamesEveryKeyWithAnEmptyValue) {
  const fs::path file = fs::path(QM_CONTENT_DIR) / kServicesFile;
  ServiceConfig c;
  // Set beforehand so that the merge has something to clear; in a config that starts empty the
  // check below would prove nothing.
  c.app_host = "kept.example";
  Problems problems;
  ASSERT_TRUE(MergeServicesFile(file, kServicesFile, &c, &problems)) << Joined(problems);
  EXPECT_EQ(c.app_host, "");  // named in the file: set, to its empty placeholder
  int values = 0;
  const YAML::Node root = YAML::LoadFile(file.string());
  for (const auto& kv : root) {
    // A mapping is one platform's group of ad units, so its entries are counted one by one and the
    // group itself is not.
    if (kv.second.IsMap()) {
      for (const auto& unit : kv.second) {
        EXPECT_EQ(unit.second.as<std::string>(), "") << kv.first << "." << unit.first;
        ++values;
      }
    } else {
      EXPECT_EQ(kv.second.as<std::string>(), "") << kv.first;
      ++values;
    }
  }
  // Comes to 29. A key added to or dropped from the committed file changes the count, so this line
  // has to change with it.
  EXPECT_EQ(values, 21 + 2 * 4);  // every string of ServiceConfig, the ad units per platform
}

TEST_F(ConfigFiles, AnOverrideSetsTheKeysItNamesAndKeepsTheRest) {
  // Has to exist, since the merge refuses a ca_file that points nowhere.
  Write("ca/local.pem", "not checked here\n");
  const fs::path file = Write("services.yaml",
                              "app_host: app.example:8443\n"
                              "content_host: \"[::1]:9000\"\n"
                              "ca_file: ca/local.pem\n"
                              "bundle: com.example.quenmora\n"
                              "and_aid: '01234'\n"
                              "mail_address: team+games@example.org\n"
                              "android_store_url: https://store.example/app?id=1\n"
                              "android_units:\n"
                              "  reward: 0123456789abcdef\n"
                              "  mrec: ~\n"
                              "ad_sdk_key: Ab-9_x.Y\n"
                              "attribution_key: attrib_2\n");
  ServiceConfig c;
  // Neither of these two values is named in the override. The banner sits in a group that the file
  // does name, so its survival shows that units are merged one by one and a group is not replaced
  // as a whole.
  c.fallback_host = "fallback.example";
  c.android_units.banner = "fedcba9876543210";
  Problems problems;
  ASSERT_TRUE(MergeServicesFile(file, "services.yaml", &c, &problems)) << Joined(problems);
  EXPECT_EQ(c.app_host, "app.example:8443");
  EXPECT_EQ(c.content_host, "[::1]:9000");
  EXPECT_EQ(c.fallback_host, "fallback.example");
  EXPECT_EQ(c.ca_file, (dir / "ca" / "local.pem").string());  // relative to the file's folder
  EXPECT_EQ(c.bundle, "com.example.quenmora");
  // The leading zero survives because the id is kept as text, not as a number.
  EXPECT_EQ(c.and_aid, "01234");
  EXPECT_EQ(c.mail_address, "team+games@example.org");
  EXPECT_EQ(c.android_store_url, "https://store.example/app?id=1");
  EXPECT_EQ(c.android_units.reward, "0123456789abcdef");
  // The YAML null ~ is read as an empty text.
  EXPECT_EQ(c.android_units.mrec, "");
  EXPECT_EQ(c.android_units.banner, "fedcba9876543210");
  EXPECT_EQ(c.ad_sdk_key, "Ab-9_x.Y");
  EXPECT_EQ(c.attribution_key, "attrib_2");
  // An empty file changes nothing.
  const ServiceConfig before = c;
  ASSERT_TRUE(MergeServicesFile(Write("empty.yaml", ""), "empty.yaml", &c, &problems));
  EXPECT_EQ(c.app_host, before.app_host);
}

TEST_F(ConfigFiles, EveryBadValueIsAProblemAtItsLineAndNothingIsTaken) {
  struct Case {
    std::string text;
    std::string problem;  // "services.yaml:LINE: ..." expected in the problems
  };
  const Case cases[] = {
      {"app_host: ok.example\nhosts: x\n", "services.yaml:2: unknown key 'hosts'"},
      {"app_host: a.example\napp_host: b.example\n", "services.yaml:2: 'app_host' is given twice"},
      {"content_host: https://c.example/\n",
       "services.yaml:1: content_host: \"https://c.example/\""},
      {"fallback_host: \"f.example:70000\"\n", "services.yaml:1: fallback_host"},
      {"and_aid: 1234\n", "services.yaml:1: and_aid: \"1234\" must be 5 digits"},
      {"ios_aid: 12a45\n", "services.yaml:1: ios_aid: \"12a45\" must be 5 digits"},
      {"line_url: http://line.example/\n",
       "services.yaml:1: line_url: \"http://line.example/\" "
       "is not an https address"},
      {"twitter_url: javascript:alert(1)\n", "is not an https address"},
      // The networks' web hosts are hosts: the scheme is always https, never configured.
      {"twitter_web_host: http://twitter.example\n",
       "services.yaml:1: twitter_web_host: \"http://twitter.example\""},
      {"line_web_host: \"line.example/R\"\n", "services.yaml:1: line_web_host"},
      {"report_url: https://r.example/a b\n", "services.yaml:1: report_url"},
      {"bundle: quenmora\n", "at least two names"},
      {"bundle: com.1example\n", "services.yaml:1: bundle"},
      {"mail_address: nobody\n", "is not a mail address"},
      {"mail_address: a@b@c.example\n", "is not a mail address"},
      {"mail_address: \"a b@c.example\"\n", "before '@'"},
      {"\n\nios_units:\n  reward: 0123456789ABCDEF\n",
       "services.yaml:4: ios_units.reward: \"0123456789ABCDEF\" must be 16 lowercase"},
      {"android_units:\n  banner: 0123456789abcde\n", "must be 16 lowercase hexadecimal"},
      {"android_units:\n  video: 0123456789abcdef\n",
       "services.yaml:2: unknown key "
       "'android_units.video'"},
      {"android_units: 0123456789abcdef\n", "android_units must be a mapping"},
      {"attribution_key: Adjust\n", "must be a name in lower case"},
      {"app_host: [a, b]\n", "services.yaml:1: app_host must be a text"},
      {"ca_file: nowhere.pem\n", "services.yaml:1: ca_file: no such file"},
      {"app_host: x\n  content_host: y\n", "services.yaml:2: "},
      {"- a\n- b\n", "services.yaml:1: expected a mapping"},
      {"app_host: \"open\n", "services.yaml:"},
      // Refused before yaml-cpp reads it, saying why.
      {"app_host: x\nandroid_units: " + std::string(100'000, '['),
       "services.yaml:2: nesting deeper than 64"},
      {[] {
         std::string text = "app_host: &a x.example\nbundle: [";
         for (int i = 0; i < 1001; ++i) text += "*a, ";
         return text + "]\n";
       }(),
       "services.yaml:2: more than 1000 aliases"},
  };
  for (const Case& c : cases) {
    const fs::path file = Write("services.yaml", c.text);
    ServiceConfig config;
    config.app_host = "kept.example";
    Problems problems;
    EXPECT_FALSE(MergeServicesFile(file, "services.yaml", &config, &problems)) << c.text;
    const std::string all = Joined(problems);
    EXPECT_NE(all.find(c.problem), std::string::npos) << c.text << "\n" << all;
    EXPECT_EQ(config.app_host, "kept.example") << c.text;  // a bad file sets nothing
  }
}

// A key is never quoted back, not even when it is wrong.
TEST_F(ConfigFiles, ABadSdkKeyIsNamedButNotQuoted) {
  const fs::path file = Write("services.yaml", "ad_sdk_key: \"s3cr3t value\"\n");
  ServiceConfig c;
  Problems problems;
  EXPECT_FALSE(MergeServicesFile(file, "services.yaml", &c, &problems));
  const std::string all = Joined(problems);
  // The host and id problems above repeat the bad value; this one gives only the file, line and
  // key name, so the key does not end up wherever problems are printed.
  EXPECT_NE(all.find("services.yaml:1: ad_sdk_key must be printable ASCII"), std::string::npos)
      << all;
  EXPECT_EQ(all.find("s3cr3t"), std::string::npos) << all;
}

TEST_F(ConfigFiles, AServersFileSetsTheThreeHostsAndItsAuthorities) {
  Write("state/ca.pem", "pem\n");
  // The ca_file path climbs out of run/ and is resolved from the file's own folder, not the
  // working directory. The expected string has no ".." left in it, so the result has to be
  // normalised as well.
  const fs::path file = Write("run/servers.yaml",
                              "app_host: 127.0.0.1:4431\n"
                              "content_host: 127.0.0.1:4432\n"
                              "fallback_host: localhost:4433\n"
                              "ca_file: ../state/ca.pem\n");
  ServiceConfig c;
  c.bundle = "com.example.kept";
  Problems problems;
  ASSERT_TRUE(MergeServersFile(file, &c, &problems)) << Joined(problems);
  EXPECT_EQ(c.app_host, "127.0.0.1:4431");
  EXPECT_EQ(c.content_host, "127.0.0.1:4432");
  EXPECT_EQ(c.fallback_host, "localhost:4433");
  EXPECT_EQ(c.ca_file, (dir / "state" / "ca.pem").string());
  EXPECT_EQ(c.bundle, "com.example.kept");
  // Without ca_file the system's authorities are trusted, not an earlier file's.
  ASSERT_TRUE(MergeServersFile(
      Write("s2.yaml", "app_host: a.example\ncontent_host: c.example\nfallback_host: f.example\n"),
      &c, &problems));
  // c still held the first file's ca.pem before this merge, so an empty value shows that it was
  // cleared.
  EXPECT_EQ(c.ca_file, "");
}

TEST_F(ConfigFiles, ABadServersFileNamesTheFileAndTheKey) {
  const std::string hosts =
      "app_host: a.example\ncontent_host: c.example\nfallback_host: f.example\n";
  struct Case {
    std::string text;
    std::string problem;  // after "<file>:"
  };
  // A servers file is stricter than an override: all three hosts are required and must not be
  // empty, and bundle, a good key in services.yaml, is unknown here. A missing key has no line to
  // point at, so its expected text starts with a space where the others start with a line number.
  const Case cases[] = {
      {"app_host: a.example\ncontent_host: c.example\n", " fallback_host is missing"},
      {"app_host: \"\"\ncontent_host: c.example\nfallback_host: f.example\n",
       "1: app_host is empty"},
      {"app_host: a.example\ncontent_host: c.example/x\nfallback_host: f.example\n",
       "2: content_host: \"c.example/x\" has a path"},
      {hosts + "fallback: x.example\n", "4: unknown key 'fallback'"},
      {hosts + "bundle: com.example.x\n", "4: unknown key 'bundle'"},
      {hosts + "ca_file: missing.pem\n", "4: ca_file: no such file"},
      {"app_host: ftp://a.example\ncontent_host: c.example\nfallback_host: f.example\n",
       "1: app_host: \"ftp://a.example\" has a scheme"},
  };
  for (const Case& c : cases) {
    const fs::path file = Write("servers.yaml", c.text);
    ServiceConfig config;
    config.content_host = "kept.example";
    Problems problems;
    EXPECT_FALSE(MergeServersFile(file, &config, &problems)) << c.text;
    const std::string all = Joined(problems);
    EXPECT_NE(all.find(file.string() + ":" + c.problem), std::string::npos) << c.text << "\n"
                                                                            << all;
    EXPECT_EQ(config.content_host, "kept.example");
  }
}

// The committed placeholders, then the user's override, then --servers; QUENMORA_SERVICES first,
// else the XDG folder, else ~/.config.
TEST_F(ConfigFiles, TheOverrideFileIsFoundByTheEnvironmentAndServersComeLast) {
  // Each file gives a different app_host, so the host that comes out tells which file won.
  const fs::path named = Write("named.yaml", "app_host: named.example\nbundle: com.example.a\n");
  Write("xdg/quenmora/services.yaml", "app_host: xdg.example\n");
  Write("home/.config/quenmora/services.yaml", "app_host: home.example\n");
  const fs::path servers = Write(
      "servers.yaml", "app_host: s.example\ncontent_host: c.example\nfallback_host: f.example\n");
  struct Case {
    std::map<std::string, std::string> env;
    fs::path servers;
    const char* app_host;
  };
  const std::string xdg = (dir / "xdg").string(), home = (dir / "home").string();
  // Without an environment, or with a HOME that has no such file, the committed placeholder
  // remains and app_host is empty. An empty XDG_CONFIG_HOME counts as unset, and the search goes
  // on to .config under HOME. In the last case both files set app_host and s.example wins, as the
  // servers file is merged after named.yaml.
  const Case cases[] = {
      {{}, {}, ""},
      {{{"HOME", (dir / "nobody").string()}}, {}, ""},
      {{{"HOME", home}}, {}, "home.example"},
      {{{"XDG_CONFIG_HOME", xdg}, {"HOME", home}}, {}, "xdg.example"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", home}}, {}, "home.example"},
      {{{"QUENMORA_SERVICES", named.string()}, {"XDG_CONFIG_HOME", xdg}}, {}, "named.example"},
      {{{"QUENMORA_SERVICES", named.string()}}, servers, "s.example"},
  };
  for (const Case& c : cases) {
    ServiceConfig config;
    Problems problems;
    ASSERT_TRUE(LoadServiceConfig(QM_CONTENT_DIR, Env(c.env), c.servers, &config, &problems))
        << Joined(problems);
    EXPECT_EQ(config.app_host, c.app_host);
  }
  ServiceConfig config;
  Problems problems;
  ASSERT_TRUE(LoadServiceConfig(QM_CONTENT_DIR, Env({{"QUENMORA_SERVICES", named.string()}}),
                                servers, &config, &problems));
  EXPECT_EQ(config.bundle, "com.example.a");  // --servers changes only the hosts and ca_file
  EXPECT_EQ(config.content_host, "c.example");
}

TEST_F(ConfigFiles, ANamedOverrideThatIsNotThereOrIsBadStopsTheLoad) {
  const fs::path bad = Write("bad.yaml", "content_host: c.example\nsome_key: 1\n");
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "absent.yaml").string(), "absent.yaml: no such file (named by QUENMORA_SERVICES)"},
      {bad.string(), "bad.yaml:2: unknown key 'some_key'"},
  };
  for (const auto& [file, problem] : cases) {
    ServiceConfig config;
    config.content_host = "kept.example";
    Problems problems;
    // A file that the variable names must be there, whereas one missing from the default places is
    // skipped.
    EXPECT_FALSE(LoadServiceConfig(QM_CONTENT_DIR, Env({{"QUENMORA_SERVICES", file}}), {}, &config,
                                   &problems));
    EXPECT_NE(Joined(problems).find(problem), std::string::npos) << Joined(problems);
    // The committed file names content_host with an empty value. Merged straight into config it
    // would have cleared this one before the override failed, so kept.example shows that a failed
    // load leaves the caller's config as it was.
    EXPECT_EQ(config.content_host, "kept.example");
  }
}

}  // namespace
}  // namespace qm
