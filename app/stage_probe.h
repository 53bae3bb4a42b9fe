// What walkthrough scripts can ask of a stage-controller scene, answered from the running
// GameManager: location, close-up, inventory, message text and whether the scene takes input.
// It reads the controller and moves it only as the script's `move` command asks.
#pragma once

#include "automation/script_probe.h"

namespace qm {

class GameManager;

class StageProbe : public ScriptProbe {
 public:
  void Attach(GameManager* gm) { gm_ = gm; }

  int Location() const override;
  std::string Closeup() const override;
  std::vector<std::string> Items() const override;
  std::string SelectedItem() const override;
  std::string MessageText() const override;
  bool Typing() const override;
  std::string Busy() const override;
  std::string MoveTo(int n) override;
  std::vector<Object*> KeysFor(std::string_view panel, const std::optional<std::string>& text,
                               std::string* error) override;

 private:
  GameManager* gm_ = nullptr;
};

}  // namespace qm
