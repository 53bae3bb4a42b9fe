// The camera fade: the full transition's close, typing, hold and open; the lock; the one-way
// fades; the cut-out it writes to the cover's material; stepped frame by frame at 60 Hz.
#include "fades/camera_fade.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fades/fade_fixture.h"

namespace qm::test {
namespace {

using MyFader::CameraFade;
using MyFader::LoadingTextShow;

// Steps a camera fade one 60 Hz frame at a time and checks the cover amount, loading text and
// flags it leaves. The fixture builds a fader in a fresh world; a test then starts a fade, keeps
// the returned handle and advances the world until that handle stops running, sampling state
// between steps. IsActive, IsFadeLock and IsLoadingTextShow are statics that outlive a test, so
// they are reset before each fader is created. Transitions close, hold and open again, while the
// one-way fades go to a single end value and finish with the body hidden.
class CameraFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CameraFade::IsActive = false;
    CameraFade::IsFadeLock = false;
    CameraFade::IsLoadingTextShow = true;
    world.scenes["Next"] = [](Scene& s) { s.Create("NextThing"); };
    Object& root = world.scene().Create("Fader", Space::UI);
    body = &root.CreateChild("Body");
    Object& image = body->CreateChild("Image");
    cover = &image.Add<Sprite>();
    // A named material is what lets the fader write its cut-out; with the name cleared, _Range is
    // left alone.
    cover->material.name = "iris";
    label = &body->CreateChild("Label").Add<Label>();
    label->owner().SetActive(false);  // shown by the transition
    fade = &root.Add<CameraFade>();
    fade->body = body;
    fade->loading_label = label;
    // Awake is called by hand, after body and loading_label are set. It finds the cover image
    // through the body, since no test assigns fadeimage.
    fade->Awake();
  }
  // Some tests finish with the lock still on. As a static it would hold the transitions of
  // whatever runs next in the process.
  void TearDown() override { CameraFade::IsFadeLock = false; }

  // The world owns the objects that the raw pointers below refer to. They stay usable across scene
  // loads because the fader moves itself into the persistent scene.
  FadeWorld world;
  Object* body = nullptr;
  Sprite* cover = nullptr;
  Label* label = nullptr;
  CameraFade* fade = nullptr;

  // The -1 lies outside the 0 to 1 that the fader writes, so a property that was not set cannot
  // pass for a real cut-out.
  float Range() const { return cover->GetFloat("_Range", -1); }
  // Steps frame by frame while the handle runs, recording the cover amount before each step.
  std::vector<float> Record(const SequenceHandle& h, int limit = 1000) {
    // Entry 0 is the cover amount before any step. The limit turns a sequence that never ends into
    // a failed check instead of a hang.
    std::vector<float> out;
    while (h.Running() && static_cast<int>(out.size()) < limit) {
      out.push_back(fade->Alpha());
      world.Frames(1);
    }
    return out;
  }
};

TEST_F(CameraFadeTest, CreationNamesTheObjectHidesTheBodyAndFindsTheImage) {
  // The object was created as "Fader" in the active scene, so the new name and the persistent
  // parent are both the work of Awake.
  EXPECT_EQ(fade->owner().name(), "CameraFade");
  EXPECT_EQ(fade->owner().parent(), &world.engine.persistent_scene().root());
  EXPECT_FALSE(fade->IsBodyActive());
  EXPECT_EQ(fade->fadeimage, cover);
  EXPECT_FLOAT_EQ(Range(), 1);  // open
  EXPECT_FALSE(CameraFade::IsActive);
}

TEST_F(CameraFadeTest, TransOfOneSecondClosesTypesHoldsOpensAndEndsHidden) {
  SequenceHandle h = fade->Trans(1);
  EXPECT_TRUE(CameraFade::IsActive);
  EXPECT_TRUE(fade->IsBodyActive());
  std::vector<float> cover_by_frame;
  std::vector<std::string> text_by_frame;
  // Sampling comes before the step, so index i holds the state after i frames, and index 0 the
  // state Trans itself left.
  while (h.Running() && cover_by_frame.size() < 400) {
    cover_by_frame.push_back(fade->Alpha());
    text_by_frame.push_back(label->text);
    EXPECT_NEAR(Range(), 1 - fade->Alpha(), 1e-6);
    world.Frames(1);
  }
  // About 60 frames closing, 60 held, 60 opening.
  ASSERT_GE(cover_by_frame.size(), 178u);
  ASSERT_LE(cover_by_frame.size(), 184u);
  // 30 of the 60 closing frames give one half; the tolerance is a little over one frame's change
  // of 1/60.
  EXPECT_NEAR(cover_by_frame[30], 0.5f, 0.02f);
  for (size_t i = 1; i <= 60; ++i) EXPECT_GE(cover_by_frame[i], cover_by_frame[i - 1]);
  // Starts at 62 rather than 60 to leave the frames around the end of the close out of the exact
  // comparison.
  for (size_t i = 62; i < 120; ++i) EXPECT_FLOAT_EQ(cover_by_frame[i], 1) << i;
  // Frame 150 is 60 closing, 60 held and 30 of the 60 opening frames, so the cover is half gone.
  EXPECT_NEAR(cover_by_frame[150], 0.5f, 0.04f);
  // One letter a frame (0.01 s waits at 60 Hz) once closed.
  size_t typed = 0;
  while (typed < text_by_frame.size() && text_by_frame[typed].empty()) ++typed;
  EXPECT_GE(typed, 60u);  // the first letter comes as the cover is closed
  EXPECT_LE(typed, 62u);
  EXPECT_EQ(text_by_frame[typed], "N");
  // Index typed shows one letter, so typed + 3 shows four, counting the space, and typed + 10 all
  // eleven.
  EXPECT_EQ(text_by_frame[typed + 3], "Now ");
  EXPECT_EQ(text_by_frame[typed + 10], "Now Loading");
  EXPECT_EQ(text_by_frame[typed + 11], "Now Loading");  // the pause after a run
  EXPECT_FALSE(CameraFade::IsActive);
  EXPECT_FALSE(fade->IsBodyActive());
  EXPECT_FALSE(fade->IsLoadingTextActive());
  EXPECT_FALSE(fade->ismaskupdate);
  EXPECT_TRUE(CameraFade::IsLoadingTextShow);
}

TEST_F(CameraFadeTest, TheTextRunsAgainAfterAPauseOfAFifthToAHalfOfTheTransInterval) {
  // This also lengthens the hold to 3 s, or 180 frames. Eleven frames of typing and a pause of up
  // to 90 fit inside it, so the text restarts while the cover is still closed.
  fade->trans_interval = 3;
  // A fixed seed makes the random pause the same on every run.
  fade->SeedRandom(7);
  SequenceHandle h = fade->Trans(0.5f);
  world.FramesUntil([&] { return label->text == "Now Loading"; }, 100);
  ASSERT_TRUE(h.Running());
  // The pause is trans_interval x 0.1..0.5: 0.3..1.5 s, 18..90 frames.
  const int pause = world.FramesUntil([&] { return label->text != "Now Loading"; }, 200);
  EXPECT_GE(pause, 17);
  EXPECT_LE(pause, 91);
  EXPECT_EQ(label->text, "N");
}

TEST_F(CameraFadeTest, TheLockHoldsTheTransitionClosedAndTheHoldStartsAfterIt) {
  struct Case {
    float wait;    // -1: trans_interval (1 s)
    int hold_min;  // frames from the lock's release to the first opening frame
    int hold_max;
  };
  for (const Case& c : std::vector<Case>{{-1, 59, 62}, {0, 0, 2}, {0.5f, 29, 32}}) {
    SCOPED_TRACE(::testing::Message() << "wait " << c.wait);
    CameraFade::IsFadeLock = true;
    SequenceHandle h = fade->Trans(0.5f, "Next", c.wait);
    // Closing takes 30 frames and the longest hold 60, so by frame 200 the cover would be opening
    // if the lock were not holding it.
    world.Frames(200);
    EXPECT_EQ(world.engine.ActiveSceneName(), "Next");  // loaded under the closed cover
    EXPECT_FLOAT_EQ(fade->Alpha(), 1);
    EXPECT_TRUE(CameraFade::IsFadeLock);
    CameraFade::IsFadeLock = false;
    // Counted from the release: 60 frames for the default wait, none for 0 and 30 for 0.5 s. A
    // hold that ran during the lock would give about 0 in each case.
    const int held = world.FramesUntil([&] { return fade->Alpha() < 1; }, 200);
    EXPECT_GE(held, c.hold_min);
    EXPECT_LE(held, c.hold_max);
    world.FramesUntil([&] { return !h.Running(); }, 200);
    EXPECT_FALSE(CameraFade::IsActive);
    // Goes back to the first scene so that the next case's check for "Next" proves a new load.
    world.engine.LoadSceneNow("Test");
  }
}

TEST_F(CameraFadeTest, WithTheTextOffNoTextIsShownAndItIsOnAgainAfterwards) {
  CameraFade::IsLoadingTextShow = false;
  SequenceHandle h = fade->Trans(0.25f);
  std::string seen;
  while (h.Running()) {
    // Adds up the text of each frame, so even a letter shown for a single frame would be caught.
    seen += label->text;
    EXPECT_FALSE(fade->IsLoadingTextActive());
    world.Frames(1);
  }
  EXPECT_EQ(seen, "");
  // Switching the text off lasts for one transition: the flag is on again at the end without the
  // test touching it.
  EXPECT_TRUE(CameraFade::IsLoadingTextShow);
}

TEST_F(CameraFadeTest, ATransitionWithASequenceHoldsWhileItRunsAndIgnoresTheLock) {
  CameraFade::IsFadeLock = true;
  int ran = 0;
  // The counter comes in as a parameter, which the coroutine keeps in its own frame; captures
  // would live in the lambda object instead.
  auto hold = [](int* ran) -> Seq {
    for (int i = 0; i < 20; ++i) {
      ++*ran;
      co_await NextFrame{};
    }
  };
  SequenceHandle h = fade->Trans(0.25f, hold(&ran));
  const std::vector<float> covers = Record(h);
  EXPECT_EQ(ran, 20);
  // 15 frames closing, 20 held by the sequence, 15 opening.
  EXPECT_GE(covers.size(), 49u);
  EXPECT_LE(covers.size(), 53u);
  EXPECT_TRUE(CameraFade::IsFadeLock);  // not this form's to clear
}

TEST_F(CameraFadeTest, TheActionRunsOnceClosed) {
  // Starts at -1 so that an action that never runs fails the check too.
  float cover_at_action = -1;
  SequenceHandle h = fade->Trans(
      0.5f, [&] { cover_at_action = fade->Alpha(); }, 0.f);
  world.FramesUntil([&] { return !h.Running(); }, 200);
  EXPECT_FLOAT_EQ(cover_at_action, 1);
}

TEST_F(CameraFadeTest, EveryFormOfTransHoldsLoadsAndActsAsItsArgumentsSay) {
  struct Case {
    std::string form;
    // Each form is handed the action, but only those marked as acting pass it to Trans; the others
    // ignore it.
    std::function<SequenceHandle(CameraFade&, std::function<void()>)> start;
    bool loads, acts;
    int held;  // frames at full cover between closing and opening, about
  };
  auto hold = []() -> Seq {
    for (int i = 0; i < 12; ++i) co_await NextFrame{};
  };
  const std::vector<Case> cases = {
      {"interval", [](CameraFade& f, auto) { return f.Trans(0.25f); }, false, false, 60},
      {"scene", [](CameraFade& f, auto) { return f.Trans(0.25f, "Next"); }, true, false, 60},
      {"wait", [](CameraFade& f, auto) { return f.Trans(0.25f, 0.5f); }, false, false, 30},
      {"action", [](CameraFade& f, auto a) { return f.Trans(0.25f, a); }, false, true, 60},
      {"action wait", [](CameraFade& f, auto a) { return f.Trans(0.25f, a, 0.25f); }, false, true,
       15},
      {"wait action", [](CameraFade& f, auto a) { return f.Trans(0.25f, 0.25f, a); }, false, true,
       15},
      {"scene wait", [](CameraFade& f, auto) { return f.Trans(0.25f, "Next", 0.5f); }, true, false,
       30},
      {"scene wait action", [](CameraFade& f, auto a) { return f.Trans(0.25f, "Next", 0.5f, a); },
       true, true, 30},
      {"scene sequence", [&](CameraFade& f, auto) { return f.Trans(0.25f, "Next", hold()); }, true,
       false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Without this reset, a form that loads nothing would still find "Next" active from an earlier
    // case.
    world.engine.LoadSceneNow("Test");
    int acted = 0;
    bool awaited = false;
    SequenceHandle h = c.start(*fade, [&] { ++acted; });
    // The handle can be waited on from another sequence.
    auto waiter = [](SequenceHandle h, bool* done) -> Seq {
      co_await h;
      *done = true;
    };
    world.engine.scheduler().Start(waiter(h, &awaited));
    int full = 0;
    while (h.Running()) {
      full += fade->Alpha() >= 1;
      world.Frames(1);
    }
    // No frame is stepped after the handle stops, so the waiter must have resumed by the same
    // frame that ended the transition.
    EXPECT_TRUE(awaited);
    // The holds are 60 frames for the default 1 s, 30 for 0.5 s, 15 for 0.25 s and 12 for the
    // sequence.
    EXPECT_NEAR(full, c.held, 3);
    EXPECT_EQ(world.engine.ActiveSceneName(), c.loads ? "Next" : "Test");
    EXPECT_EQ(acted, c.acts ? 1 : 0);
    EXPECT_FALSE(CameraFade::IsActive);
  }
}

TEST_F(CameraFadeTest, OneWayFadesEaseTowardTheTargetFromEachFramesValue) {
  struct Case {
    int mode;
    float start, target;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 1}, {1, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    SequenceHandle h = CameraFade::Start(world.engine, c.mode, 0.5f);
    EXPECT_FLOAT_EQ(fade->Alpha(), c.start);
    EXPECT_TRUE(fade->IsBodyActive());
    float prev = fade->Alpha();
    double e = 0;
    for (int i = 0; i < 20; ++i) {
      world.Frames(1);
      e += FadeWorld::kDt;
      // The share grows with elapsed time but applies to what is left, so the curve is not linear.
      // Closing, frame 1 gives 1/30 = 0.033; frame 2 gives 0.033 + 0.967 x 2/30 = 0.098, where a
      // linear fade would be at 0.067.
      const float expected = prev + (c.target - prev) * static_cast<float>(e / 0.5);
      EXPECT_NEAR(fade->Alpha(), expected, 2e-3) << "frame " << i + 1;
      prev = fade->Alpha();
    }
    world.FramesUntil([&] { return !h.Running(); }, 60);
    EXPECT_NEAR(fade->Alpha(), c.target, 1e-3);
    EXPECT_FALSE(CameraFade::IsActive);
    EXPECT_FALSE(fade->IsBodyActive());
  }
}

TEST_F(CameraFadeTest, AnOpeningFadeWaitsForTheLockAndTheWaitCountsTowardIt) {
  CameraFade::IsFadeLock = true;
  SequenceHandle h = CameraFade::Start(world.engine, 1, 1);
  world.Frames(45);
  EXPECT_FLOAT_EQ(fade->Alpha(), 1);  // not begun
  CameraFade::IsFadeLock = false;
  world.Frames(1);
  // 46 frames have passed of the second: the first step already takes most of the way.
  EXPECT_LT(fade->Alpha(), 0.3f);
  const int rest = world.FramesUntil([&] { return !h.Running(); }, 60);
  EXPECT_LE(rest, 16);
}

TEST_F(CameraFadeTest, AOneWayFadeCallsItsActionThenLoadsItsScene) {
  std::string at_action;
  SequenceHandle h = CameraFade::Start(world.engine, 0, 0.25f, "Next",
                                       [&] { at_action = world.engine.ActiveSceneName(); });
  world.FramesUntil([&] { return !h.Running(); }, 60);
  EXPECT_EQ(at_action, "Test");
  // The action saw "Test", so the load comes after it, and the new scene may become active only in
  // the frame after the handle stops.
  world.Frames(1);
  EXPECT_EQ(world.engine.ActiveSceneName(), "Next");
}

TEST_F(CameraFadeTest, SetCameraActiveSetsStateBodyLabelAndCover) {
  label->text = "left over";
  CameraFade::SetCameraActive(world.engine, true);
  EXPECT_TRUE(CameraFade::IsActive);
  EXPECT_TRUE(fade->IsBodyActive());
  EXPECT_EQ(label->text, "");
  EXPECT_FLOAT_EQ(fade->Alpha(), 1);
  EXPECT_FLOAT_EQ(Range(), 0);
  fade->SetCameraActive(false);
  EXPECT_FALSE(CameraFade::IsActive);
  EXPECT_FALSE(fade->IsBodyActive());
  EXPECT_FLOAT_EQ(Range(), 1);
}

TEST_F(CameraFadeTest, TheCutOutIsWrittenOnlyWhereTheImageHasAMaterial) {
  fade->UpdateMaskCutout(0.25f);
  EXPECT_FLOAT_EQ(Range(), 0.75f);
  cover->material.name.clear();
  // The cover amount still changes, but _Range keeps the 0.75 from before instead of moving to
  // 0.5.
  fade->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(fade->Alpha(), 0.5f);
  EXPECT_FLOAT_EQ(Range(), 0.75f);
}

TEST(CameraFadeCreation, TheTextSettingIsReadWhenCreated) {
  FadeWorld w;
  CameraFade::IsLoadingTextShow = true;
  Object& root = w.scene().Create("F");
  CameraFade& f = root.Add<CameraFade>();
  // Set between Add and Awake, because Awake is what copies the setting into the static. The
  // fixture's fader is already awake, so this test builds its own.
  f.isloadtext_show = LoadingTextShow::OFF;
  f.Awake();
  EXPECT_FALSE(CameraFade::IsLoadingTextShow);
  CameraFade::IsLoadingTextShow = true;
}

}  // namespace
}  // namespace qm::test
