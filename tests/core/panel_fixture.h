// A stage-like scene built in code for the button and panel tests: a controller that skips the
// stage start, the button handler, the panel holder with toolbar, menu, joint and clear panels,
// the top cover and the hint window, and the location and close-up managers with their blockers.
// Headless services; scene loads are recorded, not built.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/video_ads.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "backends/simads/sim_ad_network.h"
#include "core/btn_manager.h"
#include "core/game_manager.h"
#include "core/gimmic_table.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_hint.h"
#include "core/ui_manager.h"
#include "core/ui_panels.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"

namespace qm::test {

// The controller of the test scenes: the base, without the stage start sequence.
class PanelTestManager : public GameManager {
 public:
  Seq Start() override { return {}; }
};

struct PanelScene {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  OfflineHttp http;
  // The simulated ad network, loads answered on the next frame.
  SimAdNetwork ads{[] {
    SimAdsConfig c;
    c.load_delay = 0;
    return c;
  }()};
  Engine engine{Platform{
      .audio = &audio, .prefs = &prefs, .host = &host, .http = &http, .ad_mediation = &ads}};
  std::vector<std::string> loads;  // scene loads requested, in order
  static constexpr double kDt = 1.0 / 60;

  PanelTestManager* gm = nullptr;
  BtnManager* btn = nullptr;
  UIManager* ui = nullptr;
  UI_Toolbar* tool = nullptr;
  UI_Menu* menu = nullptr;
  UI_Joint* joint = nullptr;
  UI_Clear* clear = nullptr;
  UI_Fade* top_fade = nullptr;
  UI_Hint* hint = nullptr;
  ScreenManager* screen = nullptr;
  UpscreenManager* up = nullptr;
  Tween* bases_tween = nullptr;
  Tween* btn_clear_tween = nullptr;

  PanelScene() {
    engine.SetSceneBuilder([this](Engine&, const std::string& name) -> std::unique_ptr<Scene> {
      loads.push_back(name);
      return nullptr;
    });
  }

  // Frames with the ad network updated before each, as the app does.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ads.Update(kDt);
      engine.Step(kDt);
    }
  }
  // The video wrapper made and its first rewarded video loaded (or failed to load, by the fill).
  VideoAds& Videos(SimFill rewarded = SimFill::Ready) {
    ads.SetFill(SimAdKind::Rewarded, rewarded);
    VideoAds& v = VideoAds::Instance(engine);
    Frames(2);
    return v;
  }
  // The player watches the video now playing to its end and closes it.
  void WatchVideo() {
    ads.Reward();
    ads.Close();
    Frames(2);
  }
  // Frames until `seconds` of game time have passed (rounded up to whole frames).
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kDt + 0.999)); }
  // Sound and music starts since the last call.
  std::vector<std::string> Played() { return audio.TakePlayed(); }

  static Object& Child(Object& parent, std::string name) {
    return parent.AddChild(std::make_unique<Object>(std::move(name), Space::UI));
  }

  // Builds and installs the scene named `scene_name` ("Stage03" gives stage 3).
  void Build(const std::string& scene_name) {
    auto s = std::make_unique<Scene>(engine, scene_name);
    Object& ui_root = s->Create("UI", Space::UI);
    ui = &ui_root.Add<UIManager>();

    // top cover
    Object& cover = Child(ui_root, "TopCover");
    cover.Add<Sprite>().color = Color{0, 0, 0, 0};
    cover.Add<TapArea2D>().size = {1080, 1920};
    Tween& cover_tween = cover.Add<Tween>(TweenKind::Alpha);
    top_fade = &cover.Add<UI_Fade>();
    top_fade->tween = &cover_tween;
    ui->top_fade = top_fade;

    // toolbar
    Object& tb = Child(ui_root, "Toolbar");
    tool = &tb.Add<UI_Toolbar>();
    tool->obj = &tb;
    Object& top = Child(tb, "Top");
    tool->top.obj = &top;
    tool->top.menu = &Child(top, "Menu");
    tool->top.hint = &Child(top, "Hint");
    tool->top.location_label = &Child(top, "LocationLabel").Add<Label>();
    Object& bottom = Child(tb, "Bottom");
    tool->bottom.obj = &bottom;
    tool->bottom.text_frame = &Child(bottom, "TextFrame");
    tool->bottom.text_frame->Add<Sprite>().sprite_name = "frame_normal";
    tool->bottom.text_frame->SetActive(false);  // the message window opens with a text
    tool->bottom.chara_frame = &Child(bottom, "CharaFrame");
    Object& move = Child(tb, "Move");
    tool->move.obj = &move;
    tool->move.btn_left = &Child(move, "BtnLeft");
    tool->move.btn_right = &Child(move, "BtnRight");
    tool->move.btn_center = &Child(move, "BtnCenter");
    Object& action = Child(tb, "Action");
    action.SetActive(false);  // shown with a close-up or a text, as the toolbar's Init leaves it
    tool->action.obj = &action;
    for (auto [name, slot] :
         {std::pair{"BtnTap", &tool->action.btn_tap}, std::pair{"BtnBack", &tool->action.btn_back},
          std::pair{"BtnClose", &tool->action.btn_close}}) {
      *slot = &Child(action, name);
      (*slot)->Add<Sprite>().sprite_name = "btn_normal";
    }
    ui->tool = tool;

    // menu and joint panel
    Object& menu_root = Child(ui_root, "Menu");
    menu = &menu_root.Add<UI_Menu>();
    menu->obj = &Child(menu_root, "MenuPanel");
    menu->obj->SetActive(false);
    menu->st_num_01 = &Child(*menu->obj, "StNum").Add<Label>();
    ui->menu = menu;
    Object& joint_root = Child(ui_root, "Joint");
    joint = &joint_root.Add<UI_Joint>();
    joint->obj = &Child(joint_root, "JointPanel");
    joint->obj->SetActive(false);
    joint->st_num_01 = &Child(*joint->obj, "StNum").Add<Label>();
    ui->joint = joint;

    // clear panel
    Object& clear_root = Child(ui_root, "Clear");
    clear = &clear_root.Add<UI_Clear>();
    clear->obj = &Child(clear_root, "ClearPanel");
    clear->obj->SetActive(false);
    clear->bases = &Child(*clear->obj, "Bases");
    clear->bases->Add<Sprite>();
    bases_tween = &clear->bases->Add<Tween>(TweenKind::Alpha);
    bases_tween->SetFrom(0.f);
    bases_tween->SetTo(0.6f);
    bases_tween->duration = 0.5f;
    clear->btn_clear = &Child(*clear->obj, "BtnClear");
    clear->btn_clear->SetActive(false);
    clear->btn_clear->Add<Sprite>();
    clear->btn_clear->Add<TapArea2D>().enabled = false;
    btn_clear_tween = &clear->btn_clear->Add<Tween>(TweenKind::Alpha);
    btn_clear_tween->SetFrom(0.f);
    btn_clear_tween->SetTo(1.f);
    btn_clear_tween->duration = 0.5f;
    clear->prompt = &Child(*clear->obj, "ClearPrompt");
    clear->prompt->Add<Label>().text = "Tap to continue";
    ui->clear = clear;

    // hint window
    Object& hint_root = Child(ui_root, "HintRoot");
    hint = &hint_root.Add<UI_Hint>();
    hint->obj = &Child(hint_root, "HintWindow");
    hint->obj->SetActive(false);
    for (int i = 0; i < 3; ++i) {
      Object& view = Child(*hint->obj, "View" + std::to_string(i));
      view.SetActive(false);
      hint->hint_view.push_back(&view);
      Object& label = Child(view, "Label");
      label.local_position = {0, 300, 0};
      label.Add<TapArea2D>();
      Label& l = label.Add<Label>();
      l.size = {600, 100};
      l.font_size = 40;
      hint->hint_label.push_back(&l);
      hint->hint_tab.push_back(&Child(*hint->obj, "Mark" + std::to_string(i)));
      hint->hint_tab_off.push_back(&Child(*hint->obj, "TabButton" + std::to_string(i)));
    }
    hint->movie_window = &Child(*hint->obj, "MovieWindow");
    hint->movie_window->SetActive(false);
    hint->AdNG = &Child(*hint->obj, "AdNG");
    hint->AdNG->SetActive(false);
    ui->hint = hint;

    // locations and close-ups
    Object& screen_root = s->Create("Screen");
    screen = &screen_root.Add<ScreenManager>();
    Object& loc_blocker = s->Create("LocationBlocker", Space::UI);
    loc_blocker.Add<TapArea2D>().size = {1080, 1920};
    loc_blocker.SetActive(false);
    screen->blocker = &loc_blocker;
    Object& up_root = s->Create("Upscreen");
    up = &up_root.Add<UpscreenManager>();
    up_root.CreateChild("Sc01_Up_Grass").local_position = {50, 0, 0};
    Object& up_blocker = s->Create("UpBlocker", Space::UI);
    up_blocker.Add<TapArea2D>().size = {1080, 1400};
    up_blocker.SetActive(false);
    up->blocker = &up_blocker;

    // button handler and controller
    btn = &s->Create("Buttons").Add<BtnManager>();
    Object& manager = s->Create("Manager");
    gm = &manager.Add<PanelTestManager>();
    gm->ui = ui;
    gm->btn = btn;
    gm->screen = screen;
    gm->up_screen = up;

    if (before_start) before_start(*s);
    engine.AdoptScene(std::move(s));
    up->InitUpscreen();
  }

  // Runs on the scene built in code just before it starts (to add a tap table, say).
  std::function<void(Scene&)> before_start;

  // A table of the town's kind (common) holding the drawer toggle as the shipped town writes it,
  // on objects made under the close-up manager; returns its open and closed forms.
  static std::pair<Object*, Object*> AddDrawerTable(Scene& sc) {
    Object& shelf = sc.Find("Upscreen")->CreateChild("Sc00_Shelf");
    Object* open = &shelf.CreateChild("Sc00_Drawer_Open");
    Object* closed = &shelf.CreateChild("Sc00_Drawer_Close");
    open->SetActive(false);
    auto& table = sc.Create("CommonGimmic").Add<GimmicTable>();
    table.common = true;
    table.toggles.push_back({0, "Sc00_Drawer_Open", open, closed, "drawer_01", true, true});
    return {open, closed};
  }
};

}  // namespace qm::test
