/*
 * Exercises a static table of command and data pairs and its text form, such as "a=1&b=2": writing
 * it to the private folder, loading it back, loading the resource from the data folder, and
 * downloading a new file. The fixture attaches disk folders under a temporary root and a scripted
 * HTTP source, so no network is used. Attaching again empties the table, which is how tests
 * imitate a new run. Downloads are sequences that a Scheduler steps frame by frame.
 */
#include "persistence/data_file.h"

#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <string>
#include <vector>

#include "backends/headless/headless_services.h"
#include "engine/debug.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

using test::LogCapture;

namespace fs = std::filesystem;

// A request that completes after a given number of polls, with a scripted outcome.
class ScriptedRequest : public HttpRequest {
 public:
  // The aborted flag belongs to the ScriptedHttp that made the request, so a test can still read
  // it after the request has been destroyed.
  ScriptedRequest(int polls, bool failed, long code, std::string body, bool* aborted)
      : polls_(polls), failed_(failed), code_(code), body_(std::move(body)), aborted_(aborted) {}
  // Counts down on each call, which is why polls_ is mutable in a const method. With polls at 3
  // the first three calls return false and the fourth returns true.
  bool Done() const override { return polls_-- <= 0; }
  bool Failed() const override { return failed_; }
  std::string Error() const override { return failed_ ? "connection refused" : ""; }
  long ResponseCode() const override { return code_; }
  const std::string& Body() const override { return body_; }
  void Abort() override { *aborted_ = true; }

 private:
  mutable int polls_;
  bool failed_;
  long code_;
  std::string body_;
  bool* aborted_;
};

// Get copies the scripted outcome into the request, so a test must set these fields before it
// starts the download. Changing them later does not affect a request that is already running.
class ScriptedHttp : public Http {
 public:
  std::unique_ptr<HttpRequest> Get(const std::string& url) override {
    requested.push_back(url);
    return std::make_unique<ScriptedRequest>(polls, failed, code, body, &aborted);
  }
  std::unique_ptr<HttpRequest> Post(const std::string&, const FormFields&) override {
    return nullptr;
  }
  int polls = 3;
  bool failed = false;
  long code = 200;
  std::string body;
  bool aborted = false;
  std::vector<std::string> requested;
};

// Each test has its own root folder, named after the test. DataFile is given plain pointers to
// files and http, so TearDown detaches them before the fixture destroys either.
class DataFileTest : public ::testing::Test {
 protected:
  fs::path root;
  std::unique_ptr<DiskFiles> files;
  ScriptedHttp http;

  void SetUp() override {
    root = fs::temp_directory_path() /
           ("qm_datafile_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, as several tests depend on a file not
    // being there.
    fs::remove_all(root);
    files = std::make_unique<DiskFiles>(root / "private", root / "cache", root / "data");
    DataFile::Attach(files.get(), &http);
  }
  void TearDown() override {
    DataFile::Attach(nullptr, nullptr);
    fs::remove_all(root);
  }
  fs::path DataPath() const { return root / "private" / "StageData" / "StageData.txt"; }
  // The marker text keeps a file that cannot be read distinct from one that is empty, since some
  // tests expect "".
  static std::string Text(const fs::path& p) { return ReadText(p).value_or("<unreadable>"); }

  // Steps a sequence frame by frame until it ends (or 100 frames pass).
  int Run(Seq seq) {
    Scheduler s;
    SequenceHandle h = s.Start(std::move(seq));
    int frames = 0;
    // The cap makes a sequence that never ends return 100 instead of hanging the test. A sequence
    // that finishes within Start returns 0.
    while (h.Running() && frames < 100) {
      ++frames;
      s.Tick(frames / 60.0, static_cast<uint64_t>(frames));
    }
    return frames;
  }
};

TEST_F(DataFileTest, CreateWritesTheEntriesInCommandOrder) {
  DataFile::SetData("b", "2");
  DataFile::SetData("a", "1");
  DataFile::Create();
  // The order follows the command, not the order of the SetData calls: b was set first but is
  // written second.
  EXPECT_EQ(Text(DataPath()), "a=1&b=2");
  DataFile::SetData("x", "");
  DataFile::Create();
  // Create leaves the table as it is and replaces the file, so the second write holds all three
  // entries once.
  EXPECT_EQ(Text(DataPath()), "a=1&b=2&x=");
}

TEST_F(DataFileTest, CreateOnAnEmptyTableWritesAnEmptyFile) {
  DataFile::Create();
  ASSERT_TRUE(fs::exists(DataPath()));
  EXPECT_EQ(fs::file_size(DataPath()), 0u);
}

TEST_F(DataFileTest, LoadWithNoFileCreatesAnEmptyOneAndAnEmptyTable) {
  DataFile::SetData("stale", "1");
  // Loading empties the table first, so the stale entry goes even though there is no file to take
  // its place.
  DataFile::DataLoad();
  EXPECT_TRUE(DataFile::FileExists(DataPath()));
  EXPECT_EQ(Text(DataPath()), "");
  EXPECT_EQ(DataFile::GetDataCount(), 0);
}

TEST_F(DataFileTest, SetDataReplacesWithoutAddingAndAMissingCommandIsEmpty) {
  DataFile::SetData("a", "1");
  DataFile::SetData("a", "2");
  EXPECT_EQ(DataFile::GetDataCount(), 1);
  EXPECT_EQ(DataFile::GetData("a"), "2");
  EXPECT_EQ(DataFile::GetData("missing"), "");
}

TEST_F(DataFileTest, WhatCreateWritesLoadsBackTheSame) {
  DataFile::SetData("stage", "3");
  DataFile::SetData("日本", "語");
  DataFile::SetData("empty", "");
  DataFile::Create();
  // Drops the entries set above; otherwise the checks below could pass on them without the file
  // being read.
  DataFile::Attach(files.get(), &http);  // a new run
  DataFile::DataLoad();
  EXPECT_EQ(DataFile::GetDataCount(), 3);
  EXPECT_EQ(DataFile::GetData("stage"), "3");
  EXPECT_EQ(DataFile::GetData("日本"), "語");
  EXPECT_TRUE(DataFile::Serialise() == "empty=&stage=3&日本=語");
}

TEST_F(DataFileTest, EveryTableTheFileCanHoldSurvivesWriteAndReload) {
  using Table = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Table table;
  };
  // Each table holds something that a careless reader would trim: spaces, commas or tabs at the
  // edges, or a byte-order mark. A mark that belongs to the first command must come back, although
  // one that merely opens a file is dropped, as AFileWithAByteOrderMarkLoads shows.
  const Case cases[] = {
      {"trailing space on the last data", {{"a", "1"}, {"z", "ends with a space "}}},
      {"trailing comma on the last data", {{"z", "1,2,"}}},
      {"spaces only", {{"a", "  "}, {"b", " "}}},
      {"empty command and data", {{"", ""}}},
      {"a leading byte-order mark in the first command", {{"\xEF\xBB\xBFkey", "v"}}},
      {"a leading byte-order mark in the data", {{"\xEF\xBB\xBF", "\xEF\xBB\xBF"}}},
      {"tabs and non-ASCII", {{"\tkey", "語\t"}, {"日本", "語 "}}},
  };
  for (const Case& c : cases) {
    DataFile::Attach(files.get(), &http);
    for (const auto& [command, data] : c.table) DataFile::SetData(command, data);
    DataFile::Create();
    DataFile::Attach(files.get(), &http);  // a new run
    DataFile::DataLoad();
    Table got;
    for (const auto& [command, data] : c.table) got[command] = DataFile::GetData(command);
    // The count matters because the loop above asks only for expected commands. It would not see
    // an extra entry, and a lost one with empty data would look the same as one that is present.
    EXPECT_EQ(DataFile::GetDataCount(), static_cast<int>(c.table.size())) << c.name;
    EXPECT_EQ(got, c.table) << c.name;
  }
}

TEST_F(DataFileTest, ACarriageReturnAtTheEndOfTheDataSurvivesWriteAndReload) {
  // A hand-edited file with Windows line ends can leave one in the table; SetData refuses it.
  ASSERT_TRUE(WriteText(DataPath(), "a=x\r&b=y\r\r\n"));
  DataFile::DataLoad();
  ASSERT_EQ(DataFile::GetData("b"), "y\r");
  DataFile::Create();
  DataFile::Attach(files.get(), &http);
  DataFile::DataLoad();
  EXPECT_EQ(DataFile::GetData("a"), "x\r");
  EXPECT_EQ(DataFile::GetData("b"), "y\r");
}

TEST_F(DataFileTest, AFileWithAByteOrderMarkLoads) {
  struct Case {
    const char* text;
    const char* serialised;
  };
  // The mark is dropped before the items are split, so the first command is "a" and not the mark
  // followed by "a". A file with nothing but the mark gives an empty table.
  for (const Case& c : {Case{"\xEF\xBB\xBF"
                             "a=1&b=2",
                             "a=1&b=2"},
                        Case{"\xEF\xBB\xBF"
                             "a=1&b=2\r\n",
                             "a=1&b=2"},
                        Case{"\xEF\xBB\xBF"
                             "a=1\nb=2\n",
                             "a=1&b=2"},
                        Case{"\xEF\xBB\xBF", ""}}) {
    ASSERT_TRUE(WriteText(DataPath(), c.text));
    DataFile::DataLoad();
    EXPECT_EQ(DataFile::Serialise(), c.serialised) << c.text;
  }
}

TEST_F(DataFileTest, CreateRefusesALineBreakTheFileCouldNotReadBackAndKeepsTheOldFile) {
  // The resource is split at ampersands only, so this is a way to get a line break into the table,
  // which SetData would refuse. Written to the private file, "lines" would be read back as an item
  // of its own without "=".
  ASSERT_TRUE(WriteText(root / "data" / "StageData.txt", "a=1&b=two\nlines"));
  ASSERT_TRUE(WriteText(DataPath(), "kept=1"));
  DataFile::StandaloneDataLoad();
  try {
    DataFile::Create();
    FAIL() << "a line break was written";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find("command \"b\" holds a line break"), std::string::npos)
        << e.what();
  }
  // The refusal has to come before the old file is touched; a check made during writing could
  // leave it cut short.
  EXPECT_EQ(Text(DataPath()), "kept=1");
}

TEST_F(DataFileTest, AnOversizedFileIsRefusedNamingIt) {
  const std::string big(DataFile::kMaxFileBytes + 1, 'x');
  ASSERT_TRUE(WriteText(DataPath(), "a=" + big));
  ASSERT_TRUE(WriteText(root / "data" / "StageData.txt", "a=" + big));
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one braced list.
  for (auto load : {+[] { DataFile::DataLoad(); }, +[] { DataFile::StandaloneDataLoad(); }}) {
    try {
      load();
      FAIL() << "an oversized file was read";
    } catch (const DataFileError& e) {
      EXPECT_NE(std::string(e.what()).find("StageData.txt: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("more than the 1048576"), std::string::npos) << e.what();
    }
  }
}

TEST_F(DataFileTest, LoadReadsEveryLineAndDropsWhatFollowsASecondEquals) {
  ASSERT_TRUE(WriteText(DataPath(),
                        "\xEF\xBB\xBF"
                        "a=1=2&b=x\r\n\nc=3&&d=4\n"));
  DataFile::DataLoad();
  // From "a=1=2" only the first value stays, the carriage return before the line feed is not part
  // of "x", and the blank line and the empty item in "&&" are skipped without an error.
  EXPECT_EQ(DataFile::Serialise(), "a=1&b=x&c=3&d=4");
}

TEST_F(DataFileTest, AMalformedFileStopsTheLoadNamingFileLineAndItem) {
  struct Case {
    std::string text;
    size_t line;
    std::string problem;
    std::string kept;
  };
  // Entries read before the bad item stay in the table. In the second case c=3 is kept, a keeps
  // its first value 1, and d=4 is never reached.
  for (const Case& c : {
           Case{"a=1&b", 1, "item \"b\" has no \"=\"", "a=1"},
           Case{"a=1\nc=3&a=2&d=4", 2, "command \"a\" occurs twice (item \"a=2\")", "a=1&c=3"},
           Case{"x\na=1", 1, "item \"x\" has no \"=\"", ""},
       }) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(WriteText(DataPath(), c.text));
    try {
      DataFile::DataLoad();
      ADD_FAILURE() << "no error";
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.file(), DataPath().string());
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(std::string(e.what()),
                DataPath().string() + ":" + std::to_string(c.line) + ": " + c.problem);
    }
    EXPECT_EQ(DataFile::Serialise(), c.kept);
  }
}

TEST_F(DataFileTest, LoadOfAGivenPathCreatesItWhereverTheCallerSays) {
  const fs::path elsewhere = root / "other" / "table.txt";
  // The folder "other" does not exist yet, so the load must create it along with the file.
  DataFile::DataLoad(elsewhere);
  EXPECT_TRUE(DataFile::FileExists(elsewhere));
  EXPECT_FALSE(DataFile::FileExists(root / "other"));  // a folder is not a file
}

TEST_F(DataFileTest, TheResourceIsSplitAtAmpersandsOnly) {
  ASSERT_TRUE(WriteText(root / "data" / "StageData.txt", "a=1&\nb=2\n&c=x"));
  DataFile::SetData("stale", "1");
  DataFile::StandaloneDataLoad();
  EXPECT_EQ(DataFile::GetDataCount(), 3);
  // A line break is ordinary text in the resource, so it ends up in the command "\nb" and in the
  // data "2\n".
  EXPECT_EQ(DataFile::GetData("\nb"), "2\n");
  EXPECT_EQ(DataFile::GetData("stale"), "");
}

TEST_F(DataFileTest, AMalformedResourceNamesTheLineOfTheItem) {
  const fs::path res = root / "data" / "StageData.txt";
  ASSERT_TRUE(WriteText(res, "a=1&\nb=2&\n\nc"));
  try {
    DataFile::StandaloneDataLoad();
    FAIL();
  } catch (const DataFileError& e) {
    EXPECT_EQ(std::string(e.what()), res.string() + ":4: item \"\n\nc\" has no \"=\"");
  }
  EXPECT_EQ(DataFile::GetDataCount(), 2);
}

TEST_F(DataFileTest, AMissingResourceIsAnError) {
  // Unlike DataLoad, which creates a missing private file, loading the resource does not make an
  // empty one in its place.
  EXPECT_THROW(DataFile::StandaloneDataLoad(), DataFileError);
}

TEST_F(DataFileTest, TheShippedResourceLoads) {
  DiskFiles shipped(root / "private", root / "cache", QM_CONTENT_DIR);
  // No HTTP source is needed, since loading the resource only reads files.
  DataFile::Attach(&shipped, nullptr);
  DataFile::StandaloneDataLoad();
  EXPECT_EQ(DataFile::GetData("stage_count"), "8");
  EXPECT_EQ(DataFile::GetData("version"), "1.1.0");  // no line break taken into the last data
}

TEST_F(DataFileTest, NamesThatWouldLeaveTheFolderAreRefused) {
  for (const char* bad : {"", ".", "..", "../x.txt", "a/b.txt", "a\\b.txt", "/etc/passwd"})
    EXPECT_THROW(DataFile::PrivatePath(bad), DataFileError) << bad;
  EXPECT_EQ(DataFile::PrivatePath("StageData.txt"), root / "private" / "StageData.txt");
  // Two dots within a longer name are harmless; only the whole names "." and ".." and names with a
  // separator are refused.
  EXPECT_EQ(DataFile::PrivatePath("a..b"), root / "private" / "a..b");
}

TEST_F(DataFileTest, TextsTheFileCouldNotReadBackAreRefused) {
  EXPECT_THROW(DataFile::SetData("a&b", "1"), std::invalid_argument);
  EXPECT_THROW(DataFile::SetData("a", "x=y"), std::invalid_argument);
  EXPECT_THROW(DataFile::SetData("a", "1\n"), std::invalid_argument);
  // A refused call must not leave a partial entry behind, neither the command nor its data.
  EXPECT_EQ(DataFile::GetDataCount(), 0);
}

TEST_F(DataFileTest, TheDownloadIsWrittenToThePrivateFolderWithoutTrailingSeparators) {
  // The tail "& &" consists only of separators and a space, and it is removed before writing,
  // which leaves "a=1&b=2".
  http.body = "a=1&b=2& &";
  DataFile::SetData("kept", "1");
  const int frames = Run(DataFile::StageDownLoad("http://content.example/stage.txt"));
  EXPECT_EQ(frames, 3);  // the request is polled once a frame
  EXPECT_EQ(http.requested, (std::vector<std::string>{"http://content.example/stage.txt"}));
  // The download goes straight into the private folder, not into the StageData subfolder that
  // DataPath() names and DataLoad reads.
  EXPECT_EQ(Text(root / "private" / "StageData.txt"), "a=1&b=2");
  EXPECT_EQ(DataFile::Serialise(), "kept=1");  // the table is not fed
}

TEST_F(DataFileTest, AFailedDownloadIsAWarningAndWritesNothing) {
  struct Case {
    bool failed;
    long code;
    std::string body;
    std::vector<std::string> log;
  };
  // A transport failure is reported by its error text, and a completed request with a bad status
  // by its code. An empty body with status 200 is no error and logs nothing, but no file is
  // created for it either.
  for (const Case& c : {
           Case{true, 0, "", {"warning: エラー : connection refused"}},
           Case{false, 404, "not found", {"warning: エラー : HTTP 404"}},
           Case{false, 200, "", {}},
       }) {
    LogCapture log;
    http.failed = c.failed;
    http.code = c.code;
    http.body = c.body;
    Run(DataFile::StageDownLoad("http://content.example/stage.txt"));
    EXPECT_EQ(log.lines(), c.log);
    EXPECT_FALSE(fs::exists(root / "private" / "StageData.txt"));
  }
}

TEST_F(DataFileTest, ADownloadUnderABadNameIsLoggedAndNeverRequested) {
  LogCapture log;
  http.body = "a=1";
  // The name is checked before the request is made, so a bad one costs no network traffic. Joined
  // to the private folder it would have pointed to root / "escape.txt", which is checked below.
  Run(DataFile::StageDownLoad("http://content.example/x", "../escape.txt"));
  EXPECT_TRUE(http.requested.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("refused file name \"../escape.txt\""), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "escape.txt"));
}

TEST_F(DataFileTest, CancellingADownloadAbortsTheRequest) {
  // Keeps the request unfinished through the single tick below, so that there is something left to
  // abort.
  http.polls = 1000;
  {
    // The scheduler lives only in this inner block and is gone before the check. The flag is a
    // member of http, so it can still be read.
    Scheduler s;
    SequenceHandle h = s.Start(DataFile::StageDownLoad("http://content.example/x"));
    s.Tick(1 / 60.0, 1);
    h.Cancel();
  }
  EXPECT_TRUE(http.aborted);
}

}  // namespace
}  // namespace qm
