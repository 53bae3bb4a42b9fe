// The helpers of PublicMethod and MyExtention that act on live scene objects and run as timed
// sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "persistence/my_extention.h"
#include "persistence/public_method.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

using test::EngineFixture;

// The engine and its scene belong to the fixture, so a test starts at frame 0 with none of another
// test's objects. Make adds an object to that scene, and Frames advances the clock in steps of
// 1/60 s.
class ObjectHelpersTest : public ::testing::Test, public EngineFixture {};

template <class T>
std::vector<std::string> OwnerNames(const std::vector<T*>& items) {
  std::vector<std::string> names;
  for (T* t : items) names.push_back(t ? t->owner().name() : "<none>");
  return names;
}

// --- Child lists ---------------------------------------------------------------------------

TEST_F(ObjectHelpersTest, ChildrenWithoutGrandchildrenKeepChildOrderAndANullForAMissingOne) {
  Object& parent = Make("Boxes");
  parent.Add<Sprite>();  // the parent's own is not asked for
  Sprite& a = parent.CreateChild("Box2").Add<Sprite>();
  Object& bare = parent.CreateChild("Box0");
  bare.CreateChild("Inner").Add<Sprite>();  // a grandchild's does not stand in for its parent
  Sprite& c = parent.CreateChild("Box1").Add<Sprite>();
  // No frame passes before the lists are taken, so a destroyed child has to drop out immediately.
  parent.CreateChild("Gone").Destroy();

  // One element per child, in order of creation and not of name: Box2, Box0, Box1. Callers must
  // expect the null in the middle.
  const std::vector<Sprite*> got = MyExtention::GetChildrenWithoutGrandchildren<Sprite>(parent);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], &a);
  EXPECT_EQ(got[1], nullptr);
  EXPECT_EQ(got[2], &c);

  const std::vector<Object*> objects = MyExtention::GetChildrenWithoutGrandchildren<Object>(parent);
  ASSERT_EQ(objects.size(), 3u);
  // Asked for objects, the list holds the children themselves, so Box0 is present although it has
  // no Sprite.
  EXPECT_EQ(objects[1], &bare);
}

// The tree: Root(own Sprite) / [Zed, Mid(hidden) / [Bee], Alpha / [Mid2, Cat]], every object with
// a Sprite except Alpha; Cat carries two.
class AllChildrenTest : public ObjectHelpersTest {
 protected:
  // Runs before SetUp, which is fine because the engine is in a base class and base classes are
  // constructed first.
  Object& root = Make("Root");
  void SetUp() override {
    root.Add<Sprite>();
    root.CreateChild("Zed").Add<Sprite>();
    Object& mid = root.CreateChild("Mid");
    mid.Add<Sprite>();
    // Bee stays active itself but sits below Mid, so it must drop out with Mid when inactive
    // objects are not wanted.
    mid.SetActive(false);
    mid.CreateChild("Bee").Add<Sprite>();
    Object& alpha = root.CreateChild("Alpha");
    alpha.CreateChild("Mid2").Add<Sprite>();
    Object& cat = alpha.CreateChild("Cat");
    cat.Add<Sprite>();
    cat.Add<Sprite>();
    // Must be missing from both lists: a destroyed child does not count as an inactive one.
    root.CreateChild("Removed").Destroy();
  }
};

TEST_F(AllChildrenTest, SortsTheSubtreeByNameWithoutTheRootAndWithInactiveOnlyIfAsked) {
  struct Case {
    bool include_inactive;
    std::vector<std::string> names;
  };
  // Names are sorted across all depths, so Mid2, a grandchild, comes before Zed, a direct child.
  // Cat appears twice because the list has one item per component.
  for (const Case& c : {Case{false, {"Cat", "Cat", "Mid2", "Zed"}},
                        Case{true, {"Bee", "Cat", "Cat", "Mid", "Mid2", "Zed"}}}) {
    EXPECT_EQ(OwnerNames(MyExtention::GetAllChildren<Sprite>(root, c.include_inactive)), c.names)
        << "includeInactive " << c.include_inactive;
  }
}

TEST_F(AllChildrenTest, ObjectsThemselvesAreListedTheSameWay) {
  std::vector<std::string> names;
  // Objects are listed once however many components they carry, so Cat appears once, and Alpha is
  // included although it has no Sprite.
  for (Object* o : MyExtention::GetAllChildren<Object>(root, true)) names.push_back(o->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Bee", "Cat", "Mid", "Mid2", "Zed"}));
  // Zed has a Sprite but no children. The object passed in is left out, so the list is empty.
  EXPECT_TRUE(MyExtention::GetAllChildren<Sprite>(*root.ChildNamed("Zed")).empty());
}

// --- Timed sequences -----------------------------------------------------------------------

// 0.5 s at 60 frames a second: the fade steps for 30 frames, lands on its end value on the 30th
// and hides the sprite on the 31st.
TEST_F(ObjectHelpersTest, AlphaLerpFadesOverTheIntervalAndHidesWhenItIsPast) {
  struct Case {
    bool addalpha;
    float at_start, at_end;
  };
  for (const Case& c : {Case{true, 0.f, 1.f}, Case{false, 1.f, 0.f}}) {
    SCOPED_TRACE(c.addalpha ? "fade in" : "fade out");
    Object& o = Make("Flash");
    Sprite& s = o.Add<Sprite>();
    // The renderer and the object both start switched off, to show that the sequence turns them on
    // itself.
    s.visible = false;
    o.SetActive(false);
    // An alpha of 0.5 is neither end of the fade, so the check right after the start proves that
    // the sequence has set it.
    s.color = {0.2f, 0.4f, 0.6f, 0.5f};

    // StartSequence runs the sequence up to its first wait, so the checks below hold before a
    // frame has passed.
    SequenceHandle h = o.StartSequence(PublicMethod::AlphaLerp(&s, 0.5, c.addalpha));
    EXPECT_TRUE(o.active_self());
    EXPECT_TRUE(s.visible);
    EXPECT_FLOAT_EQ(s.color.a, c.at_start);
    Frames(15);
    // 15 of 30 frames is half of the 0.5 s.
    EXPECT_NEAR(s.color.a, 0.5f, 1e-4);
    Frames(15);
    EXPECT_NEAR(s.color.a, c.at_end, 1e-4);
    EXPECT_TRUE(s.visible);
    // At frame 30 the time equals the interval but is not past it, so the sequence needs one more
    // frame to hide the sprite and finish.
    EXPECT_TRUE(h.Running());
    Frames(1);
    EXPECT_FALSE(s.visible);
    EXPECT_FALSE(h.Running());
    EXPECT_TRUE(o.active_self());      // only the renderer goes off
    EXPECT_FLOAT_EQ(s.color.r, 0.2f);  // the colour itself is left alone
  }
}

TEST_F(ObjectHelpersTest, AlphaLerpSamplesTheGameClockNotTheFrameCount) {
  Object& o = Make("Flash");
  Sprite& s = o.Add<Sprite>();
  SequenceHandle h = o.StartSequence(PublicMethod::AlphaLerp(&s, 1.0, true));
  engine.Step(0.25);
  // One frame of 0.25 s in a fade of 1 s gives 0.25, and the 0.5 s frame after it gives 0.75.
  // Counting frames would give far smaller values.
  EXPECT_NEAR(s.color.a, 0.25f, 1e-5);
  engine.Step(0.5);
  EXPECT_NEAR(s.color.a, 0.75f, 1e-5);
  engine.Step(0.5);  // one long frame past the interval ends it
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(h.Running());
}

TEST_F(ObjectHelpersTest, AlphaLerpEndsAtOnceWithoutASprite) {
  SequenceHandle h = Make("Host").StartSequence(PublicMethod::AlphaLerp(nullptr, 1.0, true));
  // With nothing to fade, the sequence finishes inside StartSequence.
  EXPECT_FALSE(h.Running());

  Object loose("Loose");  // in no scene: no clock to follow
  Sprite& s = loose.Add<Sprite>();
  s.color.a = 0.3f;
  SequenceHandle h2 = Make("Host2").StartSequence(PublicMethod::AlphaLerp(&s, 1.0, true));
  EXPECT_FALSE(h2.Running());
  // A fade in begins by setting alpha to 0, so the unchanged 0.3 shows that it ended before
  // touching the sprite.
  EXPECT_FLOAT_EQ(s.color.a, 0.3f);
}

TEST_F(ObjectHelpersTest, AlphaLerpEndsWithTheObjectItRunsOn) {
  Object& o = Make("Flash");
  Sprite& s = o.Add<Sprite>();
  SequenceHandle h = o.StartSequence(PublicMethod::AlphaLerp(&s, 1.0, true));
  Frames(2);
  // The sprite goes with its object, so the sequence must not resume and write to it; s is not
  // used after this line.
  o.Destroy();
  Frames(1);
  EXPECT_FALSE(h.Running());
}

TEST_F(ObjectHelpersTest, PseudoTaskCallsOneActionAFrameInOrder) {
  std::vector<std::string> log;
  // Builds an action that records its label and the frame it ran in. The label is copied because
  // the action outlives this call, while the list is held by reference so that all actions share
  // it.
  auto note = [&](std::string what) {
    return [&log, what, this] { log.push_back(what + "@" + std::to_string(engine.frame())); };
  };
  const uint64_t start = engine.frame();
  ASSERT_EQ(start, 0u);
  SequenceHandle h = Make("Host").StartSequence(
      PublicMethod::PseudoTask({note("a"), note("b"), nullptr, note("d")}));
  // The first action runs inside StartSequence, before any frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a@0"}));
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@1"}));
  // The null action still uses up its turn: nothing is logged for frame 2, and d runs in frame 3
  // rather than moving forward.
  Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@1", "d@3"}));
  EXPECT_FALSE(h.Running());

  SequenceHandle empty = Make("Host2").StartSequence(PublicMethod::PseudoTask({}));
  // An empty list finishes at once, without waiting a frame.
  EXPECT_FALSE(empty.Running());
}

TEST_F(ObjectHelpersTest, WaitMethodCallsTheActionOnceTheTimeHasPassed) {
  int calls = 0;
  SequenceHandle h = Make("Host").StartSequence(PublicMethod::WaitMethod(0.5, [&] { ++calls; }));
  // 0.5 s is 30 frames, so after 29 the action must not have run.
  Frames(29);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(h.Running());
  // Further frames show that the action does not repeat.
  Frames(5);
  EXPECT_EQ(calls, 1);

  // Calling an empty std::function throws, so the sequence has to skip the call and simply end.
  // 0.1 s is 6 frames, which the 10 below exceed.
  SequenceHandle unset = Make("Host2").StartSequence(PublicMethod::WaitMethod(0.1, {}));
  Frames(10);
  EXPECT_FALSE(unset.Running());
}

// --- Look-ups and switches -----------------------------------------------------------------

TEST_F(ObjectHelpersTest, FindGetComponentLooksInEveryLoadedSceneByExactName) {
  Label& in_scene = Make("Score").Add<Label>();
  // The persistent scene is separate from the one Make fills, so finding Cover needs a search
  // through both.
  Sprite& kept = engine.persistent_scene().Create("Cover").Add<Sprite>();

  EXPECT_EQ(PublicMethod::FindGetComponent<Label>(engine, "Score"), &in_scene);
  EXPECT_EQ(PublicMethod::FindGetComponent<Sprite>(engine, "Cover"), &kept);
  EXPECT_EQ(PublicMethod::FindGetComponent<Sprite>(engine, "Score"), nullptr);  // wrong type
  EXPECT_EQ(PublicMethod::FindGetComponent<Label>(engine, "score"), nullptr);   // exact case
  EXPECT_EQ(PublicMethod::FindGetComponent<Label>(engine, "Nothing"), nullptr);
}

TEST_F(ObjectHelpersTest, PublicSetActiveSwitchesRenderersAndTapAreasButNotTheObject) {
  Object& button = Make("Button", Space::UI);
  Sprite& s = button.Add<Sprite>();
  Label& l = button.Add<Label>();
  TapArea2D& tap = button.Add<TapArea2D>();
  // Taken while the button is still on, so all the hit tests probe the same point.
  const Vec2 centre = engine.ScreenCenterOf(button);
  // Confirms that the button can be hit to begin with; otherwise the null after switching off
  // would prove nothing.
  ASSERT_EQ(engine.HitTest2D(centre), &button);

  PublicMethod::SetActive(&button, false);
  // The object stays active and its components are switched one by one, unlike
  // MyExtention::SetActive, which turns off the whole object.
  EXPECT_TRUE(button.active_self());
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(l.visible);
  EXPECT_FALSE(tap.enabled);
  EXPECT_EQ(engine.HitTest2D(centre), nullptr);

  PublicMethod::SetActive(&button, true);
  EXPECT_TRUE(s.visible && l.visible && tap.enabled);
  EXPECT_EQ(engine.HitTest2D(centre), &button);
  PublicMethod::SetActive(nullptr, true);  // nothing to do
}

// What each form of Enable / Disable leaves on an object carrying a sprite, a label and both
// tap areas.
struct SwitchState {
  Color sprite_color;
  // The cases below fill this struct by position, so the order of the fields matters.
  bool sprite_visible, label_visible, tap2d, tap3d;
};

TEST_F(ObjectHelpersTest, EnableAndDisableActOnWhatEachFormStandsFor) {
  constexpr Color kTint{0.1f, 0.2f, 0.3f, 0.4f};
  constexpr Color kWhite{1, 1, 1, 1};
  constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
  struct Case {
    const char* form;
    // Plain function pointers are enough because the lambdas in the table capture nothing; they
    // receive the object and fetch the component themselves.
    void (*enable)(Object&);
    void (*disable)(Object&);
    SwitchState enabled, disabled;
  };
  // The object form switches both renderers and both tap areas. The sprite form leaves the sprite
  // visible and signals its state by colour, grey for off and white for on, so the earlier tint is
  // not restored. The label form hides the label and turns off both tap areas, and a tap area form
  // touches just that area.
  const Case cases[] = {
      {"object",
       [](Object& o) { MyExtention::Enable(&o); },
       [](Object& o) { MyExtention::Disable(&o); },
       {kTint, true, true, true, true},
       {kTint, false, false, false, false}},
      {"sprite",
       [](Object& o) { MyExtention::Enable(o.Get<Sprite>()); },
       [](Object& o) { MyExtention::Disable(o.Get<Sprite>()); },
       {kWhite, true, true, true, true},
       {kGrey, true, true, false, false}},
      {"label",
       [](Object& o) { MyExtention::Enable(o.Get<Label>()); },
       [](Object& o) { MyExtention::Disable(o.Get<Label>()); },
       {kTint, true, true, true, true},
       {kTint, true, false, false, false}},
      {"2D tap area",
       [](Object& o) { MyExtention::Enable(o.Get<TapArea2D>()); },
       [](Object& o) { MyExtention::Disable(o.Get<TapArea2D>()); },
       {kTint, true, true, true, true},
       {kTint, true, true, false, true}},
      {"3D tap area",
       [](Object& o) { MyExtention::Enable(o.Get<TapArea3D>()); },
       [](Object& o) { MyExtention::Disable(o.Get<TapArea3D>()); },
       {kTint, true, true, true, true},
       {kTint, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    Object& o = Make(c.form);
    Sprite& s = o.Add<Sprite>();
    Label& l = o.Add<Label>();
    TapArea2D& t2 = o.Add<TapArea2D>();
    TapArea3D& t3 = o.Add<TapArea3D>();
    s.color = kTint;
    auto expect = [&](const SwitchState& want) {
      EXPECT_EQ(s.color, want.sprite_color);
      EXPECT_EQ(s.visible, want.sprite_visible);
      EXPECT_EQ(l.visible, want.label_visible);
      EXPECT_EQ(t2.enabled, want.tap2d);
      EXPECT_EQ(t3.enabled, want.tap3d);
      // Checked in both states: none of these forms deactivates the object.
      EXPECT_TRUE(o.active_self());
    };
    // New components start switched on, so disabling first gives Enable something to undo.
    c.disable(o);
    expect(c.disabled);
    c.enable(o);
    expect(c.enabled);
  }
}

TEST_F(ObjectHelpersTest, SetActiveAndSetColliderReachTheComponentsObject) {
  Object& o = Make("Door");
  Sprite& s = o.Add<Sprite>();
  TapArea3D& tap = o.Add<TapArea3D>();

  // Given a component, the call acts on the owner as a whole, hence the check on active_self()
  // rather than on s.visible.
  MyExtention::SetActive(&s, false);
  EXPECT_FALSE(o.active_self());
  MyExtention::CheckActive(&o, true);
  EXPECT_TRUE(o.active_self());
  // The casts choose between the object and component overloads, which a bare nullptr would not
  // settle; both accept null and do nothing.
  MyExtention::CheckActive(static_cast<Object*>(nullptr), true);
  MyExtention::CheckActive(static_cast<Component*>(nullptr), true);

  // Called with the sprite, it finds the tap area through the shared owner and leaves the sprite
  // itself visible.
  MyExtention::SetCollider(&s, false);
  EXPECT_FALSE(tap.enabled);
  EXPECT_TRUE(s.visible);
  MyExtention::SetCollider(&o, true);
  EXPECT_TRUE(tap.enabled);
}

TEST_F(ObjectHelpersTest, CheckPlayStartsAStoppedTweenAndLeavesAPlayingOneAlone) {
  Object& o = Make("Pulse");
  Tween& t = o.Add<Tween>(TweenKind::Alpha);
  t.SetFrom(0.f);
  t.SetTo(1.f);
  t.duration = 1;
  // Puts the tween at its end without playing it, so CheckPlay has to rewind as well as start.
  t.Sample(1);  // ended earlier

  MyExtention::CheckPlay(&t);
  EXPECT_TRUE(t.playing());
  EXPECT_FLOAT_EQ(t.factor(), 0);  // from the start, not from where it ended
  // 30 frames are 0.5 s of a duration of 1 s, hence a factor of 0.5.
  Frames(30);
  const float halfway = t.factor();
  EXPECT_NEAR(halfway, 0.5f, 1e-3);
  MyExtention::CheckPlay(&t);  // playing: not restarted
  EXPECT_FLOAT_EQ(t.factor(), halfway);
}

// --- Colours, texts, geometry --------------------------------------------------------------

TEST_F(ObjectHelpersTest, SetColorOverloadsKeepOrReplaceTheRightComponents) {
  Object& o = Make("Tint");
  Sprite& s = o.Add<Sprite>();
  Label& l = o.Add<Label>();
  // No component of start equals its counterpart in given, so a mix-up between kept and replaced
  // components shows in the result.
  const Color start{0.1f, 0.2f, 0.3f, 0.4f};
  const Color given{0.9f, 0.8f, 0.7f, 0.6f};
  struct Case {
    const char* what;
    // Takes both targets so that a row checks the same overload for sprites and labels.
    void (*apply)(Sprite*, Label*, const Color&);
    Color want;
  };
  const Case cases[] = {
      {"alpha only",
       [](Sprite* s, Label* l, const Color&) {
         MyExtention::SetColor(s, 0.25f);
         MyExtention::SetColor(l, 0.25f);
       },
       {0.1f, 0.2f, 0.3f, 0.25f}},
      {"whole colour",
       [](Sprite* s, Label* l, const Color& c) {
         MyExtention::SetColor(s, c);
         MyExtention::SetColor(l, c);
       },
       given},
      {"colour with alpha",
       [](Sprite* s, Label* l, const Color& c) {
         MyExtention::SetColor(s, c, 0.25f);
         MyExtention::SetColor(l, c, 0.25f);
       },
       {0.9f, 0.8f, 0.7f, 0.25f}},
  };
  for (const Case& c : cases) {
    // Rows must not build on each other: the alpha-only row expects the red, green and blue of
    // start.
    s.color = start;
    l.color = start;
    c.apply(&s, &l, given);
    EXPECT_EQ(s.color, c.want) << c.what;
    EXPECT_EQ(l.color, c.want) << c.what;
  }
  MyExtention::SetColor(static_cast<Sprite*>(nullptr), 1.f);
}

// Collects errors that reach the log while it is alive.
class ErrorCapture {
 public:
  ErrorCapture() {
    // The list is static and outlives the object, so lines left by an earlier capture are cleared
    // here.
    lines().clear();
    // The lambda captures nothing and reaches the list through the static lines(). It keeps text
    // of whatever level, with the level in front, so a count covers more than errors.
    Debug::SetSink([](std::string_view level, std::string_view text) {
      lines().push_back(std::string(level) + ": " + std::string(text));
    });
  }
  // Takes the sink out again, so later tests do not go on filling the list.
  ~ErrorCapture() { Debug::SetSink(nullptr); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }
};

TEST_F(ObjectHelpersTest, SetTextNumbersFollowTheFormatOrThePlainForm) {
  Label& l = Make("Count").Add<Label>();
  struct FloatCase {
    double value;
    const char* format;
    const char* text;
  };
  // An empty format selects the plain form, which drops a needless fraction: 2.0 becomes "2". In
  // the last case 12.25 is an exact tie that rounds to the even digit, 12.2, and is padded to
  // seven characters before the s.
  for (const FloatCase& c : {FloatCase{3.14159, "{:.2f}", "3.14"}, FloatCase{1.5, "", "1.5"},
                             FloatCase{2.0, "", "2"}, FloatCase{12.25, "{:>7.1f}s", "   12.2s"}}) {
    MyExtention::SetTextFloat(&l, c.value, c.format);
    EXPECT_EQ(l.text, c.text) << c.format;
  }
  struct IntCase {
    long long value;
    const char* format;
    const char* text;
  };
  // Covers zero padding, a negative number, text around the placeholder and hexadecimal, where 255
  // gives "FF".
  for (const IntCase& c : {IntCase{7, "{:03d}", "007"}, IntCase{-42, "", "-42"},
                           IntCase{12345, "x{}", "x12345"}, IntCase{255, "{:X}", "FF"}}) {
    MyExtention::SetTextInt(&l, c.value, c.format);
    EXPECT_EQ(l.text, c.text) << c.format;
  }
}

TEST_F(ObjectHelpersTest, SetTextWithAFormatThatDoesNotFitLogsAndShowsThePlainForm) {
  Label& l = Make("Count").Add<Label>();
  ErrorCapture log;
  MyExtention::SetTextInt(&l, 9, "{:.2f");  // unclosed
  // The label still gets a readable number, so a bad format costs the formatting and a log line,
  // not the value.
  EXPECT_EQ(l.text, "9");
  MyExtention::SetTextFloat(&l, 1.5, "{:d}");  // integer presentation for a float
  EXPECT_EQ(l.text, "1.5");
  // One line per failed call.
  EXPECT_EQ(ErrorCapture::lines().size(), 2u);
}

TEST_F(ObjectHelpersTest, GeometryHelpers) {
  EXPECT_EQ(MyExtention::Vec2(Vec3{1, 2, 3}).x, 1);
  EXPECT_EQ(MyExtention::Vec2(Vec3{1, 2, 3}).y, 2);

  Object& centre = Make("Centre", Space::UI);
  const Vec2 p = MyExtention::ScreenPos(centre, engine);
  // A UI object with no offset lies at the middle of the screen, so half the reference size is
  // expected.
  EXPECT_FLOAT_EQ(p.x, engine.reference_screen.x / 2);
  EXPECT_FLOAT_EQ(p.y, engine.reference_screen.y / 2);
  Object& right = Make("Right", Space::UI);
  // Screen x grows by the full 100 and y shrinks by 200, so a UI unit equals one unit of the
  // reference screen here.
  right.local_position = {100, 200, 0};
  const Vec2 q = MyExtention::ScreenPos(right, engine);
  EXPECT_FLOAT_EQ(q.x, engine.reference_screen.x / 2 + 100);
  EXPECT_FLOAT_EQ(q.y, engine.reference_screen.y / 2 - 200);  // screen y runs down

  Object& o = Make("Scaled");
  Sprite& s = o.Add<Sprite>();
  o.local_scale = {3, 3, 3};
  MyExtention::SetScale(&o, 2);
  // The single-value form sets x and y and puts z back to 1, whatever it was; here it was 3.
  EXPECT_EQ(o.local_scale, (Vec3{2, 2, 1}));
  // Separate x and y factors, passed through a component to its owner's scale.
  MyExtention::SetScale(&s, 0.5f, 4);
  EXPECT_EQ(o.local_scale, (Vec3{0.5f, 4, 1}));
  MyExtention::SetScale(static_cast<Object*>(nullptr), 1);
}

}  // namespace
}  // namespace qm
