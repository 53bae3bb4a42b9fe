/*
 * Makes the faders available to scene files: each type is registered under a name, and some of its
 * methods become callable from event lists with a single text argument. A method entry pairs the
 * call with a checker that returns an empty string for a good argument and an error text
 * otherwise. Scene arguments go through the same parser in the checker and in the call, so both
 * read the text alike.
 */
#include "fades/fade_components.h"

#include <charconv>
#include <optional>
#include <string>

#include "fades/camera_fade.h"
#include "fades/fade_manager.h"
#include "fades/fade_manager_ex.h"
#include "fades/my_fade.h"
#include "loader/component_registry.h"

namespace qm {

namespace {

// An event-list argument "Scene" or "Scene,seconds": the scene to load and the fade's time
// (1 s when left out).
struct SceneArg {
  std::string scene;
  float seconds = 1;
};

// "Stage01,0.5" gives scene "Stage01" and 0.5 s; "Stage01" has no comma, so the whole text is the
// scene and seconds stays 1. "Stage01," is refused, since a comma must be followed by a number.
std::optional<SceneArg> ParseSceneArg(const std::string& arg) {
  SceneArg out;
  const size_t comma = arg.find(',');
  out.scene = arg.substr(0, comma);
  if (comma != std::string::npos) {
    const std::string num = arg.substr(comma + 1);
    const char* end = num.data() + num.size();
    auto [ptr, ec] = std::from_chars(num.data(), end, out.seconds);
    // The number must use up the rest of the text: "2s" stops at the "s" and is refused, and so is
    // "-1".
    if (ec != std::errc() || ptr != end || out.seconds < 0) return std::nullopt;
  }
  return out;
}

std::string CheckSceneArg(const std::string& arg) {
  if (arg.empty()) return "needs a scene name, optionally followed by ',seconds'";
  if (!ParseSceneArg(arg)) return "needs 'Scene' or 'Scene,seconds' with seconds a number >= 0";
  return "";
}

std::string CheckOptionalSceneArg(const std::string& arg) {
  return arg.empty() ? "" : CheckSceneArg(arg);
}

std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}

std::string BoolArg(const std::string& a) {
  return (a == "true" || a == "false") ? "" : "needs true or false";
}

template <class T>
void RegisterPictureFade(ComponentRegistry& r) {
  // T needs a kTypeName, an InitFade method and the three direction and end flags written below.
  const std::string name(T::kTypeName);
  r.Register<T>(name);
  r.Method<T>(
      name, "InitFade", [](T& f, const std::string&) { f.InitFade(); }, NoArg);
  // Starts a fade the way a caller does in code: the direction set and the end forgotten.
  r.Method<T>(
      name, "FadeOut",
      [](T& f, const std::string&) {
        f.isFadeOut = true;
        f.isFadeIn = f.ismyFadeEnd = false;
      },
      NoArg);
  r.Method<T>(
      name, "FadeIn",
      [](T& f, const std::string&) {
        f.isFadeIn = true;
        f.isFadeOut = f.ismyFadeEnd = false;
      },
      NoArg);
}

}  // namespace

void RegisterFadeComponents(ComponentRegistry& r) {
  const std::string fm(FadeManager::kTypeName);
  r.Register<FadeManager>(fm);
  r.Method<FadeManager>(
      fm, "LoadLevel",
      [](FadeManager& f, const std::string& a) {
        // One time serves both halves: "Stage01,2" darkens for 2 s and brightens for 2 s.
        const SceneArg s = ParseSceneArg(a).value_or(SceneArg{});
        f.LoadLevel(s.scene, s.seconds, s.seconds);
      },
      CheckSceneArg);
  r.Method<FadeManager>(
      fm, "LoadingStart", [](FadeManager& f, const std::string&) { f.LoadingStart(); }, NoArg);
  r.Method<FadeManager>(
      fm, "LoadingStop", [](FadeManager& f, const std::string&) { f.LoadingStop(); }, NoArg);

  const std::string ex(FadeManagerEx::kTypeName);
  r.Register<FadeManagerEx>(ex);
  r.Method<FadeManagerEx>(
      ex, "LoadScene",
      [](FadeManagerEx& f, const std::string& a) {
        const SceneArg s = ParseSceneArg(a).value_or(SceneArg{});
        f.LoadScene(s.scene, s.seconds);
      },
      CheckSceneArg);
  r.Method<FadeManagerEx>(
      ex, "MiniLoadScene",
      [](FadeManagerEx& f, const std::string& a) {
        const SceneArg s = ParseSceneArg(a).value_or(SceneArg{});
        f.MiniLoadScene(s.scene, s.seconds);
      },
      CheckSceneArg);

  using MyFader::CameraFade;
  // Skips the nine characters of "MyFader::", so scene files use the name without its namespace.
  const std::string cf(MyFader::CameraFade::kTypeName.substr(9));  // "CameraFade"
  r.Register<CameraFade>(cf);
  // "" closes and opens in place; "Scene" or "Scene,seconds" loads the scene under the cover.
  r.Method<CameraFade>(
      cf, "Trans",
      [](CameraFade& f, const std::string& a) {
        // An empty argument parses to an empty scene and 1 s, which gives a transition that loads
        // nothing.
        const SceneArg s = ParseSceneArg(a).value_or(SceneArg{});
        f.Trans(s.seconds, s.scene);
      },
      CheckOptionalSceneArg);
  r.Method<CameraFade>(
      cf, "SetCameraActive",
      [](CameraFade& f, const std::string& a) { f.SetCameraActive(a == "true"); }, BoolArg);

  RegisterPictureFade<myFade>(r);
  RegisterPictureFade<myFadeSprite>(r);
}

}  // namespace qm
