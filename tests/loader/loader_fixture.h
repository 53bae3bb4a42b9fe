// Shared helpers of the loader tests: a throw-away content folder written file by file, a
// registry with the engine's, the demo's and a probe component, and a headless engine.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "demo/demo_components.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tween.h"
#include "loader/binder.h"
#include "loader/content_library.h"

namespace qm::test {

// A component that names one field of every kind the binder knows.
class Probe : public Component {
 public:
  static constexpr std::string_view kTypeName = "Probe";
  // The order matches the words given to Enum in Bind; a new mode has to be added at the same
  // place in both.
  enum class Mode { Calm, Busy, Done };
  struct Setting {
    Object* obj = nullptr;
    std::string name;
  };
  struct Group {
    Object* obj = nullptr;
    Label* label = nullptr;
  };

  // A default other than zero lets a test tell a field that was left alone from one that was
  // cleared.
  int i = 7;
  float f = 0.5f;
  bool b = false;
  std::string s = "default";
  Vec2 v2;
  Vec3 v3;
  Color c;
  std::vector<int> ints;
  std::vector<std::string> names;
  Mode mode = Mode::Calm;
  // This and the other pointers refer to objects and components owned by the scene; they are good
  // only as long as that scene lives.
  Object* target = nullptr;
  std::vector<Object*> targets;
  Sprite* sprite = nullptr;
  std::vector<Tween*> tweens;
  EventList on_go;
  std::vector<Setting> settings;
  Group group;
  TextEvent text;
  bool unique = false;
  std::vector<std::string> log;  // calls received, "Method(arg)"

  // Ties each YAML key to a member. A key that is not named here is reported as unknown, so a new
  // field needs a line in this function before a scene can write it.
  static void Bind(Probe& p, Binder& b) {
    b.Field("i", p.i);
    b.Field("f", p.f);
    b.Field("b", p.b);
    b.Field("s", p.s);
    b.Field("v2", p.v2);
    b.Field("v3", p.v3);
    b.Field("c", p.c);
    b.Field("ints", p.ints);
    b.Field("names", p.names);
    b.Enum("mode", p.mode, {"calm", "busy", "done"});
    b.Ref("target", p.target);
    b.Ref("targets", p.targets);
    b.Ref("sprite", p.sprite);
    b.Ref("tweens", p.tweens);
    b.Events("on_go", p.on_go);
    // The function runs for one list entry at a time, with a binder that sees just the keys of
    // that entry.
    b.List<Setting>("settings", p.settings, [](Setting& s, Binder& sb) {
      sb.Ref("obj", s.obj);
      sb.Field("name", s.name);
    });
    b.Record<Group>("group", p.group, [](Group& g, Binder& gb) {
      gb.Ref("obj", g.obj);
      gb.Ref("label", g.label);
    });
    b.Field("text", p.text);
    b.Field("unique", p.unique);
    // Must stay below the line that binds `unique`, because it reads the value that line has just
    // filled in.
    if (p.unique) b.UniqueChildNames();
  }
  std::string_view TypeName() const override { return kTypeName; }
};

// Adds the type under the name used by `type: Probe` and the two methods event lists may call.
// Both write into `log`, so tests can check the order and arguments of calls.
inline void RegisterProbe(ComponentRegistry& r) {
  r.Register<Probe>("Probe");
  r.Method<Probe>("Probe", "Hit",
                  [](Probe& p, const std::string& a) { p.log.push_back("Hit(" + a + ")"); });
  // The second function checks the fixed argument while the scene is built: an empty result
  // accepts it, other text is the complaint. "3" passes; "many" and an empty argument do not.
  r.Method<Probe>(
      "Probe", "Count", [](Probe& p, const std::string& a) { p.log.push_back("Count(" + a + ")"); },
      [](const std::string& a) -> std::string {
        return !a.empty() && a.find_first_not_of("0123456789") == std::string::npos
                   ? ""
                   : "expected a count";
      });
}

// A content folder under the test temp dir, removed at the end of the test.
class ContentDir {
 public:
  ContentDir() {
    // The process id separates test programs running side by side, and the counter separates
    // folders within one process.
    static std::atomic<int> n{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("qm_loader_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    // Process ids are reused, so a folder left by a run that was cut short may already have this
    // name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "scenes");
    // Present even when a test writes no texts, so that loading "en" adds no problem to tests that
    // expect exactly one.
    std::filesystem::create_directories(dir_ / "text" / "en");
  }
  ~ContentDir() {
    // The overload with an error code reports failure through `ec` instead of throwing, which a
    // destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& rel, const std::string& text) const {
    const auto p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    // Replaces an existing file, which tests use to change content between builds. The temporary
    // stream closes at the end of the statement, so the text is on disk before a build reads it.
    std::ofstream(p, std::ios::binary) << text;
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

struct LoaderFixture : ::testing::Test {
  ComponentRegistry registry;
  ContentDir content;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  // Declared after `audio` and `prefs` because it keeps pointers to them: members are destroyed in
  // reverse order, so the engine goes first.
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};

  LoaderFixture() {
    RegisterEngineComponents(registry);
    RegisterDemoComponents(registry);
    RegisterProbe(registry);
  }

  // Loads the content folder and builds `scene`; problems go to `out`.
  std::unique_ptr<Scene> BuildFrom(const std::string& scene, Problems& out,
                                   const std::string& lang = "en") {
    // The library lives for this call alone, so each build reads the files as they are now, and
    // the returned scene outlives it.
    ContentLibrary lib(registry, content.path(), lang);
    lib.Load(out);
    return lib.Build(engine, scene, out);
  }

  // Writes a scene file S with these objects and builds it.
  std::unique_ptr<Scene> BuildObjects(const std::string& objects_yaml, Problems& out) {
    content.Write("scenes/S.yaml", "scene: S\nobjects:\n" + objects_yaml);
    return BuildFrom("S", out);
  }

  static std::string Join(const Problems& ps) {
    std::string s;
    for (const auto& p : ps) s += p.ToString() + "\n";
    return s;
  }
};

}  // namespace qm::test
