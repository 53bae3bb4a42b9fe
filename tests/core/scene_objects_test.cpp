// Sprite switchers, the draggable object, the pointer and contact relays, the camera size keeper
// and the stage number holder, in small scenes built in code (and one read from a scene file).
#include <gmock/gmock.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "core/scene_object_components.h"
#include "core/scene_objects.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/sprite_switcher.h"
#include "engine/tap_area.h"
#include "loader/content_library.h"

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds small scenes in code, steps a headless engine by fixed frames and compares what the
// components did with expected positions, sprite names, camera sizes or recorded event names. Most
// tests go through World: objects are made in a pending scene, Start hands that scene to the
// engine, then Hold, Release and Frames advance it. Objects and their settings therefore have to
// be in place before Start. Event tests share a vector of names that the event calls append to, so
// both order and repeats are checked. The registration tests go through a scene file in a
// temporary directory instead.
constexpr double kDt = 1.0 / 60;
// The reference screen's centre is the world origin; with the default camera (half height 9.6)
// one world unit is 100 screen pixels.
constexpr Vec2 kCentre{540, 960};
// Converts a world position to the screen pixels the pointer expects. Screen y grows downwards,
// hence the minus: world (0.5, 0.25) becomes pixel (590, 935). It holds only for the default
// camera; a changed ortho_size would alter the 100 pixels per unit.
Vec2 ScreenOf(float wx, float wy) {
  return {kCentre.x + wx * 100, kCentre.y - wy * 100};
}

// Member order matters here: the engine gets pointers to audio, prefs and host, so they are
// declared first and outlive it, and the pending scene, which is built with the engine, is
// destroyed before it.
struct World {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  Engine engine;
  std::unique_ptr<Scene> pending;  // built here, then adopted so Awake runs as for a loaded scene
  // Null until Start; afterwards it points into the engine, which owns the adopted scene.
  Scene* scene = nullptr;

  // Passing false gives the engine a null host, for code that has to manage without screen facts.
  explicit World(bool with_host = true)
      : engine(Platform{.audio = &audio, .prefs = &prefs, .host = with_host ? &host : nullptr}) {
    pending = std::make_unique<Scene>(engine, "Test");
  }
  // Usable only before Start, because Start moves the pending scene out and leaves a null pointer
  // behind.
  Object& Make(std::string name, Space space = Space::World) {
    return pending->Create(std::move(name), space);
  }
  // Call once per World. Start-up work such as the first camera fit has been done by the time this
  // returns, with no frame stepped yet.
  Scene& Start() {
    scene = &engine.AdoptScene(std::move(pending));
    return *scene;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  // The pointer is down at `p` from the next frame on; one frame runs.
  void Hold(Vec2 p) {
    // SetPointer only sets the state; the step that follows lets components see it. Two calls in a
    // row with the same point are thus two frames of holding, not one.
    engine.SetPointer(true, p);
    Frames(1);
  }
  void Release(Vec2 p) {
    engine.SetPointer(false, p);
    Frames(1);
  }
};

// Event lists in tests: each call writes its name to a shared record.
EventCall Note(std::vector<std::string>& record, std::string what) {
  // The call keeps a reference to the record but its own copy of the name, so the vector has to be
  // alive whenever the event runs.
  return EventCall{"Test", what, "", [&record, what] { record.push_back(what); }, {}};
}

// Lines that reached the log, while a test runs with informational logging on.
std::vector<std::string>& LogLines() {
  // A function-local static lets the captureless sink lambda in LogCapture reach the lines. It is
  // shared by the whole process, so each capture clears it first.
  static std::vector<std::string> lines;
  return lines;
}
// Scoped capture: the sink and verbose logging are on from construction to destruction, so a test
// that ends early through a failed assertion still puts them back.
struct LogCapture {
  // Initialised before the constructor body runs, so it holds the setting from before
  // SetVerbose(true) and the destructor can restore it.
  bool was_verbose = Debug::Verbose();
  LogCapture() {
    LogLines().clear();
    Debug::SetVerbose(true);
    Debug::SetSink([](std::string_view, std::string_view text) { LogLines().emplace_back(text); });
  }
  ~LogCapture() {
    // Clears the sink rather than restoring an earlier one, so captures can't be nested.
    Debug::SetSink(nullptr);
    Debug::SetVerbose(was_verbose);
  }
};

// --- sprite switchers ---

template <class S>
class SceneObjectSwitcher : public ::testing::Test {
 protected:
  // The UI switcher is tried on an object in UI space and the other one in world space, so one set
  // of tests covers both types.
  static constexpr Space kSpace = std::is_same_v<S, UI_SpriteController> ? Space::UI : Space::World;
  World w;
  Sprite* sprite = nullptr;
  S* sw = nullptr;
  void SetUp() override {
    Object& o = w.Make("Desk", kSpace);
    sprite = &o.Add<Sprite>();
    // Starts on the first list entry, so index 0 is the expected state before any change.
    sprite->sprite_name = "desk_on";
    sw = &o.Add<S>();
    // Set before Start, since the switcher's own name list is expected to be filled from these
    // entries once the scene is adopted.
    sw->sprites = {"desk_on", "desk_off", "desk_broken"};
    w.Start();
  }
};
using SwitcherTypes = ::testing::Types<SpriteController, UI_SpriteController>;
// Each test below runs once per type. The fixture is a template, so its members have to be reached
// through this->.
TYPED_TEST_SUITE(SceneObjectSwitcher, SwitcherTypes);

TYPED_TEST(SceneObjectSwitcher, NamesAreRecordedWhenCreatedAndTheTargetIsTheObjectsSprite) {
  EXPECT_THAT(this->sw->name, ElementsAre("desk_on", "desk_off", "desk_broken"));
  EXPECT_EQ(this->sw->target_sprite, this->sprite);
  EXPECT_EQ(this->sw->GetNowSpriteNum(), 0);
}

TYPED_TEST(SceneObjectSwitcher, ChangeNumToTheLastSpriteShowsIt) {
  this->sw->ChangeNum(2);
  EXPECT_EQ(this->sprite->sprite_name, "desk_broken");
  EXPECT_EQ(this->sw->GetNowSprite(), "desk_broken");
  EXPECT_EQ(this->sw->GetNowSpriteNum(), 2);
}

TYPED_TEST(SceneObjectSwitcher, ChangeByNameShowsThatSprite) {
  this->sw->Change("desk_off");
  EXPECT_EQ(this->sprite->sprite_name, "desk_off");
  EXPECT_EQ(this->sw->GetNowSpriteNum(), 1);
}

TYPED_TEST(SceneObjectSwitcher, ChangeToAnUnknownNameLogsAndLeavesTheSprite) {
  LogCapture log;
  // Moves off the initial sprite first; otherwise a switcher that fell back to entry 0 on an
  // unknown name would look the same as one that left the sprite alone.
  this->sw->ChangeNum(1);
  this->sw->Change("desk_gone");
  EXPECT_EQ(this->sprite->sprite_name, "desk_off");
  EXPECT_THAT(LogLines(), ElementsAre("Error: desk_gone is not."));
}

TYPED_TEST(SceneObjectSwitcher, IndexOutOfTheListChangesNothing) {
  // The values just outside either end: with three sprites the valid indexes are 0 to 2.
  for (int bad : {-1, 3}) {
    this->sw->ChangeNum(bad);
    EXPECT_EQ(this->sprite->sprite_name, "desk_on") << bad;
  }
}

TYPED_TEST(SceneObjectSwitcher, ASpriteOutsideTheListHasNoIndex) {
  // Writes to the sprite directly, past the switcher. The current name and index are therefore
  // shown to come from the sprite itself, not from the last Change call.
  this->sprite->sprite_name = "something_else";
  EXPECT_EQ(this->sw->GetNowSprite(), "something_else");
  EXPECT_EQ(this->sw->GetNowSpriteNum(), -1);
}

// --- DragMoveObject ---

class SceneObjectDrag : public ::testing::Test {
 protected:
  World w;
  Object* parent = nullptr;
  Object* thing = nullptr;
  DragMoveObject* drag = nullptr;

  // A 2x2 draggable thing at local `at` under a parent at world `parent_at`.
  void Build(Vec3 at, Vec3 parent_at = {}) {
    parent = &w.Make("Room");
    parent->local_position = parent_at;
    thing = &parent->CreateChild("Slider");
    thing->local_position = at;
    thing->Add<TapArea3D>().size = {2, 2};
    drag = &thing->Add<DragMoveObject>();
    w.Start();
  }
  void Limit(Vec3 min, Vec3 max) {
    drag->limit_on = true;
    drag->limit_min = min;
    drag->limit_max = max;
  }
  // The first call over the thing grabs it; later calls move the pointer while it stays down. One
  // frame runs per call.
  void DragTo(float wx, float wy) { w.Hold(ScreenOf(wx, wy)); }
};

TEST_F(SceneObjectDrag, FollowsThePointerKeepingTheGrabOffsetAndTheDepth) {
  Build({0, 0, 5});
  DragTo(0.5f, 0.25f);                  // grabbed off centre
  EXPECT_EQ(drag->screen_point.z, 15);  // 5 in front of the camera at z = -10
  EXPECT_NEAR(drag->offset.x, -0.5f, 1e-5);
  EXPECT_NEAR(drag->offset.y, -0.25f, 1e-5);
  // The offset is the thing's position minus the grab point, and it is added to each new pointer
  // position: 3.5 - 0.5 = 3 and -1.75 - 0.25 = -2.
  DragTo(3.5f, -1.75f);
  EXPECT_NEAR(thing->local_position.x, 3, 1e-4);
  EXPECT_NEAR(thing->local_position.y, -2, 1e-4);
  EXPECT_FLOAT_EQ(thing->local_position.z, 5);
}

TEST_F(SceneObjectDrag, ReleaseClearsTheGrab) {
  Build({0, 0, 5});
  DragTo(0.5f, 0);
  w.Release(ScreenOf(0.5f, 0));
  EXPECT_EQ(drag->screen_point, (Vec3{}));
  EXPECT_EQ(drag->offset, (Vec3{}));
}

TEST_F(SceneObjectDrag, PausedThingStaysPut) {
  Build({0, 0, 5});
  // Paused before the press, so neither the grab frame nor the later move to (2, 2) may shift the
  // thing.
  drag->pause_flg = true;
  DragTo(0, 0);
  DragTo(2, 2);
  EXPECT_EQ(thing->local_position, (Vec3{0, 0, 5}));
}

TEST_F(SceneObjectDrag, PastTheMaxOnXStopsAtTheMaxAndDraggingBackMovesAgain) {
  Build({0, 0, 5});
  // The z range 0 to 10 contains the thing's depth of 5, so clamping leaves z alone throughout.
  Limit({-1, -1, 0}, {2, 1, 10});
  DragTo(0, 0);
  DragTo(1, 0);
  EXPECT_NEAR(thing->local_position.x, 1, 1e-4);
  DragTo(3, 0.5f);  // beyond x max; y still follows
  EXPECT_FLOAT_EQ(thing->local_position.x, 2);
  EXPECT_NEAR(thing->local_position.y, 0.5f, 1e-4);
  // Moves further out after the clamp: the thing has to sit still at 2, not drift or drop the
  // drag, before the pointer returns.
  DragTo(4, 0.5f);
  EXPECT_FLOAT_EQ(thing->local_position.x, 2);
  DragTo(1.5f, 0.5f);  // back inside
  EXPECT_NEAR(thing->local_position.x, 1.5f, 1e-4);
  DragTo(-3, -3);
  EXPECT_FLOAT_EQ(thing->local_position.x, -1);
  EXPECT_FLOAT_EQ(thing->local_position.y, -1);
  EXPECT_FLOAT_EQ(thing->local_position.z, 5);
}

TEST_F(SceneObjectDrag, LimitsAreLocalUnderAMovedParent) {
  Build({0, 0, 0}, {1, 0, 5});  // the thing is at world x 1
  Limit({-1, -1, 0}, {1, 1, 0});
  DragTo(1, 0);
  // Pointer at world x 5 means local x 4 under a parent at 1. Clamping to the local maximum 1 puts
  // the thing at world x 2; limits read as world values would have stopped it at world 1.
  DragTo(5, 0);
  EXPECT_FLOAT_EQ(thing->local_position.x, 1);
  EXPECT_NEAR(thing->WorldPosition().x, 2, 1e-5);
  DragTo(1.5f, 0);
  EXPECT_NEAR(thing->local_position.x, 0.5f, 1e-4);
}

TEST_F(SceneObjectDrag, AnAxisOutsideItsLimitsDoesNotFollowThatFrameAndIsClamped) {
  Build({5, 0, 5});  // already past x max when the drag begins
  Limit({-1, -1, 0}, {2, 1, 10});
  thing->Get<TapArea3D>()->size = {20, 20};
  DragTo(5, 0);
  // The range test looks at where the thing is before the move. At x 5 it is outside -1 to 2, so x
  // ignores the pointer and is clamped to 2; y starts at 0, inside its range, and follows to 0.5.
  DragTo(1, 0.5f);  // x stays out of the pointer's reach and is clamped to the max; y follows
  EXPECT_FLOAT_EQ(thing->local_position.x, 2);
  EXPECT_NEAR(thing->local_position.y, 0.5f, 1e-4);
  // The same pointer position gives a different result, because x now starts at 2, which counts as
  // inside the limits.
  DragTo(1, 0.5f);  // now inside: follows
  EXPECT_NEAR(thing->local_position.x, 1, 1e-4);
}

// --- PointerEventTrigger ---

class SceneObjectPointerTrigger : public ::testing::Test {
 protected:
  World w;
  PointerEventTrigger* trig = nullptr;
  std::vector<std::string> record;
  const Vec2 on = ScreenOf(0, 0);
  // Four units from the centre of a 2x2 area, so well clear of it, yet still on the 1080 pixel
  // wide screen at x 940.
  const Vec2 off = ScreenOf(4, 0);

  void SetUp() override {
    Object& o = w.Make("Handle");
    o.Add<TapArea3D>().size = {2, 2};
    trig = &o.Add<PointerEventTrigger>();
    trig->On_Press.Add(Note(record, "press"));
    trig->On_Release.Add(Note(record, "release"));
    trig->On_Hold.Add(Note(record, "hold"));
    trig->On_Exit.Add(Note(record, "exit"));
    w.Start();
  }
};

TEST_F(SceneObjectPointerTrigger, PressHoldsEveryFrameOverTheObjectUntilReleased) {
  w.Hold(on);
  EXPECT_TRUE(trig->state_flg);
  w.Hold(on);
  w.Hold(on);
  w.Release(on);
  EXPECT_FALSE(trig->state_flg);
  // Four frames, four entries: the press frame does not also report a hold, and neither does the
  // release frame.
  EXPECT_THAT(record, ElementsAre("press", "hold", "hold", "release"));
}

TEST_F(SceneObjectPointerTrigger, LeavingEndsThePressOnceAndComingBackDoesNotHoldAgain) {
  w.Hold(on);
  w.Hold(on);
  w.Hold(off);
  EXPECT_FALSE(trig->state_flg);
  // A second frame outside must not add another exit; the first one already cleared state_flg.
  w.Hold(off);
  w.Hold(on);  // back over the object, still down
  w.Hold(on);
  EXPECT_THAT(record, ElementsAre("press", "hold", "exit"));
  w.Release(on);  // the release still reaches the object the press began on
  EXPECT_THAT(record, ElementsAre("press", "hold", "exit", "release"));
}

TEST_F(SceneObjectPointerTrigger, APressThatBeganElsewhereDoesNothing) {
  // The pointer goes down off the object and slides onto it, so the later hold and release belong
  // to a press this object did not receive.
  w.Hold(off);
  w.Hold(on);
  w.Release(on);
  EXPECT_THAT(record, IsEmpty());
  EXPECT_FALSE(trig->state_flg);
}

// --- ContactEventTrigger ---

class SceneObjectContactTrigger : public ::testing::Test {
 protected:
  World w;
  ContactEventTrigger* trig = nullptr;
  std::vector<std::string> record;
  // Far outside the volume, which spans x -2 to 2, so a parked mover has no contact with it.
  static constexpr Vec3 kAway{50, 0, 0};

  // A 4x1 volume at the origin; movers are 1x1 and parked away.
  Object& Mover(const std::string& name, bool solid) {
    // Has to be called before Volume, which starts the scene and so ends object creation.
    Object& m = w.Make(name);
    m.local_position = kAway;
    auto& c = m.Add<ContactArea>();
    c.solid = solid;
    return m;
  }
  // Create the movers first, since this also starts the scene. The target list may hold null and
  // repeated entries.
  void Volume(bool solid, std::vector<Object*> target) {
    Object& v = w.Make("Volume");
    auto& c = v.Add<ContactArea>();
    c.size = {4, 1};
    c.solid = solid;
    trig = &v.Add<ContactEventTrigger>();
    trig->target = std::move(target);
    trig->Enter_Event.Add(Note(record, "enter"));
    trig->Stay_Event.Add(Note(record, "stay"));
    trig->Exit_Event.Add(Note(record, "exit"));
    w.Start();
  }
};

TEST_F(SceneObjectContactTrigger, ATargetNamedTwiceRunsEachEventTwice) {
  Object& ball = Mover("Ball", false);
  // The null entry must be skipped without harm, while the repeated ball counts twice: one contact
  // is compared with each entry, and every match runs the event list.
  Volume(false, {&ball, nullptr, &ball});
  w.Frames(1);
  EXPECT_THAT(record, IsEmpty());
  EXPECT_EQ(trig->object_name, "");
  ball.local_position = {1, 0, 0};
  w.Frames(1);
  EXPECT_THAT(record, ElementsAre("enter", "enter"));
  EXPECT_EQ(trig->object_name, "Ball");
  record.clear();
  w.Frames(1);
  EXPECT_THAT(record, ElementsAre("stay", "stay"));
  record.clear();
  ball.local_position = kAway;
  w.Frames(1);
  EXPECT_THAT(record, ElementsAre("exit", "exit"));
  EXPECT_EQ(trig->object_name, "");
}

TEST_F(SceneObjectContactTrigger, NamesCountNotTheObjectsThemselves) {
  Object& listed = Mover("Ball", false);  // never moves
  Object& other = Mover("Ball", false);   // a different object of the same name
  Object& rock = Mover("Rock", false);
  Volume(false, {&listed});
  rock.local_position = {-1.5f, 0, 0};
  w.Frames(1);
  EXPECT_THAT(record, IsEmpty());
  // Rock is no target, so no event runs, but object_name is still set. It shows the latest
  // contact, not the latest matching one.
  EXPECT_EQ(trig->object_name, "Rock");  // any contact is named
  other.local_position = {1.5f, 0, 0};
  w.Frames(1);
  // The listed ball is still parked at x 50; the other object matches purely because its name is
  // also "Ball".
  EXPECT_THAT(record, ElementsAre("enter"));
  EXPECT_EQ(trig->object_name, "Ball");
}

// Two things in the volume; the one that is not a target leaves. For a trigger volume the name
// stays cleared and the target's stay events stop; a solid contact names itself again.
struct StayCase {
  const char* label;
  bool solid;
  std::vector<std::string> after_leave;
  const char* name_after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StayCase. A failure then prints the label instead of raw bytes.
void PrintTo(const StayCase& c, std::ostream* os) {
  *os << c.label;
}

// Adds the parameter through WithParamInterface because the base fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class SceneObjectContactStay : public SceneObjectContactTrigger,
                               public ::testing::WithParamInterface<StayCase> {};

TEST_P(SceneObjectContactStay, StayAfterAnotherContactEnded) {
  const StayCase& c = GetParam();
  Object& ball = Mover("Ball", c.solid);
  Object& rock = Mover("Rock", c.solid);
  Volume(c.solid, {&ball});
  ball.local_position = {-1.5f, 0, 0};
  w.Frames(1);
  rock.local_position = {1.5f, 0, 0};
  w.Frames(1);
  // Drops the events from while both things were inside, so the record covers just the two frames
  // after the rock leaves: none for a trigger volume, one stay per frame for a solid one.
  record.clear();
  rock.local_position = kAway;
  w.Frames(1);  // the rock's end clears the name before the ball's stay
  w.Frames(1);
  EXPECT_EQ(record, c.after_leave);
  EXPECT_EQ(trig->object_name, c.name_after);
}

// The labels become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SceneObjects, SceneObjectContactStay,
                         ::testing::Values(StayCase{"Trigger", false, {}, ""},
                                           StayCase{"Solid", true, {"stay", "stay"}, "Ball"}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- CameraSizeUpdater ---

struct SizeCase {
  const char* label;
  float width, height;
  CameraSizeUpdater::BaseType type;
  float size;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.label;
}

class SceneObjectCameraSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SceneObjectCameraSize, FitsTheScreenShape) {
  const SizeCase& c = GetParam();
  World w;
  // Screen facts are set before Start because the first fit happens during it; this test steps no
  // frame.
  w.host.MutableFacts().screen_size = {c.width, c.height};
  w.Make("Camera").Add<CameraSizeUpdater>()._baseType = c.type;
  Scene& s = w.Start();
  EXPECT_NEAR(s.main_camera.ortho_size, c.size, 1e-3);
}

using BT = CameraSizeUpdater::BaseType;
// The base shape is 1280x1920, a height to width ratio of 1.5. Width scales 9.6 by the screen's
// ratio over 1.5: 1440x1920 gives about 8.53 and 1080x2400 about 14.22. Height stays at 9.6. Both
// takes the larger of the two, so it grows on taller screens but doesn't shrink on wider ones.
INSTANTIATE_TEST_SUITE_P(
    SceneObjects, SceneObjectCameraSize,
    ::testing::Values(SizeCase{"Both_Base", 1280, 1920, BT::Both, 9.6f},
                      SizeCase{"Both_Wider", 1440, 1920, BT::Both, 9.6f},
                      SizeCase{"Both_Taller", 1080, 2400, BT::Both, 9.6f * (2400.f / 1080) / 1.5f},
                      SizeCase{"Width_Wider", 1440, 1920, BT::Width, 9.6f * (1920.f / 1440) / 1.5f},
                      SizeCase{"Width_Taller", 1080, 2400, BT::Width, 14.2222f},
                      SizeCase{"Height_Wider", 1440, 1920, BT::Height, 9.6f},
                      SizeCase{"Height_Taller", 1080, 2400, BT::Height, 9.6f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SceneObjectCameraSizeUpdater, TallerScreenIsAbout14_22) {
  World w;
  w.host.MutableFacts().screen_size = {1080, 2400};
  auto& up = w.Make("Camera").Add<CameraSizeUpdater>();
  Scene& s = w.Start();
  EXPECT_NEAR(s.main_camera.ortho_size, 14.22f, 0.005f);
  EXPECT_FLOAT_EQ(up._currentAspect, 2400.f / 1080);
}

TEST(SceneObjectCameraSizeUpdater, WithoutAHostTheReferenceScreenCounts) {
  World w(/*with_host=*/false);
  w.Make("Camera").Add<CameraSizeUpdater>();
  Scene& s = w.Start();
  // The reference screen is 1080x1920, so the expected size is 9.6 * 1.7778 / 1.5, about 11.38.
  EXPECT_NEAR(s.main_camera.ortho_size, 9.6f * (1920.f / 1080) / 1.5f, 1e-4);
}

TEST(SceneObjectCameraSizeUpdater, TheSameShapeIsNotFittedAgainUntilTheSettingsAreEdited) {
  World w;
  w.host.MutableFacts().screen_size = {1080, 2400};
  auto& up = w.Make("Camera").Add<CameraSizeUpdater>();
  Scene& s = w.Start();
  // A marker no fit would produce, so any refit shows up as a change from 1.
  s.main_camera.ortho_size = 1;
  up._baseType = BT::Height;
  // Skipped although the base type changed, because the ratio still equals the remembered one.
  // OnValidate has to fit regardless of that check.
  up.UpdateOrthographicSize();
  EXPECT_FLOAT_EQ(s.main_camera.ortho_size, 1);
  up.OnValidate();
  EXPECT_FLOAT_EQ(s.main_camera.ortho_size, 9.6f);
}

TEST(SceneObjectCameraSizeUpdater, ApproximatelyTheSameShapeCountsAsTheSame) {
  World w;
  w.host.MutableFacts().screen_size = {1080, 1920};
  w.Make("Camera").Add<CameraSizeUpdater>()._isAlwaysUpdate = true;
  Scene& s = w.Start();
  s.main_camera.ortho_size = 1;
  // The two steps lie on either side of the tolerance: this one must leave the marker 1 in place,
  // the next must trigger a refit.
  w.host.MutableFacts().screen_size = {1080, 1920.001f};  // a 5e-7 relative change
  w.Frames(1);
  EXPECT_FLOAT_EQ(s.main_camera.ortho_size, 1);
  w.host.MutableFacts().screen_size = {1080, 1920.01f};  // 5e-6
  w.Frames(1);
  EXPECT_NEAR(s.main_camera.ortho_size, 9.6f * (1920.01f / 1080) / 1.5f, 1e-4);
}

TEST(SceneObjectCameraSizeUpdater, RefitsEveryFrameOnlyWhenAskedTo) {
  for (bool always : {false, true}) {
    World w;
    // Wider than the base shape, so the first fit gives 9.6 and differs clearly from the 14.2222
    // expected after the change.
    w.host.MutableFacts().screen_size = {1440, 1920};
    w.Make("Camera").Add<CameraSizeUpdater>()._isAlwaysUpdate = always;
    Scene& s = w.Start();
    w.Frames(1);
    w.host.MutableFacts().screen_size = {1080, 2400};  // the device turned or the window changed
    w.Frames(1);
    EXPECT_NEAR(s.main_camera.ortho_size, always ? 14.2222f : 9.6f, 1e-3) << always;
  }
}

TEST(SceneObjectCameraSizeUpdater, AScreenWithoutAreaLeavesTheCamera) {
  World w;
  w.host.MutableFacts().screen_size = {0, 1920};
  auto& up = w.Make("Camera").Add<CameraSizeUpdater>();
  Scene& s = w.Start();
  // With zero width there is no usable ratio, so the camera keeps its default size and the
  // remembered ratio stays 0. That 0 differs from any real shape, so the next valid size is
  // fitted.
  EXPECT_FLOAT_EQ(s.main_camera.ortho_size, Camera{}.ortho_size);
  EXPECT_FLOAT_EQ(up._currentAspect, 0);
  w.host.MutableFacts().screen_size = {1080, 2400};
  up.UpdateOrthographicSize();
  EXPECT_NEAR(s.main_camera.ortho_size, 14.2222f, 1e-3);
}

TEST(SceneObjectCameraSizeUpdater, AGivenCameraIsTheOneFitted) {
  World w;
  w.host.MutableFacts().screen_size = {1080, 2400};
  Camera other;
  auto& up = w.Make("Camera").Add<CameraSizeUpdater>();
  // Assigned before Start, so the first fit already uses it and the scene's main camera keeps its
  // default.
  up._camera = &other;
  Scene& s = w.Start();
  EXPECT_NEAR(other.ortho_size, 14.2222f, 1e-3);
  EXPECT_FLOAT_EQ(s.main_camera.ortho_size, Camera{}.ortho_size);
}

// --- StageManager ---

TEST(SceneObjectStageManager, TheFirstInstanceSurvivesSceneChangesAndASecondOneGoes) {
  World w;
  auto& first = w.Make("StageManager").Add<StageManager>();
  first.stageno = 3;
  w.Start();
  w.Frames(1);  // started: kept across scene changes
  EXPECT_EQ(StageManager::Recorded(), &first);

  auto next = std::make_unique<Scene>(w.engine, "Next");
  // Same object name as the first but another number, so a replaced or overwritten instance would
  // show as 7.
  next->Create("StageManager").Add<StageManager>().stageno = 7;
  w.engine.AdoptScene(std::move(next));
  w.Frames(1);
  // Compares addresses: the original component itself was carried over, not copied, which also
  // keeps the reference valid. ASSERT stops here if it was not.
  ASSERT_EQ(StageManager::Recorded(), &first);
  EXPECT_EQ(StageManager::Instance(w.engine).stageno, 3);
  EXPECT_EQ(w.engine.active_scene()->Find("StageManager"), nullptr);  // the second one went
  EXPECT_EQ(w.engine.persistent_scene().Find("StageManager"), &first.owner());
}

// --- registration ---

class SceneObjectRegistration : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  ComponentRegistry registry;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  // Declared after audio, prefs and host, whose addresses it takes, so that they exist first and
  // outlive it.
  Engine engine{Platform{.audio = &audio, .prefs = &prefs, .host = &host}};

  void SetUp() override {
    static std::atomic<int> n{0};
    // Process id plus a counter gives each test its own directory, even when several test
    // processes run at once.
    dir = std::filesystem::temp_directory_path() /
          ("qm_scene_objects_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "text" / "en");
    std::ofstream(dir / "text" / "en" / "base.yaml") << "strings:\n  none: none\n";
    RegisterEngineComponents(registry);
    RegisterSceneObjectComponents(registry);
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Writes the given YAML as scene S, loads and builds it, and returns the problems one per line,
  // so an empty string means none. The scene is adopted only if one was built; the library is gone
  // on return, while the scene lives on in the engine.
  std::string Build(const std::string& objects) {
    std::ofstream(dir / "scenes" / "S.yaml") << "scene: S\nobjects:\n" + objects;
    Problems out;
    ContentLibrary lib(registry, dir, "en");
    lib.Load(out);
    auto s = lib.Build(engine, "S", out);
    std::string text;
    for (const auto& p : out) text += p.ToString() + "\n";
    if (s) engine.AdoptScene(std::move(s));
    return text;
  }
};

TEST_F(SceneObjectRegistration, SceneFilesSetTheFieldsAndEventLists) {
  host.MutableFacts().screen_size = {1080, 2400};
  const std::string problems = Build(
      "  - name: Slider\n"
      "    tap3d: {size: [2, 2]}\n"
      "    components:\n"
      "      - type: DragMoveObject\n"
      "        fields: {limit_on: true, limit_min: [-1, 0, 0], limit_max: [1, 2, 3]}\n"
      "      - type: PointerEventTrigger\n"
      "        fields:\n"
      "          On_Press: [{\"Slider:DragMoveObject.SetPause\": true}]\n"
      "          On_Release: [{Lamp.SetActive: false}]\n"
      "  - name: Lamp\n"
      "    contact: {size: [1, 1]}\n"
      "    components:\n"
      "      - type: ContactEventTrigger\n"
      "        fields:\n"
      "          target: [Slider, Slider]\n"
      "          Enter_Event: [\"CameraSizeUpdater.UpdateOrthographicSize\"]\n"
      "  - name: Camera\n"
      "    components:\n"
      "      - type: CameraSizeUpdater\n"
      "        fields: {_baseType: Height, _baseHeight: 1600, _isAlwaysUpdate: true}\n"
      "  - name: Keeper\n"
      "    components: [{type: StageManager, fields: {stageno: 4}}]\n");
  // Checked with ASSERT because the lines below dereference the active scene and the objects found
  // in it.
  ASSERT_EQ(problems, "");
  Scene& s = *engine.active_scene();
  auto* drag = s.Find("Slider")->Get<DragMoveObject>();
  EXPECT_TRUE(drag->limit_on);
  EXPECT_EQ(drag->limit_max, (Vec3{1, 2, 3}));
  auto* contact = s.Find("Lamp")->Get<ContactEventTrigger>();
  // Slider is listed twice in the file and has to stay twice, since repeats make the events run
  // more than once.
  EXPECT_THAT(contact->target, ElementsAre(s.Find("Slider"), s.Find("Slider")));
  auto* cam = s.Find("Camera")->Get<CameraSizeUpdater>();
  EXPECT_EQ(cam->_baseType, BT::Height);
  EXPECT_TRUE(cam->_isAlwaysUpdate);
  // Height mode with _baseHeight 1600 gives half the height at 100 pixels per unit: 1600 / 2 / 100
  // = 8. The 1080x2400 screen plays no part.
  EXPECT_FLOAT_EQ(s.main_camera.ortho_size, 8);
  EXPECT_EQ(s.Find("Keeper")->Get<StageManager>()->stageno, 4);

  // Invoked directly, without a pointer, to show that the calls named in the file reach their
  // targets: a component method on Slider and SetActive on Lamp, an object listed later in the
  // file.
  s.Find("Slider")->Get<PointerEventTrigger>()->On_Press.Invoke();
  EXPECT_TRUE(drag->pause_flg);
  s.Find("Slider")->Get<PointerEventTrigger>()->On_Release.Invoke();
  EXPECT_FALSE(s.Find("Lamp")->active_self());
}

TEST_F(SceneObjectRegistration, AnUnknownBaseTypeIsAProblem) {
  const std::string problems = Build(
      "  - name: Camera\n    components: [{type: CameraSizeUpdater, fields: "
      "{_baseType: Sideways}}]\n");
  // Looks just for the field name, so the wording of the message can change freely.
  EXPECT_NE(problems.find("_baseType"), std::string::npos) << problems;
}

}  // namespace
}  // namespace qm::test
