#include "flow/server_check.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "loader/binder.h"
#include "loader/component_registry.h"
#include "persistence/save_keys.h"

namespace qm {

void ServerCheck::Bind(ServerCheck& self, Binder& b) {
  b.Field("movescene", self.movescene);
  b.Ref("popup", self.popup);
  b.Ref("loading_label", self.loading_label);
  b.Ref("backdrop", self.backdrop);
}

std::string ServerCheck::Describe() const {
  return fmt::format("movescene \"{}\", {}", movescene,
                     going_on_ ? "going on" : (NetworkReachable() ? "online" : "offline"));
}

bool ServerCheck::NetworkReachable() const {
  const Host* host = engine().platform().host;
  return host && host->Facts().network_reachable;
}

Seq ServerCheck::Start() {
  if (PreferenceStore* prefs = engine().platform().prefs) {
    prefs->SetString(keys::kServercheck.name, keys::kServercheckOn);
    prefs->SetString(keys::kTitleEvents.name, keys::kTitleEventsServerCheck);
  }
  if (!NetworkReachable()) return Offline();
  return GoOn();
}

Seq ServerCheck::Offline() {
  co_await NextFrame{};
  if (popup) popup->SetActive(true);
  if (loading_label) loading_label->SetActive(false);
}

void ServerCheck::Retry() {
  if (going_on_) return;
  if (!NetworkReachable()) {
    Debug::Log("ServerCheck: still no network; the pop-up stays");
    return;
  }
  if (loading_label) loading_label->SetActive(true);
  owner().StartSequence(GoOn(), "ServerCheck.GoOn");
}

Seq ServerCheck::GoOn() {
  going_on_ = true;
  // The phones' small busy indicator would be taken down here; the desktop and headless builds
  // have none (the loading label is this scene's own).
  co_await NextFrame{};
  if (movescene.empty()) co_return;
  if (popup) popup->SetActive(false);
  // Added as the active scene: the title is what the player looks at from now on, while this
  // scene stays loaded beneath it until a scene change replaces both.
  move_load_ = engine().LoadScene(movescene, LoadMode::AdditiveActive);
  co_await Until{[this] { return !move_load_.pending(); }};
  if (move_load_.failed()) {
    Debug::LogErrorFormat("ServerCheck: \"{}\" cannot be loaded ({}); the start-up scene stays",
                          movescene, move_load_.error());
    co_return;
  }
  if (backdrop) backdrop->SetActive(false);
}

void ServerCheck::HideLoadingLabel() {
  if (loading_label) loading_label->SetActive(false);
}

void RegisterServerCheck(ComponentRegistry& r) {
  const std::string type(ServerCheck::kTypeName);
  r.Register<ServerCheck>(type);
  r.Method<ServerCheck>(
      type, "Retry", [](ServerCheck& s, const std::string&) { s.Retry(); },
      [](const std::string& a) { return a.empty() ? "" : "takes no argument"; });
}

}  // namespace qm
