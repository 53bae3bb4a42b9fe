// Where the cipher's key and IV come from: the environment before the secrets file before the
// packaged file, half or malformed pairs refused without quoting them, and the install's own pair
// made once, kept readable by its owner only, and never replaced when damaged.
#include "app/cipher_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/files.h"
#include "support/config_fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Test-only pairs.
constexpr const char* kKeyA = "AAAAaaaa1111bbbbBBBB2222ccccCCCC";
// All four strings are 32 characters long, the length a valid key or IV has in these tests; the
// cases below make wrong ones by adding a character or cutting some off.
constexpr const char* kIvA = "ivA-ivA-ivA-ivA-ivA-ivA-ivA-ivA-";
constexpr const char* kKeyB = "BBBBbbbb3333ddddDDDD4444eeeeEEEE";
constexpr const char* kIvB = "ivB_ivB_ivB_ivB_ivB_ivB_ivB_ivB_";

using test::Env;
using test::Joined;

// Gives each test a folder of its own, named after the test, with a content folder whose
// crypt.yaml holds empty placeholders, so no pair is packaged until a test writes one.
class CipherKeysTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_cipher_keys_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Built from dir, so it has to stay declared after it: members are initialised in declaration
  // order.
  fs::path content = dir / "content";
  CipherKeysTest() {
    fs::remove_all(dir);
    Write("content/config/crypt.yaml", "key: \"\"\niv: \"\"\n");
  }
  ~CipherKeysTest() override { fs::remove_all(dir); }
  // Takes a path relative to dir and makes the folders on the way. An absolute name would replace
  // dir in the join and write outside it.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    WriteText(p, text);
    return p;
  }
  static std::string Secrets(const std::string& key, const std::string& iv) {
    return "crypt_key: \"" + key + "\"\ncrypt_iv: \"" + iv + "\"\n";
  }
};

TEST_F(CipherKeysTest, TheEnvironmentComesFirstThenTheSecretsFileThenThePackagedPair) {
  // The named file holds pair A and the XDG one pair B, so the key that comes back tells which
  // file was read. Both get mode 0600, since the loop expects an empty warning.
  const fs::path named = Write("named.yaml", Secrets(kKeyA, kIvA));
  ::chmod(named.c_str(), 0600);
  Write("xdg/quenmora/secrets.yaml", Secrets(kKeyB, kIvB));
  ::chmod((dir / "xdg/quenmora/secrets.yaml").c_str(), 0600);
  const std::string xdg = (dir / "xdg").string();
  struct Case {
    std::map<std::string, std::string> env;
    // Null when no pair is to be found; source is then not compared.
    const char* key;
    CipherKeys::Source source;
  };
  const Case cases[] = {
      {{{"QUENMORA_CRYPT_KEY", kKeyB},
        {"QUENMORA_CRYPT_IV", kIvB},
        {"QUENMORA_SECRETS", named.string()}},
       kKeyB,
       CipherKeys::Source::Environment},
      {{{"QUENMORA_SECRETS", named.string()}, {"XDG_CONFIG_HOME", xdg}},
       kKeyA,
       CipherKeys::Source::SecretsFile},
      {{{"XDG_CONFIG_HOME", xdg}}, kKeyB, CipherKeys::Source::SecretsFile},
      {{{"HOME", (dir / "xdg").string()}}, nullptr, {}},  // ~/.config/quenmora: not there
      {{}, nullptr, {}},
      // Empty variables count as unset.
      {{{"QUENMORA_CRYPT_KEY", ""}, {"QUENMORA_CRYPT_IV", ""}, {"QUENMORA_SECRETS", ""}},
       nullptr,
       {}},
  };
  for (const Case& c : cases) {
    std::optional<CipherKeys> keys;
    Problems problems;
    // Finding nothing is a success with keys left empty; false is kept for a pair or file that is
    // wrong. So the call must return true in all six cases, the three without a key included.
    ASSERT_TRUE(FindConfiguredCipherKeys(Env(c.env), content, &keys, &problems))
        << Joined(problems);
    if (!c.key) {
      EXPECT_FALSE(keys.has_value());
      continue;
    }
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->key, c.key);
    EXPECT_EQ(keys->source, c.source);
    EXPECT_EQ(keys->warning, "");
  }
  // A packaged build may carry the pair in its content; git's file has empty placeholders.
  Write("content/config/crypt.yaml", std::string("key: \"") + kKeyA + "\"\niv: '" + kIvA + "'\n");
  std::optional<CipherKeys> keys;
  Problems problems;
  ASSERT_TRUE(FindConfiguredCipherKeys(Env({}), content, &keys, &problems));
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->iv, kIvA);
  EXPECT_EQ(keys->source, CipherKeys::Source::Packaged);
}

TEST_F(CipherKeysTest, AWrongPairIsAProblemThatNamesWhereButNeverQuotesIt) {
  const std::string key = kKeyA, iv = kIvA;
  struct Case {
    std::map<std::string, std::string> env;
    std::string secrets;  // written to the file QUENMORA_SECRETS names when not empty
    std::string problem;
  };
  // The key with an "x" added has 32 + 1 = 33 characters. The IV cut to 31 with one control
  // character added is 32 long again, so its length passes and the character check refuses it,
  // counting from 1. A wrong value is reported with its line, a missing key with the file only.
  const Case cases[] = {
      {{{"QUENMORA_CRYPT_KEY", key}}, "", "QUENMORA_CRYPT_IV: is not set"},
      {{{"QUENMORA_CRYPT_IV", iv}}, "", "QUENMORA_CRYPT_KEY: is not set"},
      {{{"QUENMORA_CRYPT_KEY", key + "x"}, {"QUENMORA_CRYPT_IV", iv}},
       "",
       "QUENMORA_CRYPT_KEY: is 33 characters"},
      {{{"QUENMORA_CRYPT_KEY", key}, {"QUENMORA_CRYPT_IV", iv.substr(0, 31) + "\x01"}},
       "",
       "QUENMORA_CRYPT_IV: character 32 is not printable ASCII"},
      {{}, "crypt_key: \"" + key + "\"\n", "secrets.yaml: 'crypt_iv' is missing"},
      {{}, Secrets(key, iv.substr(0, 20)), "secrets.yaml:2: 'crypt_iv' is 20 characters"},
      {{},
       Secrets(key, iv) + "crypt_key: \"" + key + "\"\n",
       "secrets.yaml:3: 'crypt_key' is given twice"},
      {{}, Secrets(key, iv) + "AAAAaaaa1111bbbb: x\n", "secrets.yaml:3: an unknown key"},
      {{}, "key: \"" + key + "\"\niv: \"" + iv + "\"\n", "secrets.yaml:1: an unknown key"},
      {{}, "crypt_key: \"" + key + "\n", "secrets.yaml:"},
      {{}, "crypt_key: [" + key + "]\ncrypt_iv: x\n", "'crypt_key' must be a text"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = c.env;
    if (!c.secrets.empty()) env["QUENMORA_SECRETS"] = Write("secrets.yaml", c.secrets).string();
    std::optional<CipherKeys> keys;
    Problems problems;
    EXPECT_FALSE(FindConfiguredCipherKeys(Env(env), content, &keys, &problems)) << c.problem;
    const std::string all = Joined(problems);
    EXPECT_NE(all.find(c.problem), std::string::npos) << all;
    // Moves an 8-character window over both values in steps of 4, from 0 to 24, so a quoted run of
    // 11 or more characters is caught wherever it starts. The case with the unknown key
    // AAAAaaaa1111bbbb depends on this: that name is the first half of the cipher key, so the
    // problem must not repeat it.
    for (size_t at = 0; at + 8 <= 32; at += 4) {
      EXPECT_EQ(all.find(key.substr(at, 8)), std::string::npos) << all;
      EXPECT_EQ(all.find(iv.substr(at, 8)), std::string::npos) << all;
    }
  }
  // A secrets file that is named must be there.
  std::optional<CipherKeys> keys;
  Problems problems;
  // A missing file fails here because the variable names it; in the first test the default place
  // under HOME may be empty without a problem.
  EXPECT_FALSE(FindConfiguredCipherKeys(Env({{"QUENMORA_SECRETS", (dir / "none.yaml").string()}}),
                                        content, &keys, &problems));
  EXPECT_NE(Joined(problems).find("none.yaml: no such file (named by QUENMORA_SECRETS)"),
            std::string::npos);
}

TEST_F(CipherKeysTest, ASecretsFileOthersCanReadIsUsedWithAWarning) {
  const fs::path file = Write("secrets.yaml", Secrets(kKeyA, kIvA));
  ::chmod(file.c_str(), 0644);
  std::optional<CipherKeys> keys;
  Problems problems;
  // Mode 0644 lets group and others read the file. The call still succeeds and returns the pair;
  // the complaint travels in keys->warning, so a caller that looks only at the result misses it.
  ASSERT_TRUE(FindConfiguredCipherKeys(Env({{"QUENMORA_SECRETS", file.string()}}), content, &keys,
                                       &problems));
  ASSERT_TRUE(keys.has_value());
  EXPECT_NE(keys->warning.find("other users can read this secrets file"), std::string::npos);
  EXPECT_EQ(keys->warning.find(kKeyA), std::string::npos);
}

TEST_F(CipherKeysTest, TheInstallPairIsMadeOnceReadableByItsOwnerOnlyAndReadBack) {
  const fs::path save = dir / "save";
  fs::create_directories(save);
  std::optional<CipherKeys> none;
  Problems problems;
  // Before the first make there is no file, and reading says so by returning true with an empty
  // optional. A caller can tell that apart from a damaged file, where it returns false.
  ASSERT_TRUE(ReadInstallCipherKeys(save, &none, &problems));
  EXPECT_FALSE(none.has_value());

  CipherKeys made;
  ASSERT_TRUE(MakeInstallCipherKeys(save, &made, &problems)) << Joined(problems);
  EXPECT_EQ(made.key.size(), 32u);
  EXPECT_EQ(made.iv.size(), 32u);
  EXPECT_NE(made.key, made.iv);
  EXPECT_EQ(made.file, save / kInstallCipherFile);
  struct stat st {};
  ASSERT_EQ(::stat(made.file.c_str(), &st), 0);
  // st_mode carries the file type too, so the mask keeps only the nine permission bits: 0600 is
  // read and write for the owner and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing else is left in the folder (no half-written file beside it).
  EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 1);

  std::optional<CipherKeys> again;
  ASSERT_TRUE(ReadInstallCipherKeys(save, &again, &problems)) << Joined(problems);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->key, made.key);
  EXPECT_EQ(again->iv, made.iv);
  EXPECT_EQ(again->source, CipherKeys::Source::Install);

  // A second make on the same save (another run got there first) keeps the first pair.
  CipherKeys second;
  ASSERT_TRUE(MakeInstallCipherKeys(save, &second, &problems)) << Joined(problems);
  EXPECT_EQ(second.key, made.key);

  // Another install gets another pair.
  fs::create_directories(dir / "other");
  CipherKeys other;
  ASSERT_TRUE(MakeInstallCipherKeys(dir / "other", &other, &problems));
  EXPECT_NE(other.key, made.key);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST_F(CipherKeysTest, ADamagedInstallPairIsAProblemAndIsNotReplaced) {
  const fs::path save = dir / "save";
  const fs::path file = Write("save/cipher.yaml", "key: \"short\"\niv: \"also short\"\n");
  std::optional<CipherKeys> keys;
  Problems problems;
  EXPECT_FALSE(ReadInstallCipherKeys(save, &keys, &problems));
  const std::string all = Joined(problems);
  EXPECT_NE(all.find(file.string() + ":1: 'key' is 5 characters"), std::string::npos) << all;
  EXPECT_NE(all.find("install cookie"), std::string::npos) << all;
  // Searched for with its quotes, so that the plain word short in a message would not trip the
  // check.
  EXPECT_EQ(all.find("\"short\""), std::string::npos) << all;  // never quoted
  EXPECT_EQ(all.find("also short"), std::string::npos) << all;
  EXPECT_EQ(*ReadText(file), "key: \"short\"\niv: \"also short\"\n");
}

TEST_F(CipherKeysTest, TheContentCheckTakesPlaceholdersOrAValidPair) {
  const std::pair<std::string, std::string> cases[] = {
      {"key: \"\"\niv: \"\"\n", ""},
      {std::string("key: \"") + kKeyA + "\"\niv: \"" + kIvA + "\"\n", ""},
      {std::string("key: \"") + kKeyA + "\"\niv: \"\"\n", "config/crypt.yaml:2: 'iv' is 0"},
      {"key: \"\"\n", "config/crypt.yaml: 'iv' is missing"},
      {"key: \"\"\niv: \"\"\nsalt: x\n", "config/crypt.yaml:3: an unknown key"},
      {"key: \"\"\niv: " + std::string(50'000, '{') + "\n",
       "config/crypt.yaml:2: nesting deeper than 64"},
  };
  for (const auto& [text, problem] : cases) {
    Write("content/config/crypt.yaml", text);
    Problems problems;
    CheckPackagedCipherFile(content, &problems);
    if (problem.empty()) {
      EXPECT_TRUE(problems.empty()) << Joined(problems);
    } else {
      EXPECT_NE(Joined(problems).find(problem), std::string::npos) << Joined(problems);
    }
  }
}

}  // namespace
}  // namespace qm
