// The additive scene loader and its scene list: the stage questions, the table of loaded scenes,
// the additive load with its unloads, and the scene list file (the shipped one and malformed ones).
#include "flow/scene_merge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "backends/headless/headless_services.h"
#include "engine/graphics.h"
#include "tests/fades/fade_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

// Each name becomes one enabled entry, in the given order and with duplicates kept, which the
// twice-listed Stage04 case relies on.
SceneData ListOf(const std::vector<std::string>& names) {
  SceneData d;
  for (const std::string& n : names) d.sceneinfos.push_back({n, true});
  return d;
}

// A world whose active scene is called `first`, with the loader on an object in it. Clearing the
// file name has to come before Awake, because Awake is where the list is read; with it empty,
// Awake reads nothing and logs nothing, and each test fills `scenedata` itself.
struct MergeWorld {
  explicit MergeWorld(const std::string& first) : w(first) {
    Object& host = w.scene().Create("Host");
    merge = &host.Add<SceneMerge>();
    merge->scenedata_file.clear();
    merge->Awake();
  }
  FadeWorld w;
  // Borrowed: the component belongs to the scene inside `w`, so this pointer is good only while
  // that scene is loaded.
  SceneMerge* merge = nullptr;
};

TEST(SceneMergeTest, TheNextStageSceneIsTheListedNextStageOrStage01) {
  struct Case {
    std::string active;
    std::vector<std::string> listed;
    std::string next;
  };
  // Stage07 gives 7, then 8, written with two digits as Stage08, and that name must be in the list
  // exactly once. Otherwise the answer is Stage01, even when Stage01 itself is not listed, as in
  // the Stage08 and Stage03 rows.
  const std::vector<Case> cases = {
      {"Stage07", {"Title", "Stage07", "Stage08"}, "Stage08"},
      {"Title", {"Stage01", "Stage02"}, "Stage01"},
      {"Stage08", {"Stage07", "Stage08"}, "Stage01"},  // no Stage09
      {"Stage03", {"Stage04", "Stage04"}, "Stage01"},  // listed twice: not exactly one
      {"Stage00", {"Stage00", "Stage01"}, "Stage01"},
      {"Stage09", {"Stage09", "Stage10"}, "Stage10"},
      {"Stage99", {"Stage100"}, "Stage100"},  // at least two digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    // The active scene is fixed when the world is built, so every case needs its own.
    MergeWorld m(c.active);
    m.merge->scenedata = ListOf(c.listed);
    EXPECT_EQ(m.merge->NextStageSceneName(), c.next);
  }
}

TEST(SceneMergeTest, TheActiveSceneIdIsItsNameWithoutStageAsANumber) {
  // Every "Stage" is taken out and the whole remainder must be a number: "StageStage3" leaves "3"
  // and gives 3, "Stage5b" leaves "5b" and gives -1, and "Stage" leaves nothing and also gives -1.
  // Zero is a valid id, so callers must test for -1 and not for 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"Stage05", 5},     {"Title", -1}, {"Stage00", 0},  {"Stage12", 12},
      {"StageStage3", 3}, {"Stage", -1}, {"Stage5b", -1}, {"Mini", -1}};
  for (const auto& [name, id] : cases) {
    SCOPED_TRACE(name);
    MergeWorld m(name);
    EXPECT_EQ(m.merge->GetActiveSceneName(), name);
    EXPECT_EQ(m.merge->GetActiveSceneID(), id);
  }
}

TEST(SceneMergeTest, StageSceneCountCountsNamesWithStageAndInfoSortOrdersByName) {
  MergeWorld m("Title");
  m.merge->scenedata = ListOf({"Stage02", "Title", "Stage01", "Ending", "OldStage", "Stage10"});
  // "Stage" may stand anywhere in the name, so OldStage counts beside Stage01, Stage02 and
  // Stage10.
  EXPECT_EQ(m.merge->StageSceneCount(), 4);
  m.merge->scenedata.InfoSort();
  std::vector<std::string> order;
  for (const SceneInfo& i : m.merge->scenedata.sceneinfos) order.push_back(i.name);
  // The order is that of text, not of numbers: Stage10 follows Stage02 only because the numbers
  // are padded to two digits.
  EXPECT_EQ(order, (std::vector<std::string>{"Ending", "OldStage", "Stage01", "Stage02", "Stage10",
                                             "Title"}));
  SceneData empty;
  empty.InfoSort();
  EXPECT_TRUE(empty.sceneinfos.empty());
}

TEST(SceneMergeTest, LoadScenesUnloadsThoseListedThenLoadsThemAdditivelyAndRegistersEveryScene) {
  MergeWorld m("Base");
  int built_a = 0;
  // Runs each time scene A is built, so the counter tells a rebuilt scene from one that was kept.
  m.w.scenes["A"] = [&](Scene& s) {
    ++built_a;
    s.Create("A_Root").Add<Sprite>().sprite_name = "a";
  };
  // The first root has no Label, so the typed lookup below has to go on to the second root to find
  // one.
  m.w.scenes["B"] = [](Scene& s) {
    s.Create("B_Plain");
    s.Create("B_Label").Add<Label>().text = "b";
  };
  m.merge->loadscenes = {"A", "B"};
  SequenceHandle h = m.merge->LoadScenes();
  // The work is spread over frames, so the handle must be stepped until it stops running; a load
  // that finished at once would fail here.
  ASSERT_GE(m.w.FramesUntil([&] { return !h.Running(); }, 50), 3);
  std::vector<std::string> loaded;
  for (const auto& s : m.w.engine.scenes()) loaded.push_back(s->name());
  EXPECT_EQ(loaded, (std::vector<std::string>{"Base", "A", "B"}));
  // Base is in the table too, although it is not in `loadscenes`.
  ASSERT_EQ(m.merge->scenes.size(), 3u);
  EXPECT_EQ(m.merge->GetScene("A")->name(), "A");
  EXPECT_EQ(m.merge->GetSceneRootObject("B").size(), 2u);
  EXPECT_EQ(m.merge->GetSceneRootObject<Label>("B")->text, "b");
  EXPECT_EQ(m.merge->GetSceneRootObject<Sprite>("B"), nullptr);

  // Again: A and B go first, then come back as new scenes; Base stays.
  h = m.merge->LoadScenes();
  m.w.Frames(1);  // one scene looked at a frame: A goes at the end of this one, B in the next
  loaded.clear();
  for (const auto& s : m.w.engine.scenes()) loaded.push_back(s->name());
  EXPECT_EQ(loaded, (std::vector<std::string>{"Base", "B"}));
  m.w.FramesUntil([&] { return !h.Running(); }, 50);
  loaded.clear();
  for (const auto& s : m.w.engine.scenes()) loaded.push_back(s->name());
  EXPECT_EQ(loaded, (std::vector<std::string>{"Base", "A", "B"}));
  EXPECT_EQ(built_a, 2);
  // Objects of the first A went with its unload, so they are looked up afresh here and no pointer
  // is kept from before.
  EXPECT_EQ(m.w.engine.Find("A_Root")->scene()->name(), "A");
  // The table must now lead to the new A, not to the unloaded scene of the same name.
  EXPECT_EQ(m.merge->GetScene("A")->name(), "A");
  EXPECT_EQ(SceneMerge::Recorded(), m.merge);  // kept across the unloads
}

TEST(SceneMergeTest, AnUnregisteredOrUnloadedSceneIsLoggedAndTheActiveSceneGiven) {
  // Capturing starts before the world is built, so the counts below also cover anything logged
  // during set-up.
  LogCapture log;
  MergeWorld m("Base");
  // This only makes A buildable; it is not loaded until LoadScenes runs, so the first lookup
  // fails.
  m.w.scenes["A"] = [](Scene&) {};
  EXPECT_EQ(m.merge->GetScene("A"), m.w.engine.active_scene());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "error: Aは読み込まれていないよ！！！");
  m.merge->loadscenes = {"A"};
  SequenceHandle h = m.merge->LoadScenes();
  m.w.FramesUntil([&] { return !h.Running(); }, 50);
  Scene* a = m.merge->GetScene("A");
  // Stops the test if the lookup fell back, since the unload below would then hit the active
  // scene.
  ASSERT_NE(a, m.w.engine.active_scene());
  // The unload goes straight to the engine and not through the loader, so GetScene has to notice
  // by itself that its entry is gone. `a` must not be used after the next frame.
  m.w.engine.UnloadScene(*a);
  m.w.Frames(1);
  EXPECT_EQ(m.merge->GetScene("A"), m.w.engine.active_scene());
  // One more line than before: the successful lookup in between logged nothing.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(SceneDataFile, TheShippedListNamesEveryStageOnce) {
  Problems problems;
  const auto data = SceneData::Load(std::filesystem::path(QM_CONTENT_DIR) / "Data/SceneData.yaml",
                                    "Data/SceneData.yaml", problems);
  ASSERT_TRUE(data.has_value()) << (problems.empty() ? "" : problems[0].ToString());
  MergeWorld m("Stage07");
  m.merge->scenedata = *data;
  EXPECT_EQ(m.merge->StageSceneCount(), 9);
  // This also needs Stage08 to be listed exactly once, or the answer would be Stage01.
  EXPECT_EQ(m.merge->NextStageSceneName(), "Stage08");
  for (const std::string scene : {"Title", "Select", "Opening", "Ending", "Result", "Mini"}) {
    EXPECT_EQ(std::count_if(data->sceneinfos.begin(), data->sceneinfos.end(),
                            [&](const SceneInfo& i) { return i.name == scene; }),
              1)
        << scene;
  }
}

class SceneDataProblems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs apart, and the counter keeps apart the tests within
    // one process.
    static std::atomic<int> n{0};
    dir = std::filesystem::temp_directory_path() /
          ("qm_scene_data_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir / "Data");
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed clean-up there instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

TEST_F(SceneDataProblems, AMalformedListIsRefusedNamingFileAndLine) {
  struct Case {
    std::string text, problem;
  };
  const std::vector<Case> cases = {
      {"sceneinfos:\n  - {name: Title, iseneble: maybe}\n",
       "Data/SceneData.yaml:2: 'iseneble' must be true or false, not 'maybe'"},
      {"folderpath: scenes\nsceneinfos:\n  - {iseneble: true}\n",
       "Data/SceneData.yaml:3: a scene entry needs 'name'"},
      {"sceneinfos:\n  - Title\n",
       "Data/SceneData.yaml:2: a scene entry must be a map {name, iseneble}, not 'Title'"},
      {"scenes: []\n", "Data/SceneData.yaml:1: unknown key 'scenes' (folderpath, sceneinfos)"},
      {"sceneinfos:\n  - {name: Title, enabled: true}\n",
       "Data/SceneData.yaml:2: unknown key 'enabled' in a scene entry (name, iseneble)"},
      {"sceneinfos: Title\n",
       "Data/SceneData.yaml:1: 'sceneinfos' must be a list of {name, iseneble}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it; opening it also empties the file of the previous case.
    std::ofstream(dir / "Data" / "SceneData.yaml") << c.text;
    Problems problems;
    EXPECT_FALSE(SceneData::Load(dir / "Data" / "SceneData.yaml", "Data/SceneData.yaml", problems));
    // Each text must give exactly one problem, and the assertion guards the index below.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].ToString(), c.problem);
  }
}

TEST_F(SceneDataProblems, TheLoaderReadsItsListWhenCreatedAndLogsAMissingOne) {
  std::ofstream(dir / "Data" / "SceneData.yaml")
      << "folderpath: scenes\nsceneinfos:\n  - {name: Stage01, iseneble: true}\n"
         "  - {name: Stage02, iseneble: false}\n";
  // Declared outside both worlds because each is handed a plain pointer to it.
  DiskFiles files(dir, dir, dir);
  {
    FadeWorld w("Stage01");
    // Must be set before Awake, which reads the list through these files.
    w.engine.platform().files = &files;
    SceneMerge& m = w.scene().Create("Host").Add<SceneMerge>();
    m.Awake();
    EXPECT_EQ(m.owner().name(), "SceneMerge");
    ASSERT_EQ(m.scenedata.sceneinfos.size(), 2u);
    EXPECT_EQ(m.scenedata.folderpath, "scenes");
    EXPECT_FALSE(m.scenedata.sceneinfos[1].iseneble);
    // Stage02 is listed as not enabled and is still given: the next-stage question does not look
    // at that flag.
    EXPECT_EQ(m.NextStageSceneName(), "Stage02");
  }
  LogCapture log;
  FadeWorld w("Stage01");
  w.engine.platform().files = &files;
  SceneMerge& m = w.scene().Create("Host").Add<SceneMerge>();
  m.scenedata_file = "Data/Missing.yaml";
  m.Awake();
  // A missing file leaves an empty list and one logged line; Awake still returns normally.
  EXPECT_TRUE(m.scenedata.sceneinfos.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Data/Missing.yaml"), std::string::npos) << log.lines()[0];
}

TEST_F(SceneDataProblems, TheContentCheckReadsTheSceneListToo) {
  const std::filesystem::path content = dir / "content";
  // The whole shipped content is copied and only the scene list replaced, so the failing exit code
  // comes down to that one file.
  std::filesystem::copy(QM_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "Data" / "SceneData.yaml")
      << "folderpath: scenes\nsceneinfos:\n  - {name: Title, iseneble: yes please}\n";
  std::ostringstream out, err;
  EXPECT_EQ(RunMain({"--check-content", "--content", content.string()}, QM_CONTENT_DIR, out, err),
            1);
  EXPECT_NE(err.str().find("Data/SceneData.yaml:3: 'iseneble' must be true or false"),
            std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace qm::test
