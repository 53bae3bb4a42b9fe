// A stage scene built in code for the location, close-up and inventory tests: a controller that
// records its LocationEvent calls, the toolbar, the top cover, the message label, eleven (or more)
// locations, close-ups under the close-up manager and a row of item boxes. Stepped at 60 Hz.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "core/game_manager.h"
#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"

namespace qm::test {

// The controller of the test scenes: no start sequence of its own, every LocationEvent noted.
class RecordingController : public GameManager {
 public:
  // An empty sequence means nothing scripted runs on its own, so a change seen in a test comes
  // from what the test did.
  Seq Start() override { return {}; }
  void LocationEvent(int screen_num) override { events.push_back(screen_num); }
  // One entry per call in call order, repeats included; the fixture doesn't empty it between steps
  // of a test.
  std::vector<int> events;
};

// The pointers are borrowed: objects belong to their parents in the scene, and the engine owns the
// scene once it is adopted. They are good only while that scene stays loaded, so a test that
// unloads or replaces it must stop using them.
struct TownFixture {
  static constexpr double kDt = 1.0 / 60;
  // Where the close-up manager sits: close-ups come into view at its x and y.
  static constexpr Vec3 kUpView{0, 40, 0};

  // Audio and prefs must stay declared above the engine. Members are built in declaration order
  // and destroyed in reverse, so both exist when the engine receives their addresses and outlive
  // it at the end.
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  Scene* scene = nullptr;
  RecordingController* gm = nullptr;
  UIManager* ui = nullptr;
  UI_Toolbar* tool = nullptr;
  UI_Text* text = nullptr;
  Label* message = nullptr;
  ScreenManager* screen = nullptr;
  UpscreenManager* up = nullptr;
  ItemManager* item = nullptr;
  // Index i here is the same place as index i in the screen manager's settings, since both are
  // filled in one loop.
  std::vector<Object*> locations;

  // `scene_name` gives the stage number ("Stage03" is stage 3, "Title" is no stage).
  explicit TownFixture(const std::string& scene_name = "Stage01", int location_count = 11,
                       int box_count = 4) {
    auto s = std::make_unique<Scene>(engine, scene_name);
    BuildUI(*s);
    BuildLocations(*s, location_count);
    BuildUpscreens(*s);
    BuildItems(*s, box_count);
    // The controller comes after the four build steps because it copies the pointers they set;
    // created earlier, it would be wired to nulls.
    Object& c = s->Create("GameManager");
    gm = &c.Add<RecordingController>();
    gm->ui = ui;
    gm->screen = screen;
    gm->up_screen = up;
    gm->item = item;
    // Ownership moves here and leaves `s` null, so building through `*s` must be done by now. The
    // scene itself doesn't move in memory, which keeps the collected pointers good.
    scene = &engine.AdoptScene(std::move(s));
    // The three init calls come last, when the boxes, settings, close-ups and blockers are in
    // place and the controller is wired to the managers.
    item->InitItem();
    screen->InitScreen();
    up->InitUpscreen();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  // Adding a half before the cast rounds to the nearest frame instead of cutting off: 0.26 s is
  // 15.6 frames, plus 0.5 is 16.1, so 16 steps run.
  void Seconds(double t) { Frames(static_cast<int>(t * 60 + 0.5)); }

  Object* Up(std::string_view name) const { return up->FindUpscreen(name); }
  // A close-up is in view when it sits at the manager's x and y.
  bool InView(std::string_view name) const {
    // An unknown name gives false, the same answer as a parked close-up, so a misspelt name in a
    // negative check passes unnoticed.
    const Object* o = Up(name);
    if (!o) return false;
    const Vec3 p = o->WorldPosition();
    // The comparison is exact and leaves z out: a close-up still on its way doesn't count, while
    // one at another depth does.
    return p.x == kUpView.x && p.y == kUpView.y;
  }
  std::vector<std::string> UpsInView() const {
    std::vector<std::string> v;
    // The names come out in the manager's own list order. Each is looked up again by name, so
    // objects sharing a name would all get the answer of the one that is found.
    for (const Object* o : up->objects)
      if (InView(o->name())) v.push_back(o->name());
    return v;
  }

  // Looks at the object's own flag alone, so an object under a hidden parent still counts as
  // shown; null counts as not shown.
  static bool Shown(const Object* o) { return o && o->active_self(); }

 private:
  static Object& Child(Object& parent, const std::string& name, Space space) {
    return parent.AddChild(std::make_unique<Object>(name, space));
  }

  void BuildUI(Scene& s) {
    Object& root = s.Create("UI", Space::UI);
    ui = &root.Add<UIManager>();
    Object& bar = Child(root, "Toolbar", Space::UI);
    tool = &bar.Add<UI_Toolbar>();
    tool->obj = &bar;
    // Each group's object is stored before its children are made, because the following lines use
    // it as their parent.
    tool->top.obj = &Child(bar, "Top", Space::UI);
    tool->top.location_label = &Child(*tool->top.obj, "LocationLabel", Space::UI).Add<Label>();
    tool->bottom.obj = &Child(bar, "Bottom", Space::UI);
    tool->bottom.text_frame = &Child(*tool->bottom.obj, "TextFrame", Space::UI);
    tool->bottom.chara_frame = &Child(*tool->bottom.obj, "CharaFrame", Space::UI);
    tool->move.obj = &Child(bar, "Move", Space::UI);
    tool->move.btn_left = &Child(*tool->move.obj, "BtnLeft", Space::UI);
    tool->move.btn_right = &Child(*tool->move.obj, "BtnRight", Space::UI);
    tool->move.btn_center = &Child(*tool->move.obj, "BtnCenter", Space::UI);
    tool->action.obj = &Child(bar, "Action", Space::UI);
    tool->action.btn_tap = &Child(*tool->action.obj, "BtnTap", Space::UI);
    tool->action.btn_back = &Child(*tool->action.obj, "BtnBack", Space::UI);
    tool->action.btn_close = &Child(*tool->action.obj, "BtnClose", Space::UI);
    ui->tool = tool;

    Object& cover = Child(root, "TopFade", Space::UI);
    cover.Add<Tween>(TweenKind::Alpha);
    // The tap area spans the full 1080 by 1920 screen, so the cover can catch a tap at any point
    // of it.
    cover.Add<TapArea2D>().size = {1080, 1920};
    ui->top_fade = &cover.Add<UI_Fade>();

    Object& window = Child(root, "Text", Space::UI);
    text = &window.Add<UI_Text>();
    message = &Child(window, "Message", Space::UI).Add<Label>();
    // The window and the fixture share one label, so tests can read in `message` what the window
    // writes there.
    text->text_labels = message;
    ui->text = text;
  }

  void BuildLocations(Scene& s, int count) {
    Object& root = s.Create("Screen");
    screen = &root.Add<ScreenManager>();
    screen->blocker = &s.Create("LocationBlocker", Space::UI);
    screen->blocker->SetActive(false);
    for (int i = 0; i < count; ++i) {
      Object& loc = Child(root, "Location" + std::to_string(i), Space::World);
      // Location 0 starts in the view position; the others are parked in a row to the right.
      loc.local_position = {static_cast<float>(i) * 20, 0, 0};
      locations.push_back(&loc);
      screen->settings.push_back({&loc, "Place " + std::to_string(i)});
    }
  }

  void BuildUpscreens(Scene& s) {
    Object& root = s.Create("Upscreen");
    // With the root at the view position, a close-up directly under it is in view when its local x
    // and y are 0.
    root.local_position = kUpView;
    up = &root.Add<UpscreenManager>();
    float x = 100;
    // `x` is captured by reference, so both loops continue one row: A is parked at local x 100,
    // Sc04_Box at 220, TextUp at 240 and item_coffee_01 at 300. No two share a spot, and none
    // starts in view.
    auto park = [&x](Object& o) {
      o.local_position = {x, -50, 5};
      x += 20;
    };
    for (const char* n : {"A", "Blocker", "B", "Up Camera", "Limiter", "C", "Sc04_Box"})
      park(Child(root, n, Space::World));
    // Common isn't parked itself; moving it would shift the close-ups below it as well.
    Object& common = Child(root, "Common", Space::World);
    for (const char* n : {"TextUp", "item_money_01", "item_bottle_01", "item_coffee_01"})
      park(Child(common, n, Space::World));
    up->blocker = root.ChildNamed("Blocker");
  }

  void BuildItems(Scene& s, int count) {
    Object& row = s.Create("ItemRow", Space::UI);
    item = &row.Add<ItemManager>();
    for (int i = 0; i < count; ++i) {
      Object& box = Child(row, "ItemBox" + std::to_string(i), Space::UI);
      box.Add<TapArea2D>();
      Child(box, "UseItem", Space::UI).Add<Sprite>();
      Child(box, "ItemSelect", Space::UI);
      Child(box, "SelectBlock", Space::UI);
      item->item_box.push_back(&box);
    }
    // These names repeat those of the item close-ups under Common; rename both together, or an
    // item and its close-up no longer match.
    item->item_setting.data = {{"item_money_01", "Some coins."},
                               {"item_bottle_01", "An empty bottle."},
                               {"item_coffee_01", "Hot coffee."}};
  }
};

}  // namespace qm::test
