/*
 * Runs the game end to end, either through its command line, with arguments in and an exit status
 * and two text streams out, or through an App that is initialised, given its scene and stepped by
 * hand. The App route needs that order: Init builds the engine, StartScene makes a scene active,
 * and Step then advances the frames. Status 2 stands for a run that could not be set up from its
 * arguments, script or display, and 1 for refused content or a failed script step. Tests that
 * spoil content do so in a copy under their own temporary folder.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/files.h"
#include "platform/sound_backend.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The folder carries the test's name, so tests do not disturb each other, and it is emptied before
// and removed after each one. The streams are shared by all runs within a test and keep growing
// until cleared.
class AppRun : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_app_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::ostringstream out, err;

  AppRun() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~AppRun() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    WriteText(p, text);
    return p;
  }
  // Passes the packaged content as the default folder; a --content argument takes its place. The
  // arguments start with the first option, without a program name.
  int Main(std::vector<std::string> args) { return RunMain(args, QM_CONTENT_DIR, out, err); }
};

TEST_F(AppRun, HelpPrintsTheOptionsAndSucceeds) {
  EXPECT_EQ(Main({"--help"}), 0);
  for (const char* opt : {"--headless", "--scene", "--save", "--lang", "--content", "--script",
                          "--frames", "--check-content", "--verbose", "--servers", "--offline"})
    EXPECT_NE(out.str().find(opt), std::string::npos) << opt;
}

// Without --headless the game opens a window; with no display to open it on it stops at once with
// a line that says what to do, instead of running a game loop nobody sees.
TEST_F(AppRun, WithoutADisplayTheWindowedRunStopsAndSaysSo) {
  // The video driver variable goes too, since SDL's dummy driver named there would open a window
  // without any display.
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(var);
  EXPECT_EQ(Main({"--save", (dir / "s").string()}), 2);
  EXPECT_NE(err.str().find("run with --headless"), std::string::npos) << err.str();
}

TEST_F(AppRun, AnUnknownOptionIsAnError) {
  EXPECT_EQ(Main({"--headless", "--turbo"}), 2);
  EXPECT_NE(err.str().find("unknown option \"--turbo\""), std::string::npos) << err.str();
}

TEST_F(AppRun, AMalformedScriptStopsBeforeAnythingRuns) {
  const fs::path script = Write("bad.txt", "log hello\ntap\nwait later\n");
  // The content folder does not exist: it is never reached, nor is the save folder created.
  EXPECT_EQ(Main({"--headless", "--save", (dir / "s").string(), "--content",
                  (dir / "none").string(), "--script", script.string()}),
            2);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find(script.string() + ":2: wrong number of arguments for tap"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find(script.string() + ":3: wait: SECONDS must be a number"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(dir / "s"));
}

TEST_F(AppRun, AMissingScriptIsAnError) {
  EXPECT_EQ(Main({"--headless", "--script", (dir / "nope.txt").string()}), 2);
  EXPECT_NE(err.str().find("nope.txt: cannot read the script"), std::string::npos) << err.str();
}

// Leaves the scene at its default, so StartScene goes to the first scene unless a test names
// another.
AppOptions Headless(const fs::path& save, const fs::path& content = QM_CONTENT_DIR) {
  AppOptions o;
  o.headless = true;
  o.save_dir = save;
  o.content_dir = content;
  o.lang = "en";
  return o;
}

TEST_F(AppRun, StartsInTheFirstSceneOnTheFixedClock) {
  // Neither level of this path exists yet, so the App has to create the parent as well.
  AppOptions o = Headless(dir / "save" / "nested");
  o.lang = "ja";
  App app(o, out, err);
  ASSERT_TRUE(app.Init()) << err.str();
  EXPECT_TRUE(fs::is_directory(dir / "save" / "nested"));  // the save folder is created
  EXPECT_EQ(app.host().Facts().system_language, "ja");
  EXPECT_EQ(app.content().lang(), "ja");
  ASSERT_TRUE(app.StartScene()) << err.str();
  EXPECT_EQ(app.engine().ActiveSceneName(), kFirstScene);
  const double t0 = app.engine().time();
  // 90 frames of 1/60 s make 1.5 s. The step itself is compared as a double, but the sum of 90 of
  // them gathers rounding, hence the small tolerance.
  app.Step(90);
  EXPECT_DOUBLE_EQ(app.engine().delta_time(), 1.0 / 60);
  EXPECT_NEAR(app.engine().time() - t0, 1.5, 1e-9);
  EXPECT_EQ(&app.prefs(), app.engine().platform().prefs);
  EXPECT_EQ(err.str(), "");
}

// The sound manager plays through the sound card in a window (SDL's dummy driver here) and keeps
// recording channels of its own headless.
TEST_F(AppRun, TheSoundManagerGetsTheCardsChannelsOnlyWithAWindow) {
  // Lets the windowed pass open an audio device on a machine that has no sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "windowed");
    AppOptions o = Headless(dir / "save");
    o.headless = headless;
    App app(o, out, err);
    ASSERT_TRUE(app.Init()) << err.str();
    SoundBackendProvider* provider = app.engine().platform().sound_backend;
    ASSERT_NE(provider, nullptr);
    const SoundBackend backend = provider->sound_backend();
    EXPECT_EQ(backend.channels != nullptr, !headless);
    EXPECT_EQ(backend.packages != nullptr, !headless);
    if (!headless) {
      // A cast across to another interface: it succeeds only if the object behind the channels is
      // itself a provider too. The second check rules out that it is simply the platform's own
      // provider handing itself back.
      auto* card = dynamic_cast<SoundBackendProvider*>(backend.channels);
      EXPECT_NE(card, nullptr);  // the card itself, not the recording service
      EXPECT_NE(card, provider);
    }
  }
}

TEST_F(AppRun, LaterLoadsGoThroughTheContentBuilder) {
  AppOptions o = Headless(dir / "save");
  o.scene = "Demo";
  App app(o, out, err);
  ASSERT_TRUE(app.Init() && app.StartScene()) << err.str();
  // LoadScene only asks for the change; the Step after it carries it out. A name that is not found
  // leaves the current scene running and puts the reason on the error stream.
  app.engine().LoadScene("Nowhere");
  app.Step();
  EXPECT_EQ(app.engine().ActiveSceneName(), "Demo");
  EXPECT_NE(err.str().find("no scene named \"Nowhere\""), std::string::npos) << err.str();
  // The refused load must not block later ones. Finding the lamp afterwards shows that the scene's
  // objects were built again from its file.
  app.engine().LoadScene("Demo");
  app.Step();
  EXPECT_EQ(app.engine().ActiveSceneName(), "Demo");
  EXPECT_NE(app.engine().Find("Lamp"), nullptr);
}

// A copy of the packaged content with one more scene whose reference names nothing.
class BrokenContent : public AppRun {
 protected:
  // The base class is constructed first and empties dir, so the copy made in the constructor below
  // lands in a clean folder and is not wiped afterwards.
  fs::path content = dir / "content";
  BrokenContent() {
    fs::copy(QM_CONTENT_DIR, content, fs::copy_options::recursive);
    // The missing lamp stands on the seventh line of this text, which is where the ":7:" expected
    // by both tests comes from. Adding a line above it means changing them.
    WriteText(content / "scenes" / "Broken.yaml",
              "scene: Broken\n"
              "objects:\n"
              "  - name: Demo\n"
              "    components:\n"
              "      - type: DemoController\n"
              "        fields:\n"
              "          lamp: NoSuchLamp\n");
  }
};

TEST_F(BrokenContent, ASceneWithProblemsIsRefusedWithEveryProblemOnItsLine) {
  EXPECT_EQ(Main({"--headless", "--save", (dir / "s").string(), "--content", content.string(),
                  "--scene", "Broken", "--frames", "5"}),
            1);
  EXPECT_NE(err.str().find("scenes/Broken.yaml:7: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("scene \"Broken\" refused"), std::string::npos) << err.str();
}

TEST_F(BrokenContent, CheckContentPrintsEveryProblemAndFails) {
  EXPECT_EQ(Main({"--check-content", "--content", content.string()}), 1);
  EXPECT_NE(err.str().find("scenes/Broken.yaml:7: "), std::string::npos) << err.str();
  // The success line must be absent as well, since a status of 1 alone would not show that the
  // output agrees with it.
  EXPECT_EQ(out.str().find("content ok"), std::string::npos);
}

// The picture check of --check-content: a malformed SVG with its file and line, a sprite no
// picture draws, a file that is no picture, and a picture no scene file uses (a warning only).
TEST_F(AppRun, CheckContentReportsPictureProblemsWithFileAndLine) {
  const fs::path content = dir / "content";
  fs::copy(QM_CONTENT_DIR, content, fs::copy_options::recursive);
  WriteText(content / "pictures/town/sc00_cafe.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">\n"
            "  <rect width=\"10\" height=\"10\">\n"
            "</svg>\n");
  // The sprite named "white" is still wanted by the content, so removing its file leaves it with
  // no picture.
  fs::remove(content / "pictures/ui/white.svg");
  WriteText(content / "pictures/town.yaml", "pictures: {}\n");
  WriteText(content / "pictures/ui/nobody_uses_me.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>\n");
  EXPECT_EQ(Main({"--check-content", "--content", content.string()}), 1);
  const std::string e = err.str();
  EXPECT_NE(e.find("pictures/town/sc00_cafe.svg:4: XML parse error"), std::string::npos) << e;
  EXPECT_NE(e.find("no picture for sprite \"sc00_cafe\""), std::string::npos) << e;
  EXPECT_NE(e.find("no picture for sprite \"white\""), std::string::npos) << e;
  EXPECT_NE(e.find("pictures/town.yaml: pictures are SVG files in a theme folder"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("warning: pictures/ui/nobody_uses_me.svg: no scene file uses the picture"),
            std::string::npos)
      << e;
  // The four are the parse error, the two sprites without a picture and the stray town.yaml. The
  // broken cafe file therefore counts twice, once for itself and once for the sprite it no longer
  // draws, while the unused picture is a warning and adds nothing.
  EXPECT_NE(e.find("content has 4 problem(s)"), std::string::npos) << e;
  EXPECT_EQ(out.str().find("content ok"), std::string::npos);
}

// A bad value in the simulated ads' settings stops a run before it starts and is a problem of the
// content check, on its line.
TEST_F(AppRun, ABadAdSettingStopsTheRunAndFailsTheCheck) {
  const fs::path content = dir / "content";
  fs::copy(QM_CONTENT_DIR, content, fs::copy_options::recursive);
  WriteText(content / "config/ads.yaml", "rewarded: ready\ninterstitial: sometimes\n");
  EXPECT_EQ(Main({"--headless", "--save", (dir / "s").string(), "--content", content.string(),
                  "--frames", "2"}),
            1);
  EXPECT_NE(err.str().find("config/ads.yaml:2: 'interstitial' must be ready, none, fail-load or "
                           "fail-show, not 'sometimes'"),
            std::string::npos)
      << err.str();
  // Both runs print the same message, so the first one's text is dropped before the second is
  // judged.
  err.str("");
  EXPECT_EQ(Main({"--check-content", "--content", content.string()}), 1);
  EXPECT_NE(err.str().find("config/ads.yaml:2: 'interstitial' must be"), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("content has 1 problem(s)"), std::string::npos) << err.str();
}

TEST_F(AppRun, CheckContentOfThePackagedContentPasses) {
  EXPECT_EQ(Main({"--check-content"}), 0) << err.str();
  size_t scenes = 0;
  // Counts the scene files in the folder, each match adding one, so a new scene does not require a
  // change here.
  for (const auto& f : fs::directory_iterator(fs::path(QM_CONTENT_DIR) / "scenes"))
    scenes += f.path().extension() == ".yaml";
  EXPECT_EQ(out.str(), "content ok: " + std::to_string(scenes) + " scenes\n");
}

TEST_F(AppRun, AScriptRunsAgainstTheSceneItIsGiven) {
  // Three lines make the three steps reported below. The last one passes only because tapping the
  // bell brings the blocker up.
  const fs::path script = Write("s.txt", "expect scene Demo\ntap Bell\nexpect shown Blocker\n");
  EXPECT_EQ(Main({"--headless", "--scene", "Demo", "--save", (dir / "s").string(), "--script",
                  script.string()}),
            0)
      << err.str();
  // Compared exactly, so it has to come before the second run, which writes to the same stream.
  EXPECT_EQ(out.str(), "3 steps passed\n");
  const fs::path failing = Write("f.txt", "tap Bell\nexpect hidden Blocker\n");
  EXPECT_EQ(Main({"--headless", "--scene", "Demo", "--save", (dir / "s").string(), "--script",
                  failing.string()}),
            1);
  EXPECT_NE(err.str().find(failing.string() + ":2: expect hidden Blocker: \"Blocker\" is shown"),
            std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace qm
