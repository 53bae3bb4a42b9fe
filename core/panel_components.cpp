/*
 * Ties the methods of the buttons, panels, covers and hint window to names that event lists can
 * call with one text argument. For numbers the helpers come in pairs, a check that returns a
 * complaint or an empty string and a converter that returns the value; both use the same parser,
 * so they agree on what a number is. Methods without parameters share one adapter, and timed
 * effects are handed as sequences to the object that owns the component.
 */
#include "core/panel_components.h"

#include <charconv>
#include <string>

#include "core/btn_manager.h"
#include "core/ui_color.h"
#include "core/ui_fade.h"
#include "core/ui_hint.h"
#include "core/ui_manager.h"
#include "core/ui_panels.h"
#include "core/ui_toolbar.h"

namespace qm {

namespace {
std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}

// True only when the entire text is a number that fits an int; empty text fails. The value can be
// written even on failure: 12x stores 12 and returns false.
bool ParseInt(const std::string& a, int* out) {
  const char* end = a.data() + a.size();
  auto [p, ec] = std::from_chars(a.data(), end, *out);
  return ec == std::errc() && p == end;
}
bool ParseFloat(const std::string& a, float* out) {
  // std::stof throws when no number starts the text or the value is out of a float's range; both
  // end as false.
  try {
    size_t used = 0;
    *out = std::stof(a, &used);
    // Refuses trailing characters: for 1.5s, `used` is 3 and the size is 4.
    return used == a.size();
  } catch (...) {
    return false;
  }
}
std::string IntArg(const std::string& a) {
  int v;
  return ParseInt(a, &v) ? "" : "needs a whole number";
}
std::string FloatArg(const std::string& a) {
  float v;
  return ParseFloat(a, &v) ? "" : "needs a number of seconds";
}
std::string BoolArg(const std::string& a) {
  return a == "true" || a == "false" ? "" : "needs true or false";
}
// Drops the parser's verdict, so text that IntArg refuses gives 0, or the leading digits when only
// the tail is bad.
int Int(const std::string& a) {
  int v = 0;
  ParseInt(a, &v);
  return v;
}
// Like Int: 0 when std::stof throws, otherwise the leading number.
float Float(const std::string& a) {
  float v = 0;
  ParseFloat(a, &v);
  return v;
}

// Wraps a member function without parameters as an event-list method. The lambda copies the
// pointer, so it can outlive this call, and ignores the text, which NoArg requires to be empty.
template <class T>
void NoArgMethod(ComponentRegistry& r, std::string_view type, const char* name, void (T::*fn)()) {
  r.Method<T>(
      type, name, [fn](T& self, const std::string&) { (self.*fn)(); }, NoArg);
}
}  // namespace

void RegisterPanelComponents(ComponentRegistry& r) {
  // --- button handler ---
  const std::string_view btn = BtnManager::kTypeName;
  r.Register<BtnManager>(std::string(btn));
  // A further button method without parameters needs just a pair here: the name used in event
  // lists and the member function.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (BtnManager::*)()>>{
           {"BtnMoveLeft", &BtnManager::BtnMoveLeft},
           {"BtnMoveRight", &BtnManager::BtnMoveRight},
           {"BtnMoveCenter", &BtnManager::BtnMoveCenter},
           {"BtnTap", &BtnManager::BtnTap},
           {"BtnBack", &BtnManager::BtnBack},
           {"BtnClose", &BtnManager::BtnClose},
           {"BtnMenuShow", &BtnManager::BtnMenuShow},
           {"BtnMenuClose", &BtnManager::BtnMenuClose},
           {"BtnHintMenuShow", &BtnManager::BtnHintMenuShow},
           {"BtnHintMenuClose", &BtnManager::BtnHintMenuClose},
           {"BtnHint", &BtnManager::BtnHint},
           {"BtnHint2", &BtnManager::BtnHint2},
           {"BtnAnswer", &BtnManager::BtnAnswer},
           {"BtnHintYes", &BtnManager::BtnHintYes},
           {"BtnHintNo", &BtnManager::BtnHintNo},
           {"BtnClear", &BtnManager::BtnClear},
           {"BtnTitle", &BtnManager::BtnTitle},
           {"BtnStart", &BtnManager::BtnStart},
           {"BtnStageSelect", &BtnManager::BtnStageSelect},
           {"BtnSelect", &BtnManager::BtnSelect},
           {"BtnNext", &BtnManager::BtnNext},
           {"BtnRetry", &BtnManager::BtnRetry},
           {"BtnOmake", &BtnManager::BtnOmake},
           {"BtnStamp", &BtnManager::BtnStamp},
       })
    NoArgMethod<BtnManager>(r, btn, name, fn);
  // The box's own object name is the argument: `- BtnManager.BtnItemSelect: ItemBox03`.
  r.Method<BtnManager>(
      btn, "BtnItemSelect",
      [](BtnManager& b, const std::string& box) { b.BtnItemSelect(std::string_view(box)); },
      [](const std::string& a) -> std::string {
        return a.empty() ? "needs the item box's object name" : "";
      });

  // --- panel holder and toolbar ---
  r.Register<UIManager>(std::string(UIManager::kTypeName));
  const std::string_view tool = UI_Toolbar::kTypeName;
  r.Register<UI_Toolbar>(std::string(tool));
  // No check is given for these two, and the text goes to the toolbar as written.
  r.Method<UI_Toolbar>(tool, "ChangeBtnMode",
                       [](UI_Toolbar& t, const std::string& a) { t.ChangeBtnMode(a); });
  r.Method<UI_Toolbar>(tool, "ChangeBtnAction",
                       [](UI_Toolbar& t, const std::string& a) { t.ChangeBtnAction(a); });
  r.Method<UI_Toolbar>(
      tool, "ChangeLocationText",
      [](UI_Toolbar& t, const std::string& a) { t.ChangeLocationText(Int(a)); }, IntArg);
  NoArgMethod<UI_Toolbar>(r, tool, "RePosition", &UI_Toolbar::RePosition);

  // --- panels ---
  const std::string_view menu = UI_Menu::kTypeName;
  r.Register<UI_Menu>(std::string(menu));
  r.Method<UI_Menu>(
      menu, "MenuChange", [](UI_Menu& m, const std::string& a) { m.MenuChange(a == "true"); },
      BoolArg);
  r.Register<UI_Joint>(std::string(UI_Joint::kTypeName));
  r.Register<UI_Clear>(std::string(UI_Clear::kTypeName));

  // --- covers: FadeIn from transparent, FadeOut from opaque, over the given seconds ---
  const std::string_view fade = UI_Fade::kTypeName;
  r.Register<UI_Fade>(std::string(fade));
  r.Method<UI_Fade>(
      fade, "FadeIn",
      [](UI_Fade& f, const std::string& a) {
        // FadeIn returns a sequence, which the cover's own object runs under this name; an
        // argument of 0.5 asks for half a second.
        f.owner().StartSequence(f.FadeIn(Float(a), 0), "UI_Fade.FadeIn");
      },
      FloatArg);
  r.Method<UI_Fade>(
      fade, "FadeOut",
      [](UI_Fade& f, const std::string& a) {
        f.owner().StartSequence(f.FadeOut(Float(a), 1), "UI_Fade.FadeOut");
      },
      FloatArg);
  r.Method<UI_Fade>(
      fade, "Init", [](UI_Fade& f, const std::string& a) { f.Init(Float(a)); }, FloatArg);

  // --- colour flash ---
  const std::string_view color = UI_Color::kTypeName;
  r.Register<UI_Color>(std::string(color));
  NoArgMethod<UI_Color>(r, color, "Init", &UI_Color::Init);
  r.Method<UI_Color>(
      color, "ColorChange",
      [](UI_Color& c, const std::string& a) {
        // Started on the owner as the fades are, whereas Init above is a plain call.
        c.owner().StartSequence(c.ColorChange(Float(a)), "UI_Color.ColorChange");
      },
      FloatArg);
  r.Method<UI_Color>(
      color, "ColorReturn",
      [](UI_Color& c, const std::string& a) {
        c.owner().StartSequence(c.ColorReturn(Float(a)), "UI_Color.ColorReturn");
      },
      FloatArg);

  // --- hint window ---
  const std::string_view hint = UI_Hint::kTypeName;
  r.Register<UI_Hint>(std::string(hint));
  // The check accepts whole numbers of either sign and knows nothing of how many tabs there are.
  r.Method<UI_Hint>(
      hint, "TabChange", [](UI_Hint& h, const std::string& a) { h.TabChange(Int(a)); }, IntArg);
  NoArgMethod<UI_Hint>(r, hint, "HintAds", &UI_Hint::HintAds);
  NoArgMethod<UI_Hint>(r, hint, "HintAdsCansel", &UI_Hint::HintAdsCansel);
}

}  // namespace qm
