// The start-up scene's server check: notes that it ran, then either adds the next scene (the
// title) beside its own once the device has a network, or shows the no-connection pop-up, whose
// Retry button checks again. It reaches no server itself (ServerExamination does that).
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/scene_load.h"
#include "flow/server_check_view.h"

namespace qm {

class Binder;
class ComponentRegistry;

class ServerCheck : public Component, public ServerCheckView {
 public:
  static constexpr std::string_view kTypeName = "ServerCheck";

  // --- scene data ---
  std::string movescene = "Title";  // added beside this scene once online; empty: none
  Object* popup = nullptr;          // shown while there is no connection
  Object* loading_label = nullptr;  // the loading text
  // Optional: this scene's full-screen backdrop, hidden once the next scene is loaded over it
  // (which covers the screen), so that it is not drawn unseen beneath it every frame.
  Object* backdrop = nullptr;

  static void Bind(ServerCheck& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Writes "servercheck" = "on" and "title_events" = "servercheck"; then, without a network, the
  // pop-up a frame later, else the next scene a frame later.
  Seq Start() override;
  // The pop-up's button: checks the network again and goes on when it is there; without it the
  // pop-up stays. Does nothing once the next scene is on its way.
  void Retry();
  // Takes the loading text down (the title does, once it shows).
  void HideLoadingLabel() override;

  // Whether the device reports a network now (no host: none).
  bool NetworkReachable() const;
  // The load of movescene, once asked for (not requested before).
  const SceneLoad& move_load() const { return move_load_; }

 private:
  Seq Offline();
  Seq GoOn();

  bool going_on_ = false;  // GoOn started: retries change nothing
  SceneLoad move_load_;
};

void RegisterServerCheck(ComponentRegistry& r);

}  // namespace qm
