/*
 * Makes three component types known to the registry, with the methods that event lists may call on
 * them. Each method is a small lambda that turns the argument text into a typed call, paired with
 * a check that returns an empty string for a usable argument and a complaint otherwise. The
 * lambdas report nothing themselves, so a new method needs a check that fits its conversion.
 */
#include "core/location_components.h"

#include <charconv>

#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/upscreen_manager.h"

namespace qm {

namespace {

std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}
std::string NameArg(const std::string& a) {
  return a.empty() ? "needs a close-up name" : "";
}
std::string BoolArg(const std::string& a) {
  return (a == "true" || a == "false") ? "" : "needs true or false";
}
// The number has to fill the whole text: 12 and -3 pass, while 3a, +3, a leading space and a value
// beyond int are refused.
std::string IntArg(const std::string& a) {
  int n = 0;
  auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
  return (ec == std::errc() && p == a.data() + a.size() && !a.empty()) ? ""
                                                                       : "needs a location number";
}
int ToInt(const std::string& a) {
  int n = 0;
  // Leaves n at 0 when no number starts the text, and reads 3a as 3; IntArg refuses both.
  std::from_chars(a.data(), a.data() + a.size(), n);
  return n;
}

}  // namespace

void RegisterLocationComponents(ComponentRegistry& r) {
  const std::string screen(ScreenManager::kTypeName);
  r.Register<ScreenManager>(screen);
  r.Method<ScreenManager>(
      screen, "ScreenMove", [](ScreenManager& s, const std::string& a) { s.ScreenMove(ToInt(a)); },
      IntArg);

  const std::string up(UpscreenManager::kTypeName);
  r.Register<UpscreenManager>(up);
  r.Method<UpscreenManager>(
      up, "Show", [](UpscreenManager& u, const std::string& a) { u.Show(a); }, NameArg);
  r.Method<UpscreenManager>(
      up, "Change", [](UpscreenManager& u, const std::string& a) { u.Change(a); }, NameArg);
  r.Method<UpscreenManager>(
      up, "Back", [](UpscreenManager& u, const std::string&) { u.Back(); }, NoArg);
  r.Method<UpscreenManager>(
      up, "Close", [](UpscreenManager& u, const std::string&) { u.Close(); }, NoArg);

  const std::string items(ItemManager::kTypeName);
  r.Register<ItemManager>(items);
  r.Method<ItemManager>(
      items, "ItemBtnActive",
      [](ItemManager& m, const std::string& a) { m.ItemBtnActive(a == "true"); }, BoolArg);
  r.Method<ItemManager>(
      items, "ItemStateReset", [](ItemManager& m, const std::string&) { m.ItemStateReset(); },
      NoArg);
  r.Method<ItemManager>(
      items, "ItemAllReset", [](ItemManager& m, const std::string&) { m.ItemAllReset(); }, NoArg);
}

}  // namespace qm
