#include "engine/singleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/engine/test_scene.h"

namespace qm {
namespace {

using test::EngineFixture;

// An app-wide component that counts the creations that went through as the instance.
class Jukebox : public Singleton<Jukebox> {
 public:
  static constexpr std::string_view kTypeName = "Jukebox";
  void Awake() override {
    if (!CheckInstance()) return;
    ++awakened;
  }
  int awakened = 0;
};

// A second type, so that records are seen to be per type; its name is written with a namespace.
class Banner : public Singleton<Banner> {
 public:
  static constexpr std::string_view kTypeName = "ads::Banner";
};

int CountNamed(Engine& engine, std::string_view name) {
  int n = 0;
  std::function<void(const Object&)> walk = [&](const Object& o) {
    if (o.destroyed()) return;
    if (o.name() == name) ++n;
    for (const auto& c : o.children()) walk(*c);
  };
  for (const auto& s : engine.scenes()) walk(s->root());
  walk(engine.persistent_scene().root());
  return n;
}

class SingletonTest : public ::testing::Test, public EngineFixture {
 protected:
  // Replaces the loaded scene by a new one, as a scene change does.
  Scene& ReplaceScene(
      const std::string& name, const std::function<void(Scene&)>& fill = [](Scene&) {}) {
    auto s = std::make_unique<Scene>(engine, name);
    fill(*s);
    return engine.AdoptScene(std::move(s));
  }
};

TEST_F(SingletonTest, InstanceWithNoComponentCreatesExactlyOneKeptObjectNamedAfterTheType) {
  Jukebox& first = Jukebox::Instance(engine);
  Jukebox& second = Jukebox::Instance(engine);

  EXPECT_EQ(&first, &second);
  EXPECT_EQ(CountNamed(engine, "__Jukebox"), 1);
  EXPECT_EQ(first.owner().name(), "__Jukebox");
  EXPECT_EQ(first.owner().parent(), &engine.persistent_scene().root());
  EXPECT_EQ(first.awakened, 1);  // created as the instance, creation hook run once
  EXPECT_EQ(Jukebox::Recorded(), &first);
}

TEST_F(SingletonTest, RecordsArePerTypeAndNamesDropTheNamespace) {
  Jukebox& jukebox = Jukebox::Instance(engine);
  Banner& banner = Banner::Instance(engine);

  EXPECT_NE(static_cast<Component*>(&jukebox), static_cast<Component*>(&banner));
  EXPECT_EQ(banner.owner().name(), "__Banner");
  EXPECT_EQ(Banner::ObjectName(), "__Banner");
  EXPECT_EQ(banner.TypeName(), "Banner");
  EXPECT_EQ(&Jukebox::Instance(engine), &jukebox);
}

TEST_F(SingletonTest, InstanceRecordsAComponentAlreadyInALoadedSceneInsteadOfCreatingOne) {
  // Added after the scene woke, so it never recorded itself: Instance has to find it.
  Object& placed = Make("Sound");
  Jukebox& existing = placed.CreateChild("Deck").Add<Jukebox>();
  ASSERT_EQ(Jukebox::Recorded(), nullptr);

  EXPECT_EQ(&Jukebox::Instance(engine), &existing);
  EXPECT_EQ(CountNamed(engine, "__Jukebox"), 0);
  EXPECT_EQ(existing.awakened, 0);  // found, not created: no second creation hook
}

TEST_F(SingletonTest, InstanceLooksAmongTheObjectsKeptAcrossScenesToo) {
  Jukebox& kept = engine.persistent_scene().Create("Kept").Add<Jukebox>();

  EXPECT_EQ(&Jukebox::Instance(engine), &kept);
  EXPECT_EQ(CountNamed(engine, "__Jukebox"), 0);
}

TEST_F(SingletonTest, ASecondComponentDestroysItsOwnObjectAndTheInstanceSurvivesSceneChanges) {
  Jukebox& instance = Jukebox::Instance(engine);

  // The next scene brings its own copy; it wakes, finds the instance and removes itself.
  Object* dup = nullptr;
  Jukebox* copy = nullptr;
  Scene& next = ReplaceScene("Next", [&](Scene& s) {
    dup = &s.Create("SoundCopy");
    copy = &dup->Add<Jukebox>();
    dup->CreateChild("Speaker");
    s.Create("Stays");
  });
  ASSERT_NE(dup, nullptr);
  EXPECT_TRUE(dup->destroyed());
  EXPECT_EQ(copy->awakened, 0);
  EXPECT_EQ(Jukebox::Recorded(), &instance);
  Frames(1);
  EXPECT_EQ(next.root().ChildCount(), 1u);  // the copy and its child are gone, "Stays" is not
  EXPECT_NE(next.Find("Stays"), nullptr);

  ReplaceScene("AfterThat");
  Frames(1);
  EXPECT_EQ(&Jukebox::Instance(engine), &instance);
  EXPECT_EQ(CountNamed(engine, "__Jukebox"), 1);
  EXPECT_FALSE(instance.owner().destroyed());
  EXPECT_EQ(instance.awakened, 1);
}

TEST_F(SingletonTest, CheckInstanceAnswersForEachStateOfTheRecord) {
  Jukebox& a = Make("A").Add<Jukebox>();
  Jukebox& b = Make("B").Add<Jukebox>();

  EXPECT_TRUE(a.CheckInstance());  // nothing recorded: a becomes the instance
  EXPECT_EQ(Jukebox::Recorded(), &a);
  EXPECT_TRUE(a.CheckInstance());  // already the instance
  EXPECT_FALSE(a.owner().destroyed());

  EXPECT_FALSE(b.CheckInstance());  // another one is: b's object goes
  EXPECT_TRUE(b.owner().destroyed());
  EXPECT_EQ(Jukebox::Recorded(), &a);
}

TEST_F(SingletonTest, AnInstanceWhoseObjectIsBeingDestroyedNoLongerCounts) {
  Jukebox& old = Jukebox::Instance(engine);
  old.owner().Destroy();  // removed at the end of the frame; the record must not hand it out

  Jukebox& fresh = Make("Fresh").Add<Jukebox>();
  EXPECT_TRUE(fresh.CheckInstance());
  EXPECT_EQ(&Jukebox::Instance(engine), &fresh);
  Frames(1);  // the old one is freed; its destructor must leave the new record alone
  EXPECT_EQ(Jukebox::Recorded(), &fresh);
}

TEST_F(SingletonTest, AFoundSceneInstanceGoesWithItsSceneAndIsReplacedOnTheNextCall) {
  Jukebox& in_scene = Make("Sound").Add<Jukebox>();
  ASSERT_EQ(&Jukebox::Instance(engine), &in_scene);  // found, so not moved to the kept objects

  ReplaceScene("Next");
  EXPECT_EQ(Jukebox::Recorded(), nullptr);
  Jukebox& created = Jukebox::Instance(engine);
  EXPECT_EQ(created.owner().name(), "__Jukebox");
  EXPECT_EQ(CountNamed(engine, "__Jukebox"), 1);
}

TEST(SingletonAcrossEngines, ANewEngineDoesNotSeeTheInstanceOfAnEarlierOne) {
  Jukebox* first = nullptr;
  {
    EngineFixture one;
    first = &Jukebox::Instance(one.engine);
    EXPECT_EQ(Jukebox::Recorded(), first);
  }
  EXPECT_EQ(Jukebox::Recorded(), nullptr);

  EngineFixture two;
  Jukebox& second = Jukebox::Instance(two.engine);
  EXPECT_EQ(&second.owner().scene()->engine(), &two.engine);
  EXPECT_EQ(CountNamed(two.engine, "__Jukebox"), 1);
}

TEST(SingletonWithoutScenes, InstanceCreatesItsObjectAmongTheKeptOnes) {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  ASSERT_EQ(engine.active_scene(), nullptr);

  Jukebox& j = Jukebox::Instance(engine);
  EXPECT_EQ(j.owner().parent(), &engine.persistent_scene().root());
  EXPECT_EQ(&Jukebox::Instance(engine), &j);
}

}  // namespace
}  // namespace qm
