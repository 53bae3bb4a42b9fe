/*
 * Connects the event calls written in scene data to the lock panels' C++ methods. One template per
 * panel family registers a type under its `kTypeName` and binds each method name to a small
 * lambda, mostly with a check of the argument text. Arguments arrive as strings, so number keys
 * are converted here before the panel sees them.
 */
#include "locks/lock_components.h"

#include <charconv>
#include <string>

#include "loader/component_registry.h"
#include "locks/letter_panel.h"
#include "locks/number_panel.h"
#include "locks/toggle_panel.h"

namespace qm {

namespace {

// Never fails: text without a leading number, or a number too large for int, gives 0, and "12x"
// gives 12. CheckKeyArg, registered beside it, is what refuses such text.
int KeyArg(const std::string& a) {
  int v = 0;
  std::from_chars(a.data(), a.data() + a.size(), v);
  return v;
}

// The whole text must be one int: "12" and "-1" pass, while "", "12x", "+5" and " 5" do not.
std::string CheckKeyArg(const std::string& a) {
  int v = 0;
  const char* end = a.data() + a.size();
  auto [p, ec] = std::from_chars(a.data(), end, v);
  return !a.empty() && ec == std::errc() && p == end ? "" : "expected a key number";
}

std::string CheckNoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}

template <class T>
void RegisterToggle(ComponentRegistry& r) {
  const std::string name(T::kTypeName);
  r.Register<T>(name);
  r.Method<T>(
      name, "ToggleInput", [](T& p, const std::string& a) { p.ToggleInput(KeyArg(a)); },
      CheckKeyArg);
  r.Method<T>(
      name, "ToggleCheck", [](T& p, const std::string&) { p.ToggleCheck(); }, CheckNoArg);
  r.Method<T>(
      name, "TenkeyReset", [](T& p, const std::string&) { p.TenkeyReset(); }, CheckNoArg);
}

template <class T>
void RegisterNumber(ComponentRegistry& r) {
  const std::string name(T::kTypeName);
  r.Register<T>(name);
  r.Method<T>(
      name, "TenkeyInput", [](T& p, const std::string& a) { p.TenkeyInput(KeyArg(a)); },
      CheckKeyArg);
  r.Method<T>(
      name, "TenkeyCheck", [](T& p, const std::string&) { p.TenkeyCheck(); }, CheckNoArg);
  r.Method<T>(
      name, "TenkeyReset", [](T& p, const std::string&) { p.TenkeyReset(); }, CheckNoArg);
}

template <class T>
void RegisterLetter(ComponentRegistry& r) {
  const std::string name(T::kTypeName);
  r.Register<T>(name);
  // Registered without an argument check because any string can be a key's text.
  r.Method<T>(name, "TextInput", [](T& p, const std::string& a) { p.TextInput(a); });
  r.Method<T>(
      name, "TextCheck", [](T& p, const std::string&) { p.TextCheck(); }, CheckNoArg);
  r.Method<T>(
      name, "InitInput", [](T& p, const std::string&) { p.InitInput(); }, CheckNoArg);
}

}  // namespace

// A panel type belongs under the template whose methods it has; the template calls them directly,
// so a wrong family does not compile.
void RegisterLockComponents(ComponentRegistry& r) {
  RegisterToggle<St01_Input>(r);
  RegisterToggle<St02_Input>(r);
  RegisterToggle<St05_Input>(r);
  RegisterToggle<St07_Input>(r);
  RegisterToggle<St08_Input_01>(r);
  RegisterNumber<St03_Input_01>(r);
  RegisterNumber<St04_Input>(r);
  RegisterNumber<St06_Input>(r);
  RegisterNumber<St08_Input_02>(r);
  RegisterLetter<SoftKeyboard>(r);
  RegisterLetter<SoftKeyboard2>(r);
}

}  // namespace qm
