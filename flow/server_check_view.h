// What the title asks of the start-up scene's server check when that scene is loaded beside it:
// only to take its loading label down. The server check implements it; the title finds it on
// the root objects of the scene "ServerCheck" and owns nothing of it.
#pragma once

namespace qm {

class Engine;

class ServerCheckView {
 public:
  virtual ~ServerCheckView() = default;
  virtual void HideLoadingLabel() = 0;
};

// The first root object of the loaded scene "ServerCheck" carrying a ServerCheckView, or null
// when that scene is not loaded (or has none).
ServerCheckView* FindServerCheck(Engine& engine);

}  // namespace qm
