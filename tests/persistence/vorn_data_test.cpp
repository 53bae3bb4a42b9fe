/*
 * Checks the settings asset: how an entry is picked for the platform, how its text becomes a typed
 * value, how a refresh replaces values and how a faulty file is reported. VornDataUtility holds
 * one current asset, put there by Adopt or loaded from the folder given to Configure, and the
 * VornData getters read from it. Values are kept as text and converted on each typed read. Loading
 * does not throw at the caller: faults end up in Problems and in the log, and reads fall back to
 * their defaults. That shared asset is why the fixtures reset it after each test.
 */
#include "persistence/vorn_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/debug.h"
#include "platform/files.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

using test::LogCapture;

namespace fs = std::filesystem;

// Entries go in as listed, and that order matters because a lookup takes the first one that fits.
VornDataAsset Asset(std::initializer_list<Data> entries) {
  VornDataAsset a;
  for (const Data& d : entries) a.Add(d);
  return a;
}
// By default an entry serves all platforms and takes part in a refresh, so a test names only what
// it varies.
Data Entry(std::string key, std::string value, DEVICE_TYPE device = DEVICE_TYPE::ALL,
           LOAD_TYPE load = LOAD_TYPE::ON, DATA_TYPE group = DATA_TYPE::APPLI) {
  return Data(std::move(key), std::move(value), device, load, false, group);
}

class VornDataTest : public ::testing::Test {
 protected:
  // Drops the asset a test adopted or loaded, which would otherwise still answer the reads of the
  // next test.
  void TearDown() override { VornData::Configure({}); }
};

TEST_F(VornDataTest, TheFirstEntryForThisPlatformOrAllServes) {
  struct Case {
    const char* name;
    DEVICE_TYPE first, second;
    std::string expected;
  };
  // The expected values hold with Android as the running platform. Position decides, not how
  // specific an entry is: ALL placed before ANDROID wins.
  for (const Case& c : {
           Case{"IOS then ALL", DEVICE_TYPE::IOS, DEVICE_TYPE::ALL, "second"},
           Case{"ANDROID then ALL", DEVICE_TYPE::ANDROID, DEVICE_TYPE::ALL, "first"},
           Case{"ALL then ANDROID", DEVICE_TYPE::ALL, DEVICE_TYPE::ANDROID, "first"},
           Case{"IOS then ANDROID", DEVICE_TYPE::IOS, DEVICE_TYPE::ANDROID, "second"},
       }) {
    SCOPED_TRACE(c.name);
    VornDataUtility::Adopt(Asset({Entry("k", "first", c.first), Entry("k", "second", c.second)}));
    EXPECT_EQ(VornData::GetString("k"), c.expected);
  }
}

// A key with entries for the other platform only is present, yet reads as absent here.
TEST_F(VornDataTest, AKeyForTheOtherPlatformOnlyGivesTheDefault) {
  VornDataUtility::Adopt(Asset({Entry("ios_only", "7", DEVICE_TYPE::IOS)}));
  EXPECT_TRUE(VornData::HasKey("ios_only"));
  // HasKey looks at the key alone, while GetData also applies the platform and gives null when no
  // entry fits.
  EXPECT_EQ(VornDataUtility::LoadAsset().GetData("ios_only"), nullptr);
  EXPECT_EQ(VornData::GetInt("ios_only"), 0);
  EXPECT_EQ(VornData::GetInt("ios_only", 3), 3);
}

TEST_F(VornDataTest, MissingKeysGiveZeroOrTheDefault) {
  VornDataUtility::Adopt(Asset({}));
  EXPECT_EQ(VornData::GetString("k", "d"), "d");
  EXPECT_EQ(VornData::GetString("k"), "");
  EXPECT_EQ(VornData::GetInt("k"), 0);
  EXPECT_EQ(VornData::GetFloat("k", 2.5f), 2.5f);
  EXPECT_FALSE(VornData::GetBool("k"));
  EXPECT_TRUE(VornData::GetBool("k", true));
}

TEST_F(VornDataTest, ValuesConvertByTheirWholeText) {
  struct IntCase {
    std::string text;
    int32_t value;
  };
  // The whole text must be a number, apart from spaces around it and one leading sign: "12x" gives
  // 0, not 12. A value out of range also gives 0, so 2147483648, one past the largest int32_t,
  // does not wrap or clamp.
  for (const IntCase& c :
       {IntCase{"12", 12}, IntCase{"12x", 0}, IntCase{"-3", -3}, IntCase{"+4", 4},
        IntCase{" 5 ", 5}, IntCase{"1.5", 0}, IntCase{"", 0}, IntCase{"+-1", 0},
        IntCase{"2147483647", 2147483647}, IntCase{"2147483648", 0}})
    EXPECT_EQ(VornDataAsset::ConvertInt(c.text), c.value) << "\"" << c.text << "\"";
  struct BoolCase {
    std::string text;
    bool value;
  };
  // Only these three spellings count as true. Unlike for integers, a leading space is not skipped,
  // so " true" is false.
  for (const BoolCase& c : {BoolCase{"TRUE", true}, BoolCase{"True", true}, BoolCase{"true", true},
                            BoolCase{"yes", false}, BoolCase{"1", false}, BoolCase{" true", false}})
    EXPECT_EQ(VornDataAsset::ConvertBool(c.text), c.value) << "\"" << c.text << "\"";
  struct FloatCase {
    std::string text;
    float value;
  };
  for (const FloatCase& c :
       {FloatCase{"1.5", 1.5f}, FloatCase{"-0.25", -0.25f}, FloatCase{"1e2", 100.0f},
        FloatCase{"1.5f", 0.0f}, FloatCase{"x", 0.0f}, FloatCase{"", 0.0f}})
    EXPECT_EQ(VornDataAsset::ConvertFloat(c.text), c.value) << "\"" << c.text << "\"";
}

TEST_F(VornDataTest, TypedReadsGoThroughTheConversions) {
  VornDataUtility::Adopt(Asset({Entry("n", "12x"), Entry("b", "TRUE"), Entry("f", "0.5")}));
  EXPECT_EQ(VornData::GetInt("n"), 0);
  // The default stands in for a missing entry only; text that fails to convert gives 0 even when
  // the caller passed 9.
  EXPECT_EQ(VornData::GetInt("n", 9), 0);  // present: the default is not used
  EXPECT_TRUE(VornData::GetBool("b"));
  EXPECT_EQ(VornData::GetFloat("f"), 0.5f);
  EXPECT_EQ(VornData::Get<std::string>("n"), "12x");
}

TEST_F(VornDataTest, TheRefreshAsksForRefreshableEntriesAndKeepsNonEmptyAnswers) {
  // The entries differ in what decides a request: load type, platform and group. A GAME entry is
  // asked for under settings/game/, an APPLI entry directly under settings/.
  VornDataUtility::Adopt(Asset({
      Entry("adenable", "adon"),
      Entry("hint", "true", DEVICE_TYPE::ALL, LOAD_TYPE::ON, DATA_TYPE::GAME),
      Entry("fixed", "1", DEVICE_TYPE::ALL, LOAD_TYPE::OFF),
      Entry("None", ""),
      Entry("apple", "a", DEVICE_TYPE::IOS),
      Entry("droid", "d", DEVICE_TYPE::ANDROID),
  }));
  std::vector<std::string> asked;
  // There are answers for "fixed" and "apple" too, so asking for either by mistake would show in
  // the list of paths and in the count.
  const std::map<std::string, std::string> document = {{"settings/adenable", "adoff"},
                                                       {"settings/game/hint", "false"},
                                                       {"settings/droid", ""},
                                                       {"settings/fixed", "2"},
                                                       {"settings/apple", "b"}};
  const int replaced = VornDataUtility::LoadAsset().Refresh([&](const std::string& path) {
    asked.push_back(path);
    auto it = document.find(path);
    return it == document.end() ? std::nullopt : std::optional<std::string>(it->second);
  });
  // Three paths are asked for but only two values replaced, because the answer for "droid" is
  // empty.
  EXPECT_EQ(replaced, 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"settings/adenable", "settings/game/hint",
                                             "settings/droid"}));
  EXPECT_EQ(VornData::GetString("adenable"), "adoff");
  EXPECT_FALSE(VornData::GetBool("hint"));
  EXPECT_EQ(VornData::GetString("droid"), "d");  // an empty answer changes nothing
  EXPECT_EQ(VornData::GetString("fixed"), "1");
}

TEST_F(VornDataTest, TheListCopySharesItsEntries) {
  VornDataUtility::Adopt(Asset({Entry("k", "old")}));
  // GetDatas returns a new list, yet its elements refer to the asset's own entries, so SetValue
  // through the copy is seen by later reads.
  VornDataUtility::LoadAsset().GetDatas()[0]->SetValue("new");
  EXPECT_EQ(VornData::GetString("k"), "new");
}

TEST_F(VornDataTest, TheShippedAssetLoadsWithoutProblems) {
  VornData::Configure(QM_CONTENT_DIR);
  EXPECT_EQ(VornData::GetString("adenable"), "adon");
  EXPECT_EQ(VornData::GetString("worldisad"), "on");
  EXPECT_EQ(VornData::GetInt("vornadrate"), 100);
  EXPECT_TRUE(VornData::HasKey("None"));
  // The message is evaluated only on failure, when the list has at least one element, so [0] is
  // not reached on an empty list.
  EXPECT_TRUE(VornDataUtility::Problems().empty()) << VornDataUtility::Problems()[0];
  EXPECT_EQ(VornData::GetFloat("interstitial_delay"), 1.5f);  // the ANDROID entry
  const VornDataAsset& a = VornDataUtility::LoadAsset();
  EXPECT_EQ(a.GetData("settings_version")->LoadType(), LOAD_TYPE::OFF);
  EXPECT_EQ(a.GetData("hint_enable")->DataType(), DATA_TYPE::GAME);
}

class VornDataFileTest : public VornDataTest {
 protected:
  // One folder per test: ctest runs the tests of this fixture side by side.
  fs::path dir = fs::temp_directory_path() /
                 ("qm_vorn_data_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Configure takes the content folder and the asset is looked up at this path below it. Members
  // are initialised in the order they are declared, so dir must stay above file.
  fs::path file = dir / "Data" / "VornDataAsset.yaml";
  // Clears what an interrupted run may have left. The folder is not created again here, which the
  // missing-asset test relies on.
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override {
    // The base reset comes first, so the configuration no longer points at the folder when it is
    // deleted.
    VornDataTest::TearDown();
    fs::remove_all(dir);
  }
};

TEST_F(VornDataFileTest, ABadEntryCostsOnlyItselfAndIsReportedWithItsLine) {
  ASSERT_TRUE(WriteText(file,
                        "datas:\n"
                        "  - {key: a, value: \"1\"}\n"
                        "  - {key: b, value: \"2\", devicetype: WINDOWS}\n"
                        "  - {key: c}\n"
                        "  - {key: d, value: \"4\", loadtype: OFF, isdelete: maybe}\n"
                        "  - {key: e, value: \"5\", devicetype: IOS, datatype: GAME}\n"));
  // Must exist before Configure, or messages written during loading would not be captured.
  LogCapture log;
  VornData::Configure(dir);
  EXPECT_EQ(VornData::GetString("a"), "1");
  // Entry e is for iOS only, so GetString would give the default here; HasKey shows that it was
  // loaded.
  EXPECT_TRUE(VornData::HasKey("e"));
  EXPECT_FALSE(VornData::HasKey("b"));
  EXPECT_FALSE(VornData::HasKey("c"));
  EXPECT_FALSE(VornData::HasKey("d"));
  const std::string f = file.string();
  EXPECT_EQ(VornDataUtility::Problems(),
            (std::vector<std::string>{
                f + ":3: \"devicetype\" is \"WINDOWS\"; expected one of ALL, ANDROID, IOS",
                f + ":4: entry has no \"value\"",
                f + ":5: \"isdelete\" is \"maybe\"; expected true or false"}));
  EXPECT_EQ(log.lines().size(), 3u);
  // rfind with position 0 can match only at the start, so a result of 0 means the line begins with
  // this prefix.
  EXPECT_EQ(log.lines()[0].rfind("error: VornData: " + f + ":3:", 0), 0u);
}

TEST_F(VornDataFileTest, TextThatIsNotYamlLeavesTheDefaultsAndAnError) {
  // The bracket in the last entry is never closed, so the text as a whole fails to parse. Even the
  // good entry a is lost, unlike a bad entry in a well-formed file.
  ASSERT_TRUE(WriteText(file, "datas:\n  - {key: a, value: \"1\"}\n  - {key: [b\n"));
  LogCapture log;
  VornData::Configure(dir);
  EXPECT_EQ(VornData::GetString("adenable", "adon"), "adon");
  EXPECT_EQ(VornDataUtility::LoadAsset().Count(), 0);
  ASSERT_EQ(VornDataUtility::Problems().size(), 1u);
  // Only the file name at the start is checked; the wording after it is left open.
  EXPECT_EQ(VornDataUtility::Problems()[0].rfind(file.string() + ":", 0), 0u);
  EXPECT_EQ(log.lines().size(), 1u);
}

// Deep nesting and a file too big to be settings are refused before yaml-cpp reads them, and the
// error says why.
TEST_F(VornDataFileTest, AFilePastTheLimitsLeavesTheDefaultsAndSaysWhy) {
  const std::pair<std::string, std::string> cases[] = {
      {"datas:\n  - {key: a, value: " + std::string(100'000, '[') + "}\n",
       ":2: nesting deeper than 64"},
      {"datas: []\n" + std::string(2u << 20, '#'), ": the file is 2097162 bytes; at most"},
  };
  for (const auto& [text, why] : cases) {
    ASSERT_TRUE(WriteText(file, text));
    LogCapture log;
    VornData::Configure(dir);
    EXPECT_EQ(VornData::GetString("adenable", "adon"), "adon");
    // A count of one in the second pass as well shows that Configure discards the problems of the
    // earlier load.
    ASSERT_EQ(VornDataUtility::Problems().size(), 1u);
    EXPECT_EQ(VornDataUtility::Problems()[0].rfind(file.string() + why, 0), 0u)
        << VornDataUtility::Problems()[0];
  }
}

TEST_F(VornDataFileTest, AMissingAssetIsAnErrorAndEveryReadGivesItsDefault) {
  LogCapture log;
  VornData::Configure(dir);
  EXPECT_EQ(VornData::GetInt("vornadrate", 100), 100);
  // A missing file has no line to point at, so the report goes straight from the path to the
  // reason.
  EXPECT_EQ(VornDataUtility::Problems(),
            (std::vector<std::string>{file.string() + ": cannot read the settings asset"}));
  // Loaded once: later reads do not try again.
  EXPECT_EQ(VornData::GetInt("vornadrate", 50), 50);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(VornDataFileTest, AStructureThatIsNotAListOfEntriesIsReported) {
  ASSERT_TRUE(WriteText(file, "isconect: true\ndatas: {key: a}\n"));
  VornData::Configure(dir);
  EXPECT_EQ(VornDataUtility::LoadAsset().Count(), 0);
  EXPECT_TRUE(VornDataUtility::LoadAsset().isconect);
  EXPECT_EQ(VornDataUtility::Problems(),
            (std::vector<std::string>{file.string() + ":2: \"datas\" must be a list of entries"}));
}

}  // namespace
}  // namespace qm
