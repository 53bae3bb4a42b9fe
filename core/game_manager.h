// The stage controller: one per interactive scene, reachable as GameManager::Current(). It owns
// the scene's fixed machinery by reference (panels, buttons, locations, close-ups, inventory,
// texts), turns taps into hook calls, runs the gimmicks every stage shares, the clear sequence and
// every scene change. Stages and the other scenes subclass it and override the seven hooks.
// The operations are implemented in several files by theme: game_manager.cpp (taps, shared
// gimmicks, event mode, clear, scene changes), game_manager_location.cpp (moves and close-ups),
// game_manager_items.cpp, game_manager_text.cpp and game_manager_panels.cpp.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "loader/text_events.h"

namespace qm {

class UIManager;
class BtnManager;
class ScreenManager;
class UpscreenManager;
class ItemManager;
class UI_Fade;
class GimmicTable;
struct LineRef;

class GameManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "GameManager";

  // The controller of the running scene, or null between scenes. Valid from Awake until the
  // controller is destroyed with its scene.
  static GameManager* Current();

  GameManager();
  ~GameManager() override;

  // --- references (scene data) ---
  Object* main_camera = nullptr;
  Object* ui_camera = nullptr;
  Object* up_camera = nullptr;
  UIManager* ui = nullptr;
  BtnManager* btn = nullptr;
  ScreenManager* screen = nullptr;
  UpscreenManager* up_screen = nullptr;
  ItemManager* item = nullptr;
  std::vector<TextEvent> stage_text;
  int start_location = 0;

  // --- state ---
  std::string hint_dl, answer_dl, hint2_dl;
  int stage_num = -1;
  int text_pointer = 0;
  bool gimmic_limiter = false;
  bool ads_limiter = false;
  int intro_flg = 0;
  int clear_flg = 0;

  static void Bind(GameManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // --- the seven hooks, in slot order ---
  // 1. creation hook: stage number from the scene name, black cover.
  void Awake() override;
  // 2. start-sequence hook. The base start sequence is BaseStart(); scenes decide whether to run
  //    it (stages do, from their own start sequence).
  Seq Start() override;
  // 3. every frame in stage scenes.
  virtual void StageUpdate() {}
  // 4. a tap on a scene object: obj3d the town object hit by the ray, obj2d the 2D one (either
  //    may be null).
  virtual void Gimmic(Object* obj3d, Object* obj2d);
  // 5. after every change of location.
  virtual void LocationEvent(int /*screen_num*/) {}
  // 6. after the message window's tap button advanced the text.
  virtual void TapBtnAction();
  // 7. when the toolbar's back or close button is pressed.
  virtual void BackBtnAction();

  // The base start sequence: panels, inventory, locations, close-ups, start location, hint texts.
  Seq BaseStart();

  // --- taps and shared gimmicks ---
  void Update() override;
  bool WantsUpdate() const override { return true; }
  void CommonGimmic(const std::string& obj_name);
  Seq GimmicLimiter();
  void Sc00_Drawer_Open(bool open, bool sound);
  void Sc02_Post_Open(bool open, bool sound);
  void Sc03_Hat_Open(bool open, bool sound);
  void Sc04_Box_Open(bool open, bool sound);
  void Sc09_Garbage_Open(bool open, bool sound);
  void Sc10_Switch(bool toggle, bool sound);
  Seq Sc06_Move_Pole(bool reset);

  // --- locations and close-ups (game_manager_location.cpp) ---
  // "left", "right", "center" by the town map, or a location number in decimal.
  void LocationMove(const std::string& move);
  Seq LocationFade(int move, float time, bool bgm);
  void UpscreenShow(const std::string& upscreen_name, const std::string& situation);
  void UpscreenChange(const std::string& upscreen_name, const std::string& situation);
  void UpscreenBack();
  void UpscreenClose();
  void UpscreenSituation(const std::string& situation);

  // --- inventory (game_manager_items.cpp) ---
  void ItemGet(const std::string& item_name, bool use);
  void ItemUse(const std::string& item_name);
  void ItemSelect(int item_num);

  // --- operations and tap tables ---
  // Names a controller operation that tap-table rows (and tests) may run; declared in the
  // constructor, so that the content check sees it. `op` gets the row's argument.
  void DeclareOp(std::string name, std::function<void(int)> op);
  bool HasOp(std::string_view name) const;
  // Runs the operation; an unknown name or one that throws is logged with the scene's name.
  bool RunOp(std::string_view name, int arg = 0);
  // Whether `item_name` is selected (in either the use or the close-up state).
  bool Selected(std::string_view item_name) const;
  // The town's shared table and the stage's own (the one on the controller's object), or null.
  GimmicTable* common_table() const { return common_table_; }
  GimmicTable* stage_table() const { return stage_table_; }

  // --- message window (game_manager_text.cpp) ---
  void TextShow(const std::string& text_name, int text_num);
  // The text from a resolved line reference (see gimmic_table.h).
  void TextShow(const LineRef& line);
  void TextChange();
  void TextClose();
  void CommonText(const std::string& obj_name);
  Seq TextRun(const TextEvent* text_event, int text_num, std::string mode);
  void TextCharacter(SelectCharacter select_chara, SelectSituation select_situ);
  // The first event of `stage_text` with that name, or null.
  const TextEvent* FindText(std::string_view name) const;

  // --- panels (game_manager_panels.cpp) ---
  void MenuShow();
  void MenuClose();
  void ChangeWindowMode(int mode);
  void HintMenuShow();
  void HintMenuClose();
  void HintTabChange(int tab_num);

  // --- scene state ---
  // Scene taps off (false: both blockers shown) or on (true: both hidden, except that the location
  // blocker stays shown while a close-up is open).
  void ScreenActive(bool enable);
  // Event mode on or off around a scripted sequence: banner, toolbar bars, ScreenActive(!enabled).
  void EventMode(bool enabled);
  bool event_mode() const { return event_mode_; }
  Seq StageClear();
  Seq ShowJoint();
  // Leaves the scene by key; `fade` (the top cover's fade-in, as a rule) runs first if valid.
  // When the scene cannot be loaded, the error is logged, the top cover fades back out over the
  // fade's time and the button limiters are given back: the player stays in this scene.
  Seq SceneMove(std::string scene_key, Seq fade);
  // Requests the load of the next stage's scene ("next") or this one ("retry"; else "Stage00").
  SceneLoad Next_Retry(const std::string& mode);
  void InterstitialCall();
  // Shows the banner; the argument is not looked at.
  void AdsBanner(bool show);
  // Whether the controller last asked for the banner to be shown.
  bool banner_wanted() const { return banner_wanted_; }
  // App pause: with ads enabled the audio pauses; the return resumes what the pause paused, in
  // every scene.
  void OnAppPause(bool paused) override;

  // --- conveniences for scenes ---
  Engine& game() const { return engine(); }
  Audio& audio() const;
  PreferenceStore& prefs() const;
  // Starts a sequence owned by the controller.
  SequenceHandle Run(Seq seq, std::string label = {});
  // The stage number parsed from a scene name (Algorithms of the creation hook).
  static int StageNumberOf(std::string_view scene_name);

  // Sets a toggle of the town's table (Sc00_Drawer_Open and its kin are these).
  void SharedToggle(std::string_view name, bool open, bool sound);
  // Fills the references and texts a scene file left out with the standard pieces' (at build).
  void TakeStandardReferences(SceneCheck& check);
  // Logs `what` as a warning naming the scene.
  void Warn(std::string_view what) const;

 private:
  // The load a scene key asks for (SceneMove's table); not requested for a key that leads nowhere.
  SceneLoad LoadByKey(const std::string& key);

  // The banner as the controller asks for it, applied at once (the layout keeps its strip free).
  void SetBanner(bool show);
  bool banner_wanted_ = false;

  bool event_mode_ = false;
  std::map<std::string, std::function<void(int)>, std::less<>> ops_;
  GimmicTable* common_table_ = nullptr;
  GimmicTable* stage_table_ = nullptr;
};

}  // namespace qm
