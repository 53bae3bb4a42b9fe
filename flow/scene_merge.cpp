/*
 * Reads the scene list from YAML, loads scenes on top of the running ones and finds them again by
 * name. Awake fills scenedata, which the stage questions search; LoadScenes starts a sequence that
 * unloads, loads and then records scenes in the map that GetScene reads. The map holds plain
 * pointers to scenes the engine owns, so entries are checked against the engine's current list
 * before they are used.
 */
#include "flow/scene_merge.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "engine/debug.h"
#include "engine/engine.h"
#include "loader/binder.h"
#include "loader/component_registry.h"
#include "loader/value.h"

namespace qm {

// --- SceneData ---

void SceneData::InfoSort() {
  // Byte order compares digit by digit: "Stage02" comes before "Stage10", but "Stage10" comes
  // before "Stage2". Entries with equal names keep their order.
  std::stable_sort(sceneinfos.begin(), sceneinfos.end(),
                   [](const SceneInfo& a, const SceneInfo& b) { return a.name < b.name; });
}

std::optional<SceneData> SceneData::Load(const std::filesystem::path& path, const std::string& rel,
                                         Problems& problems) {
  Value root;
  // The caller's list may already hold problems, so success is judged by whether it grew during
  // this call. Reading goes on after a bad entry in order to report as many problems as possible
  // in one pass.
  const size_t before = problems.size();
  if (!ParseYamlFile(path, rel, &root, problems)) return std::nullopt;
  auto report = [&](int line, std::string message) {
    problems.push_back({rel, line, std::move(message)});
  };
  SceneData out;
  if (!root.IsMap()) {
    report(root.line, "the scene list must be a map with 'folderpath' and 'sceneinfos'");
    return std::nullopt;
  }
  for (const Value::Entry& e : root.entries) {
    if (e.key == "folderpath") {
      if (!e.value.IsScalar())
        report(e.line, "'folderpath' must be a text");
      else
        out.folderpath = e.value.text;
    } else if (e.key == "sceneinfos") {
      if (!e.value.IsSeq()) {
        report(e.line, "'sceneinfos' must be a list of {name, iseneble}");
        continue;
      }
      for (const Value& item : e.value.items) {
        if (!item.IsMap()) {
          report(item.line, fmt::format("a scene entry must be a map {{name, iseneble}}, not {}",
                                        item.Describe()));
          continue;
        }
        // An entry without 'iseneble' keeps the default, true.
        SceneInfo info;
        bool named = false;
        for (const Value::Entry& f : item.entries) {
          if (f.key == "name") {
            if (!f.value.IsScalar() || f.value.text.empty())
              report(f.line, "'name' must be a scene name");
            else
              info.name = f.value.text, named = true;
          } else if (f.key == "iseneble") {
            if (auto b = f.value.AsBool())
              info.iseneble = *b;
            else
              report(f.line,
                     fmt::format("'iseneble' must be true or false, not {}", f.value.Describe()));
          } else {
            report(f.line,
                   fmt::format("unknown key '{}' in a scene entry (name, iseneble)", f.key));
          }
        }
        // A 'name' that is present but unusable was reported at its own line above; only an absent
        // one is reported here.
        if (!named && item.Get("name") == nullptr) report(item.line, "a scene entry needs 'name'");
        if (named) out.sceneinfos.push_back(std::move(info));
      }
    } else {
      report(e.line, fmt::format("unknown key '{}' (folderpath, sceneinfos)", e.key));
    }
  }
  if (problems.size() != before) return std::nullopt;
  return out;
}

// --- SceneMerge ---

void SceneMerge::Bind(SceneMerge& self, Binder& b) {
  b.Field("scenedata", self.scenedata_file);
  b.Field("loadscenes", self.loadscenes);
  b.Field("editorscenes", self.editorscenes);
}

std::string SceneMerge::Describe() const {
  return fmt::format("{} listed, {} to load, {} registered", scenedata.sceneinfos.size(),
                     loadscenes.size(), scenes.size());
}

void SceneMerge::Awake() {
  // A second SceneMerge stops here, before it takes the name or reads the list.
  if (!CheckInstance()) return;
  owner().set_name("SceneMerge");
  // LoadScenes runs its sequence on this object, which therefore has to outlive the scenes being
  // unloaded.
  owner().KeepAcrossScenes();
  const Files* files = engine().platform().files;
  if (scenedata_file.empty() || !files) return;
  Problems problems;
  // A list with any problem yields nothing, so scenedata stays as it was, and the loop below logs
  // each problem.
  if (auto data = SceneData::Load(files->DataFolder() / scenedata_file, scenedata_file, problems))
    scenedata = std::move(*data);
  for (const Problem& p : problems) Debug::LogError("SceneMerge: " + p.ToString());
}

std::string SceneMerge::GetActiveSceneName() const {
  return engine().ActiveSceneName();
}

int SceneMerge::GetActiveSceneID() const {
  std::string rest = GetActiveSceneName();
  // "Stage03" leaves "03" and gives 3. "Title" has no digits, "Stage3b" leaves characters unread
  // and "Stage" leaves nothing, so these give -1, as does a number too large for int.
  for (size_t at; (at = rest.find("Stage")) != std::string::npos;) rest.erase(at, 5);
  int id = 0;
  const char* end = rest.data() + rest.size();
  auto [ptr, ec] = std::from_chars(rest.data(), end, id);
  if (rest.empty() || ec != std::errc() || ptr != end) return -1;
  return id;
}

int SceneMerge::StageSceneCount() const {
  return static_cast<int>(
      std::count_if(scenedata.sceneinfos.begin(), scenedata.sceneinfos.end(),
                    [](const SceneInfo& i) { return i.name.find("Stage") != std::string::npos; }));
}

std::string SceneMerge::NextStageSceneName() const {
  const int id = GetActiveSceneID();
  if (id < 0) return "Stage01";
  // From "Stage09" the id is 9 and the name sought is "Stage10". A name listed twice counts as not
  // found, just like a missing one.
  const std::string next = fmt::format("Stage{:02}", id + 1);
  const auto n = std::count_if(scenedata.sceneinfos.begin(), scenedata.sceneinfos.end(),
                               [&](const SceneInfo& i) { return i.name == next; });
  return n == 1 ? next : "Stage01";
}

// Compares addresses only and never reads through the pointer, so it can be asked about a scene
// that has already been destroyed.
bool SceneMerge::Loaded(const Scene* s) const {
  const auto& all = engine().scenes();
  return std::any_of(all.begin(), all.end(), [&](const auto& p) { return p.get() == s; });
}

Scene* SceneMerge::GetScene(const std::string& scenename) {
  // A scene unloaded since it was registered is no longer there.
  std::erase_if(scenes, [&](const auto& kv) { return !Loaded(kv.second); });
  if (auto it = scenes.find(scenename); it != scenes.end()) return it->second;
  Debug::LogError(fmt::format("{0}は読み込まれていないよ！！！", scenename));
  // The caller gets a scene other than the one it named, so GetSceneRootObject then lists the
  // active scene's objects.
  return engine().active_scene();
}

std::vector<Object*> SceneMerge::GetSceneRootObject(const std::string& scenename) {
  std::vector<Object*> out;
  if (Scene* s = GetScene(scenename))
    for (const auto& o : s->root().children())
      if (!o->destroyed()) out.push_back(o.get());
  return out;
}

SequenceHandle SceneMerge::LoadScenes() {
  return owner().StartSequence(ILoadScenes(), "SceneMerge.ILoadScenes");
}

// Works in three passes: unload, load, register. It suspends between steps, so other code may
// change the engine's scenes meanwhile; each pass over them therefore walks a copied list and asks
// Loaded again before touching a scene.
Seq SceneMerge::ILoadScenes() {
  auto listed = [this](const std::string& name) {
    return std::find(loadscenes.begin(), loadscenes.end(), name) != loadscenes.end();
  };
  std::vector<Scene*> now;
  for (const auto& s : engine().scenes()) now.push_back(s.get());
  for (Scene* s : now) {
    // Loaded has to come first: the scene may have gone during an earlier frame's wait, and its
    // name could then no longer be read.
    if (Loaded(s) && listed(s->name())) engine().UnloadScene(*s);
    co_await NextFrame{};
  }
  // Dropped before loading, because a new scene could be allocated at an old one's address and
  // would then pass for already registered.
  std::erase_if(scenes, [&](const auto& kv) { return !Loaded(kv.second); });
  // The loop suspends during each load; a change to loadscenes in that time would invalidate its
  // iterators.
  const std::vector<std::string> names = loadscenes;  // the list as it was asked for
  for (const std::string& name : names) {
    SceneLoad load = engine().LoadScene(name, LoadMode::Additive);
    // The reference stays valid across the wait because load lives in the coroutine's frame.
    co_await Until{[&load] { return !load.pending(); }};
    // A failed load is logged and the remaining names are still tried.
    if (load.failed()) Debug::LogError(fmt::format("SceneMerge: cannot load \"{}\"", name));
  }
  now.clear();
  for (const auto& s : engine().scenes()) now.push_back(s.get());
  for (Scene* s : now) {
    if (!Loaded(s)) continue;
    // Matched by pointer, not by name, so a reloaded scene counts as new.
    const bool known =
        std::any_of(scenes.begin(), scenes.end(), [&](const auto& kv) { return kv.second == s; });
    if (known) continue;
    // If two unregistered scenes share a name, the later one takes the entry.
    scenes[s->name()] = s;
    co_await NextFrame{};
  }
}

void RegisterSceneMerge(ComponentRegistry& r) {
  const std::string name(SceneMerge::kTypeName);
  r.Register<SceneMerge>(name);
  // The second function checks the argument given in the scene data: an empty result accepts it, a
  // text says what is wrong.
  r.Method<SceneMerge>(
      name, "LoadScenes", [](SceneMerge& m, const std::string&) { m.LoadScenes(); },
      [](const std::string& a) { return a.empty() ? "" : "takes no argument"; });
}

}  // namespace qm
