// The shipped demo scene plays as its file promises
// (taps in the town, the UI button, the blocker during the bell's sequence).
#include <gmock/gmock.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "demo/demo_controller.h"
#include "engine/tap_area.h"
#include "loader/scene_records.h"
#include "loader_fixture.h"

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// Plays the content in QM_CONTENT_DIR on the headless engine, one 1/60 s frame at a time, instead
// of the temporary folder the other loader tests write. Start must come first in a test: it
// creates the library, installs the scene builder, loads Demo and sets `ctl`. Taps are sent as
// pointer states with a frame after each, so they pass through the engine's own hit testing and
// can be stopped by the blocker. The timing tests count the two frames of each tap. The last two
// tests do without the demo: one splits a handmade event into texts, the other times a large
// generated scene.
class DemoScene : public LoaderFixture {
 protected:
  void Start(const std::string& lang = "en") {
    // The library is a member because the builder below reaches it through `this` whenever the
    // engine loads a scene, which happens after this statement and could happen again later.
    lib_ = std::make_unique<ContentLibrary>(registry, QM_CONTENT_DIR, lang);
    Problems out;
    ASSERT_TRUE(lib_->Load(out)) << Join(out);
    engine.SetSceneBuilder([this](Engine& e, const std::string& name) {
      Problems p;
      auto s = lib_->Build(e, name, p);
      EXPECT_TRUE(p.empty()) << Join(p);
      return s;
    });
    ASSERT_TRUE(engine.LoadSceneNow("Demo"));
    Frames(1);
    // Find reads the active scene, so the controller can be fetched only once LoadSceneNow has
    // succeeded.
    ctl = Find("Demo")->Get<DemoController>();
    ASSERT_NE(ctl, nullptr);
  }
  Object* Find(std::string_view n) { return engine.active_scene()->Find(n); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
  }
  // Press and release each need a frame of their own; setting both before one Step would let the
  // engine see just the release. A tap therefore costs two frames.
  void Tap(Vec2 at) {
    engine.SetPointer(true, at);
    Frames(1);
    engine.SetPointer(false, at);
    Frames(1);
  }
  // Aims at the object's centre on the screen and does not force the tap onto it: whatever lies on
  // top there receives it, which is what the blocker test relies on.
  void TapObject(std::string_view n) { Tap(engine.ScreenCenterOf(*Find(n))); }
  Color LampColor() { return Find("Lamp")->Get<Sprite>()->color; }

  std::unique_ptr<ContentLibrary> lib_;
  DemoController* ctl = nullptr;
};

TEST_F(DemoScene, TappingTheLampLightsItAndTappingAgainDimsIt) {
  Start();
  const Color dark = LampColor();
  TapObject("Lamp");
  EXPECT_TRUE(ctl->lamp_on);
  // The state flips with the tap, but the colour takes time; 40 frames give it about 0.67 s to
  // settle.
  Frames(40);
  EXPECT_GT(LampColor().r, dark.r + 0.5f);
  EXPECT_FLOAT_EQ(LampColor().r, 1.0f);  // "#FFE890"
  TapObject("Lamp");
  Frames(40);
  EXPECT_FALSE(ctl->lamp_on);
  EXPECT_EQ(LampColor(), dark);
}

TEST_F(DemoScene, UiButtonReachesTheControllerThroughItsEventList) {
  Start();
  Button* btn = Find("BtnLight")->Get<Button>();
  ASSERT_NE(btn, nullptr);
  // Checks the wiring by method name before the tap, so a broken event list shows up apart from a
  // tap that misses.
  EXPECT_TRUE(btn->on_click.Calls("BtnLight"));
  TapObject("BtnLight");
  EXPECT_TRUE(ctl->lamp_on);
  // The topmost hit at the button's centre must be the button itself, with nothing covering it.
  EXPECT_EQ(engine.HitTest(engine.ScreenCenterOf(*Find("BtnLight"))), Find("BtnLight"));
}

TEST_F(DemoScene, BellShowsTheBlockerWaitsThenShowsItsTexts) {
  Start();
  EXPECT_FALSE(Find("Blocker")->active_self());
  EXPECT_EQ(Find("MessageLabel")->Get<Label>()->text, "");
  TapObject("Bell");
  EXPECT_TRUE(ctl->ringing());
  EXPECT_TRUE(Find("Blocker")->active_self());
  // Taps under the blocker do nothing: not the lamp, not the button.
  TapObject("Lamp");
  TapObject("BtnLight");
  EXPECT_FALSE(ctl->lamp_on);
  // The lamp and the button were both tapped while the blocker was up, and each swallowed tap is
  // counted.
  EXPECT_EQ(ctl->blocked_taps, 2);
  EXPECT_EQ(Find("MessageLabel")->Get<Label>()->text, "");
  Frames(60);  // one second after the ring, give or take the taps' frames
  EXPECT_FALSE(ctl->ringing());
  EXPECT_FALSE(Find("Blocker")->active_self());
  EXPECT_EQ(Find("MessageLabel")->Get<Label>()->text, "The bell rings out over the town.");
  TapObject("Bell");
  // With the two frames of the tap this makes 64 frames, again past the one-second wait. The
  // second ring must show the next text of the event, not repeat the first.
  Frames(62);
  EXPECT_EQ(Find("MessageLabel")->Get<Label>()->text, "Again? Someone must be at the gate.");
  // The blocker is gone, so the same tap that was swallowed earlier now reaches the lamp.
  TapObject("Lamp");
  EXPECT_TRUE(ctl->lamp_on);
}

TEST_F(DemoScene, BellWaitsTheSecondItIsGiven) {
  Start();
  TapObject("Bell");  // the ring starts in the first of the tap's two frames
  Frames(57);         // 59 frames: just under a second
  EXPECT_TRUE(Find("Blocker")->active_self());
  // 59 frames have passed, so two more make 61, just past the 60 of a full second. Together with
  // the check above this pins the wait to within two frames.
  Frames(2);
  EXPECT_FALSE(Find("Blocker")->active_self());
}

TEST_F(DemoScene, JapaneseTextsReachTheSameScene) {
  // The language changes only the texts the library loads; the scene name and the object names
  // stay the same.
  Start("ja");
  EXPECT_EQ(Find("BtnLight")->Get<Label>()->text, "あかり");
  TapObject("Bell");
  Frames(61);
  EXPECT_EQ(Find("MessageLabel")->Get<Label>()->text, "鐘の音が町に響いた。");
}

// End entries split the parameters into runs, and the number picks a run. Here run 0 is "a" and
// "b", joined by a line break, and run 1 is "c". Asking past the last run gives an empty string.
TEST(TextOfEvent, PicksTheNthTextUpToItsEnd) {
  TextEvent ev{"E", {}};
  auto add = [&](SelectCharacter c, std::string t) {
    TextParameter p;
    p.character = c;
    p.text = std::move(t);
    ev.parameters.push_back(p);
  };
  add(SelectCharacter::System, "a");
  add(SelectCharacter::Sister, "b");
  add(SelectCharacter::End, "");
  add(SelectCharacter::System, "c");
  add(SelectCharacter::End, "");
  EXPECT_EQ(TextOfEvent(ev, 0), "a\nb");
  EXPECT_EQ(TextOfEvent(ev, 1), "c");
  EXPECT_EQ(TextOfEvent(ev, 2), "");
}

// A stage-sized scene: the town's eleven locations with furniture, a toolbar and panels, and
// 300 more objects with components and references.
TEST_F(LoaderFixture, StageSizedSceneBuildsFromCachedRecordsQuickly) {
  std::string town = "objects:\n";
  for (int l = 0; l <= 10; ++l) {
    // Locations stand 20 units apart along x, so Sc03 is at x = 60.
    town += fmt::format("  - name: Sc{:02}\n    position: [{}, 0, 0]\n    children:\n", l, l * 20);
    // Twelve things fill a grid of four columns and three rows: k = 5 gives column 5 % 4 = 1 and
    // row 5 / 4 = 1. Doubled braces are fmt's escape for the single braces of the YAML.
    for (int k = 0; k < 12; ++k)
      town += fmt::format(
          "      - name: Sc{:02}_Thing{}\n        position: [{}, {}, 0]\n"
          "        sprite: {{name: thing_{}, order: {}}}\n        tap3d: {{size: [1, 1]}}\n",
          l, k, k % 4, k / 4, k, k);
  }
  content.Write("shared/town.yaml", town);
  std::string ui = "objects:\n  - name: Toolbar\n    children:\n";
  for (int k = 0; k < 20; ++k)
    ui += fmt::format(
        "      - name: Btn{}\n        sprite: {{name: b}}\n        tap2d: {{size: [100, 100]}}\n"
        "        button:\n          on_click: [Probe.Hit: {}]\n",
        k, k);
  content.Write("shared/ui.yaml", ui);
  // Ctl comes first so that its Probe is the one the toolbar's `Probe.Hit` calls find.
  std::string scene =
      "scene: Big\nobjects:\n  - name: Ctl\n    components: [{type: Probe}]\n"
      "  - include: shared/town.yaml\n  - name: UI\n    space: ui\n    children:\n"
      "      - include: shared/ui.yaml\n  - name: Stage\n    children:\n";
  // Each object points at a thing in the town and at the tween of the next object, so nearly all
  // of these references reach forward. The modulo closes the ring: St_Obj299 names St_Obj0.
  for (int k = 0; k < 300; ++k)
    scene += fmt::format(
        "      - name: St_Obj{}\n        sprite: {{name: s{}}}\n"
        "        tweens: [{{kind: alpha, from: 0, to: 1}}]\n"
        "        components: [{{type: Probe, fields: {{target: Sc{:02}_Thing{}, tweens: "
        "[St_Obj{}]}}}}]\n",
        k, k, k % 11, k % 12, (k + 1) % 300);
  content.Write("scenes/Big.yaml", scene);

  ContentLibrary lib(registry, content.path(), "en");
  Problems out;
  lib.Load(out);
  // This first build pays for reading and parsing the files. Its scene is dropped at once, and the
  // timed build below works from the cached records.
  ASSERT_NE(lib.Build(engine, "Big", out), nullptr) << Join(out);  // parses and caches
  const auto t0 = std::chrono::steady_clock::now();
  auto s = lib.Build(engine, "Big", out);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_NE(s, nullptr) << Join(out);
  // The bound counts the town, 11 locations with 12 things each, plus the 300 stage objects: 443.
  // Ctl, UI, Toolbar, its 20 buttons and Stage bring the real number to 467.
  EXPECT_GT(lib.Record("Big")->object_count, 11u * 13 + 300);
  EXPECT_EQ(s->Find("St_Obj5")->Get<Probe>()->target, s->Find("Sc05_Thing5"));
  // The time is reported and not asserted, so a slow machine cannot fail the test.
  RecordProperty("build_ms", std::to_string(ms));
  std::printf("stage-sized build from records: %.2f ms\n", ms);
}

}  // namespace
}  // namespace qm::test
