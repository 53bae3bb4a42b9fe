// The additive scene-loading service: the scene list asset (SceneData, a YAML file of the content
// folder) and the app's one SceneMerge, which loads a list of scenes additively, keeps loaded
// scenes by name and answers questions about the stage scenes. Scene changes do not use it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene.h"
#include "engine/sequence.h"
#include "engine/singleton.h"
#include "loader/problems.h"

namespace qm {

class Binder;
class ComponentRegistry;

struct SceneInfo {
  std::string name;
  bool iseneble = true;  // whether the scene is enabled
};

// The scene list asset.
struct SceneData {
  std::string folderpath;  // the folder the scenes were collected from
  std::vector<SceneInfo> sceneinfos;

  // Sorts the entries by name in ordinal (byte) order.
  void InfoSort();

  // Reads a list written as
  //   folderpath: scenes
  //   sceneinfos:
  //     - {name: Title, iseneble: true}
  // `rel` names the file in problems. Every problem is added with its line; nullopt if any.
  static std::optional<SceneData> Load(const std::filesystem::path& path, const std::string& rel,
                                       Problems& problems);
};

class SceneMerge : public Singleton<SceneMerge> {
 public:
  static constexpr std::string_view kTypeName = "SceneMerge";

  // The scene list file, relative to the platform's data folder (the content folder).
  std::string scenedata_file = "Data/SceneData.yaml";
  SceneData scenedata;
  std::vector<std::string> loadscenes;    // the scenes LoadScenes loads additively, in order
  std::map<std::string, Scene*> scenes;   // loaded scenes by name
  std::vector<std::string> editorscenes;  // kept with the data, not used

  static void Bind(SceneMerge& self, Binder& b);
  std::string Describe() const override;
  // Becomes the instance (or destroys this object), takes the name "SceneMerge", keeps its object
  // across scene changes and reads the scene list (a missing or malformed file is logged as an
  // error naming file and line; the list is then empty).
  void Awake() override;

  std::string GetActiveSceneName() const;
  // The active scene's name without every "Stage", as a whole number; -1 if it is not one.
  int GetActiveSceneID() const;
  // How many entries of the scene list have "Stage" in their name.
  int StageSceneCount() const;
  // "Stage" + the next stage number in two digits or more, when exactly one entry of the list
  // has that name; "Stage01" otherwise, and outside stage scenes.
  std::string NextStageSceneName() const;
  // The loaded scene registered under the name; else logs "{name}は読み込まれていないよ！！！"
  // and gives the active scene (null when none is loaded).
  Scene* GetScene(const std::string& scenename);
  // The top-level objects of GetScene(scenename).
  std::vector<Object*> GetSceneRootObject(const std::string& scenename);
  // The first component of type T on those objects, in order; null if none has one.
  template <class T>
  T* GetSceneRootObject(const std::string& scenename) {
    for (Object* o : GetSceneRootObject(scenename))
      if (T* t = o->Get<T>()) return t;
    return nullptr;
  }

  // Starts ILoadScenes.
  SequenceHandle LoadScenes();
  // Unloads the loaded scenes named in loadscenes (a frame after each scene looked at), loads
  // each of loadscenes additively and waits for it, then registers every loaded scene not yet in
  // `scenes` under its name (a frame after each).
  Seq ILoadScenes();

 private:
  bool Loaded(const Scene* s) const;
};

void RegisterSceneMerge(ComponentRegistry& r);

}  // namespace qm
