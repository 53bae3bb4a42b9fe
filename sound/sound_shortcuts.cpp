/*
 * Connects named button operations to the sound manager in two ways: free functions for code that
 * holds an Engine, and methods registered by name for scene data. Both read the same
 * kSoundShortcuts table, so a change to an effect there reaches both. The free functions look up
 * the manager at each call, while the registered handlers are given the instance to act on.
 */
#include "sound/sound_shortcuts.h"

#include <string>

#include "loader/binder.h"
#include "loader/component_registry.h"
#include "sound/sound_manager.h"

namespace qm {
namespace {

void Shortcut(Engine& engine, std::string_view operation) {
  // The operation text must match a table row exactly; with no match, nothing plays and nothing is
  // reported.
  for (const SoundShortcut& s : kSoundShortcuts)
    if (s.operation == operation) SoundManager::Instance(engine).playSE(std::string(s.effect), 0);
}

// The binders are empty, so these two components take no field values through them.
void BindNothing(SoundManager&, Binder&) {}
void BindPreset(VolumePreset&, Binder&) {}

}  // namespace

void PlaySE_mokuzai_btn(Engine& e) {
  Shortcut(e, "PlaySE_mokuzai_btn");
}
void PlaySE_mokuzai_open(Engine& e) {
  Shortcut(e, "PlaySE_mokuzai_open");
}
void PlaySE_panel_btn(Engine& e) {
  Shortcut(e, "PlaySE_panel_btn");
}
void PlaySE_tetu_btn(Engine& e) {
  Shortcut(e, "PlaySE_tetu_btn");
}
void PlaySE_UI_btn(Engine& e) {
  Shortcut(e, "PlaySE_UI_btn");
}
void PlaySE_UI_keybord(Engine& e) {
  Shortcut(e, "PlaySE_UI_keybord");
}
void PlaySE_UI_faild(Engine& e) {
  Shortcut(e, "PlaySE_UI_faild");
}

void RegisterSoundComponents(ComponentRegistry& r) {
  r.Register<SoundManager>("SoundManager", &BindNothing);
  r.Register<VolumePreset>("VolumePreset", &BindPreset);
  for (const SoundShortcut& s : kSoundShortcuts) {
    // Each handler captures its own copy of the effect name, because it is called after this
    // loop's local string has gone.
    const std::string effect(s.effect);
    r.Method<SoundManager>("SoundManager", std::string(s.operation),
                           [effect](SoundManager& m, const std::string&) { m.playSE(effect, 0); });
  }
  // The string argument is the sound's name for playSE, playBGM and stopSE; the other handlers
  // ignore it.
  r.Method<SoundManager>("SoundManager", "playSE",
                         [](SoundManager& m, const std::string& name) { m.playSE(name, 0); });
  r.Method<SoundManager>("SoundManager", "playBGM",
                         [](SoundManager& m, const std::string& name) { m.playBGM(name); });
  r.Method<SoundManager>("SoundManager", "stopBGM",
                         [](SoundManager& m, const std::string&) { m.stopBGM(); });
  r.Method<SoundManager>("SoundManager", "stopSE",
                         [](SoundManager& m, const std::string& name) { m.stopSE(name); });
  r.Method<SoundManager>("SoundManager", "MuteOn",
                         [](SoundManager& m, const std::string&) { m.MuteOn(); });
  r.Method<SoundManager>("SoundManager", "MuteOff",
                         [](SoundManager& m, const std::string&) { m.MuteOff(); });
}

}  // namespace qm
