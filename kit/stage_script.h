// The stage authoring kit's controller: what every stage script repeats, written once. It runs the
// intro and clear back-button machine, the clear start and the clear effects read off the
// "Clear" text's tags, the locks (which panel feeds how, what a lock opens and guards), the
// silent starting items, the drag-into-window clear watcher, and checks every name a stage uses
// from C++ when the scene is built. A stage subclasses it and keeps only its own timed sequences
// and the rules that cannot be rows; the rows themselves are the stage's GimmicTable.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/gimmic_table.h"
#include "core/stage_controller.h"
#include "engine/math.h"
#include "engine/sequence.h"
#include "kit/stage_locks.h"
#include "loader/component_registry.h"

namespace qm {

class Tween;
class DragMoveObject;
class ComponentRegistry;

// An item the stage starts with, put in silently when a preference says so.
struct StartItem {
  std::string item;
  std::vector<std::string> when_pref;  // [key, value]; empty: always
  std::vector<Object*> hide;           // the thing lying about that the item replaces
};

// A clear effect run when the "Clear" text reaches an entry tagged `tag`.
struct ClearEffect {
  std::string name;  // the sequence's name (ClearEvent2 ...), for dumps
  std::string tag;   // "event_01", "event_02"
  std::string sound;
  std::vector<Tween*> forward, backward;
  float wait = 2.0f;
  LineRef say;  // the "Clear" entry shown afterwards
};

// The drag-into-window clear: once `object`'s local position lies inside [min, max] (bounds
// inclusive), its drag is paused and `run` starts.
struct DragClear {
  DragMoveObject* drag = nullptr;
  Vec2 min, max;
  std::string run;
};

class StageScript : public StageController {
 public:
  std::vector<StageLock> locks;
  std::vector<StartItem> start_items;
  std::vector<ClearEffect> clear_effects;
  std::vector<DragClear> drag_clear;

  static void Bind(StageScript& self, Binder& b);

  void Awake() override;
  // The base, then the clear effect of the entry's tag, then OnTag for the stage's own tags.
  void TapBtnAction() override;
  // The base, then the intro and clear machine, then the tables' back handling.
  void BackBtnAction() override;
  void StageUpdate() override;
  // The base and the stage's table, then the overlay locks shown by this tap.
  void Gimmic(Object* obj3d, Object* obj2d) override;

  // --- locks (event lists call these as InputActionNN / InputClearNN / InputFaildNN) ---
  void LockInput(int num, int key);
  void LockCleared(int num);
  void LockFailed(int num);
  StageLock* FindLock(int num);

  // Puts the starting items in (StandardStart does, between the base start and the usual start).
  void GiveStartItems();

  // Registers `T` with the lock methods InputAction01..09, InputClear01..09, InputFaild01..09.
  template <class T>
  static void Register(ComponentRegistry& r);

 protected:
  // How many back presses the intro takes: intro_flg runs 0 .. intro_steps. Each press raises it
  // and starts IntroStep(new value).
  int intro_steps = 1;
  virtual Seq IntroStep(int /*step*/) { return {}; }
  // The "Joint" sequence the second back press of the clear chain starts.
  virtual Seq JointStep() { return JointSequence(); }
  // A tag of the message window's entry that is not a clear effect.
  virtual void OnTag(const std::string& /*tag*/) {}

  // The usual start of the stage pattern: the base start, the starting items, music and covers,
  // then "TextUp" with "Intro" from its first line.
  Seq StandardStart();
  // The clear start: clear_flg 1, top and bottom limiters set, scene taps off, both bars out over
  // 1.5 s (waiting for the bottom one).
  Seq ClearStart();
  // The end of the clear start: the bottom bar in over 0.01 s, its limiter cleared, then `line`
  // (the "Clear" text from its first entry when not given).
  Seq ClearText(const LineRef* line = nullptr);

  // --- names used from C++, declared once (as members) and checked with the scene ---
  // A text line "Event.label", resolved to its entry when the scene is built.
  const LineRef& UseLine(std::string written);
  // A sound entry, a close-up, an item, a music entry; the name is returned as given.
  const std::string& UseSound(std::string name);
  const std::string& UseCloseup(std::string name);
  const std::string& UseItem(std::string name);
  const std::string& UseMusic(std::string name);

 private:
  void VerifyLocks(SceneCheck& check) const;
  SequenceHandle stage_clear_;
  std::vector<std::unique_ptr<LineRef>> lines_;
  std::vector<std::unique_ptr<std::string>> sounds_, closeups_, items_, music_;
};

// --- registration ---

// Registers `T` (a StageScript) with the event-list lock methods InputAction01..09 (a key number),
// InputClear01..09 and InputFaild01..09, and the GimmicTable rows nothing else needs.
void RegisterStageScriptMethods(ComponentRegistry& r, std::string_view type);

template <class T>
void StageScript::Register(ComponentRegistry& r) {
  r.Register<T>(std::string(T::kTypeName));
  RegisterStageScriptMethods(r, T::kTypeName);
}

}  // namespace qm
