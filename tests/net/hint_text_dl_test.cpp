#include "net/hint_text_dl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backends/headless/headless_services.h"
#include "platform/files.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

class HintTextDLTest : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("qm_hint_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  DiskFiles files{dir, dir, dir};
  test::EngineFixture f;
  HintTextDL* dl = nullptr;

  void SetUp() override {
    f.engine.platform().files = &files;
    dl = &f.Make("UI").Add<HintTextDL>();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteText(dir / "hint" / (name + ".txt"), text));
  }
  void Load(int stage, const std::string& name) {
    SequenceHandle h = dl->owner().StartSequence(dl->Init(stage, {name}));
    f.Frames(3);
    ASSERT_FALSE(h.Running());
  }
};

TEST_F(HintTextDLTest, ParsesEntriesCommentsAndMultiLineValues) {
  struct Case {
    std::string file, key, value;
  };
  for (const Case& c : {
           Case{"hint_03＝Look under the mat0x0Athen turn left\n", "hint_03",
                "Look under the mat\nthen turn left"},
           Case{"//hint_03＝old\nhint_04＝new\n", "hint_04", "new"},
           Case{"answer_05＝A＝B\n", "answer_05", "A"},
           Case{"\r\nhint_06＝x\n", "hint_06", "x"},
       }) {
    dl->datas.clear();
    dl->DataDeserialize(c.file);
    EXPECT_EQ(dl->GetData(c.key.substr(0, c.key.rfind('_')),
                          std::stoi(c.key.substr(c.key.rfind('_') + 1))),
              c.value)
        << c.file;
  }
  dl->datas.clear();
  dl->DataDeserialize("//hint_03＝old\n");
  EXPECT_FALSE(dl->datas.contains("hint_03"));
}

TEST_F(HintTextDLTest, KeysUseTheStageInTwoDigits) {
  dl->stageid = 7;
  dl->datas["hint_07"] = "seven";
  dl->datas["answer_12"] = "twelve";
  EXPECT_EQ(dl->GetData("hint"), "seven");
  EXPECT_EQ(dl->GetData("answer", 12), "twelve");
  EXPECT_EQ(dl->GetData("answer"), "None");
}

TEST_F(HintTextDLTest, LaterFilesReplaceTheStageEntryAndKeepTheRest) {
  Write("hint01", "hint_02＝first\nanswer_02＝the answer\n");
  Write("hint02", "hint_02＝second\n");
  Load(2, "hint01");
  EXPECT_EQ(dl->GetData("hint"), "first");
  Load(2, "hint02");
  EXPECT_EQ(dl->GetData("hint"), "second");
  EXPECT_EQ(dl->GetData("answer"), "the answer");
}

TEST_F(HintTextDLTest, AMissingFileLeavesEveryEntryNone) {
  Load(4, "hint01");
  EXPECT_EQ(dl->GetData("hint"), "None");
}

TEST_F(HintTextDLTest, AnEntryWithoutEqualsOverwritesTheStageEntryWithNone) {
  dl->stageid = 3;
  dl->DataDeserialize("hint_03＝real\nstray line\n");
  EXPECT_EQ(dl->GetData("hint"), "None");
}

}  // namespace
}  // namespace qm
