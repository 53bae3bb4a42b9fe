// The app-wide sound shortcuts (MainController's static PlaySE_* operations): each
// requests one effect from the sound manager with a loop count of 0. Also the registration of
// the sound components for scene files. Owns nothing.
#pragma once

#include <array>
#include <string_view>

namespace qm {

class ComponentRegistry;
class Engine;

struct SoundShortcut {
  std::string_view operation;  // "PlaySE_UI_btn"
  std::string_view effect;     // "serif_tap"
};

inline constexpr std::array<SoundShortcut, 7> kSoundShortcuts{{
    {"PlaySE_mokuzai_btn", "hako_open2"},
    {"PlaySE_mokuzai_open", "hako_open"},
    {"PlaySE_panel_btn", "pura_btn"},
    {"PlaySE_tetu_btn", "pura_btn"},
    {"PlaySE_UI_btn", "serif_tap"},
    {"PlaySE_UI_keybord", "keyboard1"},
    {"PlaySE_UI_faild", "stage10_err"},
}};

// SoundManager::Instance(engine).playSE(effect, 0) for each shortcut.
void PlaySE_mokuzai_btn(Engine& engine);
void PlaySE_mokuzai_open(Engine& engine);
void PlaySE_panel_btn(Engine& engine);
void PlaySE_tetu_btn(Engine& engine);
void PlaySE_UI_btn(Engine& engine);
void PlaySE_UI_keybord(Engine& engine);
void PlaySE_UI_faild(Engine& engine);

// Registers "SoundManager" (with the shortcuts and playSE/playBGM/stopBGM/stopSE/MuteOn/MuteOff as
// event-list methods) and "VolumePreset".
void RegisterSoundComponents(ComponentRegistry& registry);

}  // namespace qm
