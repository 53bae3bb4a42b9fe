/*
 * Checks how hint files become keyed texts and how problems in them are reported. DataDeserialize
 * splits a text into entries in datas, and GetData looks one up by a name and a stage number. The
 * fixture covers the whole path as well: it writes files to a temporary folder, runs the Init
 * sequence for some engine frames and then queries the result. Entries stay in datas from one
 * parse to the next, so tests that need a clean start clear it themselves. Logged problems are
 * read back through a LogCapture opened before the parse.
 */
#include "net/hint_text_dl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backends/headless/headless_services.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

class HintTextDLTest : public ::testing::Test {
 protected:
  // The test's name is part of the folder name, which keeps tests of this fixture out of each
  // other's files. The folder is declared before the DiskFiles that is built from it.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("qm_hint_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  DiskFiles files{dir, dir, dir};
  test::EngineFixture f;
  HintTextDL* dl = nullptr;

  void SetUp() override {
    // The engine must have this file service before a load starts, so that Init finds what Write
    // put in the folder.
    f.engine.platform().files = &files;
    dl = &f.Make("UI").Add<HintTextDL>();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteText(dir / "hint" / (name + ".txt"), text));
  }
  // The stage passed to Init becomes the one GetData uses when called without a number. The
  // sequence has to end within three frames, also when the file is missing.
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
  // The separator is the full-width "＝", not the ASCII sign. The six cases show that the
  // characters 0x0A in a value turn into a line feed, that a "//" line is skipped, that a second
  // "＝" ends the value ("A＝B" gives "A"), that a leading line end or byte order mark does not get
  // into the key, and that a carriage return without a line feed stays in the text.
  for (const Case& c : {
           Case{"hint_03＝Look under the mat0x0Athen turn left\n", "hint_03",
                "Look under the mat\nthen turn left"},
           Case{"//hint_03＝old\nhint_04＝new\n", "hint_04", "new"},
           Case{"answer_05＝A＝B\n", "answer_05", "A"},
           Case{"\r\nhint_06＝x\n", "hint_06", "x"},
           Case{"\xEF\xBB\xBFhint_07＝marked\n", "hint_07", "marked"},
           Case{"hint_08＝keeps a lone\rreturn\n", "hint_08", "keeps a lone\rreturn"},
       }) {
    dl->datas.clear();
    dl->DataDeserialize(c.file);
    // The key is cut at its last underscore: "hint_03" becomes the name "hint" and the number 3,
    // which GetData has to pad back to "03".
    EXPECT_EQ(dl->GetData(c.key.substr(0, c.key.rfind('_')),
                          std::stoi(c.key.substr(c.key.rfind('_') + 1))),
              c.value)
        << c.file;
  }
  // The table only looked up hint_04 after the commented line, so this shows that the commented
  // key itself makes no entry.
  dl->datas.clear();
  dl->DataDeserialize("//hint_03＝old\n");
  EXPECT_FALSE(dl->datas.contains("hint_03"));
}

TEST_F(HintTextDLTest, KeysUseTheStageInTwoDigits) {
  dl->stageid = 7;
  dl->datas["hint_07"] = "seven";
  dl->datas["answer_12"] = "twelve";
  EXPECT_EQ(dl->GetData("hint"), "seven");
  // A number given here takes the place of stageid. A key without an entry yields the text "None",
  // not an empty string.
  EXPECT_EQ(dl->GetData("answer", 12), "twelve");
  EXPECT_EQ(dl->GetData("answer"), "None");
}

TEST_F(HintTextDLTest, LaterFilesReplaceTheStageEntryAndKeepTheRest) {
  Write("hint01", "hint_02＝first\nanswer_02＝the answer\n");
  Write("hint02", "hint_02＝second\n");
  Load(2, "hint01");
  EXPECT_EQ(dl->GetData("hint"), "first");
  // The second load does not clear datas: hint_02 is replaced, while answer_02, which only the
  // first file has, survives.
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
  // The stray line comes second and its "None" lands on the entry of the current stage, 3, wiping
  // out the real text read just before.
  dl->DataDeserialize("hint_03＝real\nstray line\n");
  EXPECT_EQ(dl->GetData("hint"), "None");
}

// Gathers errors and warnings alike and ignores other log lines, so an empty result means that
// neither was logged.
std::vector<std::string> Errors() {
  std::vector<std::string> out;
  for (const auto& l : test::LogCapture::lines())
    if (l.starts_with("error") || l.starts_with("warning")) out.push_back(l);
  return out;
}

TEST_F(HintTextDLTest, LfAndCrlfFilesReadAlikeWithoutFalseErrors) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"LF, last line ended", "hint_01＝one\nhint_02＝two0x0Alines\n//note\nanswer_02＝ans\n"},
      {"LF, last line open", "hint_01＝one\nhint_02＝two0x0Alines\n//note\nanswer_02＝ans"},
      {"CRLF", "hint_01＝one\r\nhint_02＝two0x0Alines\r\n//note\r\nanswer_02＝ans\r\n"},
      {"CRLF with blank lines",
       "hint_01＝one\r\n\r\nhint_02＝two0x0Alines\r\n\r\n//note\r\nanswer_02＝ans\r\n\r\n"},
      {"LF with blank lines",
       "\nhint_01＝one\n\n\nhint_02＝two0x0Alines\n//note\nanswer_02＝ans\n\n"},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    dl->datas.clear();
    Write("hint01", c.file);
    Load(2, "hint01");
    EXPECT_EQ(dl->GetData("hint", 1), "one") << c.name;
    EXPECT_EQ(dl->GetData("hint"), "two\nlines") << c.name;
    EXPECT_EQ(dl->GetData("answer"), "ans") << c.name;
    // Three entries exactly: the note and the blank lines made none. A blank line treated as an
    // entry without "＝" would also have put "None" over hint_02, since the stage is 2.
    EXPECT_EQ(dl->datas.size(), 3u) << c.name;
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << c.name << ": " << Errors().front();
  }
}

TEST_F(HintTextDLTest, RealProblemsNameTheFileAndLineAndTheRestStillLoads) {
  struct Case {
    std::string file;
    std::string message;  // part of the one error logged
  };
  const Case cases[] = {
      {"hint_01＝one\r\n/\r\nhint_02＝two\r\n", "hint01.txt:2: a lone \"/\""},
      {"hint_01＝one\n\nstray\nhint_02＝two\n", "hint01.txt:3: no \"＝\""},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    dl->datas.clear();
    Write("hint01", c.file);
    // Stage 5 keeps the "None" of the stray line away from hint_01 and hint_02, the two entries
    // checked below.
    Load(5, "hint01");
    EXPECT_EQ(dl->GetData("hint", 1), "one") << c.file;
    EXPECT_EQ(dl->GetData("hint", 2), "two") << c.file;  // read past the problem
    ASSERT_EQ(Errors().size(), 1u) << c.file;
    EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
  }
}

TEST_F(HintTextDLTest, AnOversizedFileIsRefusedWithAnError) {
  test::LogCapture log;
  std::string big;
  while (big.size() <= HintTextDL::kMaxFileBytes) big += "hint_01＝filler filler filler\n";
  // The text is just over the limit and made of valid entries, so the empty datas shows that it is
  // refused as a whole, not read up to the limit. The second argument is the name used in the
  // message.
  dl->DataDeserialize(big, "big.txt");
  EXPECT_TRUE(dl->datas.empty());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("big.txt"), std::string::npos) << Errors()[0];
}

TEST_F(HintTextDLTest, TheShippedFilesLoadWithoutErrors) {
  const std::filesystem::path shipped = std::filesystem::path(QM_CONTENT_DIR) / "hint";
  for (const char* name : {"hint01", "hint02", "answer"}) {
    test::LogCapture log;
    auto text = ReadText(shipped / (std::string(name) + ".txt"));
    ASSERT_TRUE(text) << name;
    dl->DataDeserialize(*text, name);
    EXPECT_TRUE(Errors().empty()) << name << ": " << Errors().front();
  }
  // The three files add to the same datas, so this proves just that at least one of them gave an
  // entry.
  EXPECT_FALSE(dl->datas.empty());
}

}  // namespace
}  // namespace qm
