// The save format: every key the game reads or writes directly in the preference store, with its
// store type and the default its readers pass. This is the only place key texts are spelled; it
// holds no state and does not cache (MyPrefs is the typed cache, Crypt the encrypted keys).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/prefs.h"

namespace qm::keys {

// A key's store type is T: int32_t, float, or std::string_view for text.
// Key: written and read by the game.
template <class T>
struct Key {
  std::string_view name;
  T def;
};
// ReadOnlyKey: never written by the game, so its readers always see `def` unless something outside
// the game put a value there. There is deliberately no Write for it.
template <class T>
struct ReadOnlyKey {
  std::string_view name;
  T def;
};
// FamilyKey: a key whose name is built from a stage number, a tab or a file name.
template <class T>
struct FamilyKey {
  std::string name;
  T def;
};

// --- Progress ------------------------------------------------------------------------------------
inline constexpr int kFirstStage = 1;
inline constexpr int kStageCount = 8;
// "ClearStage" + n: "Clear" once stage n is cleared. Readers test presence only.
FamilyKey<std::string_view> ClearStage(int stage);
inline constexpr std::string_view kClearValue = "Clear";
// Number of the stage just cleared. Written, never read.
inline constexpr Key<int32_t> kLastStage{"LastStage", 0};
// "Hint" + n + "_" + tab (tab 0, 1: hints; 2: the answer): "unlock" once unlocked, else "lock".
FamilyKey<std::string_view> Hint(int stage, int tab);
// "Hint" + n: set to "lock" at every stage start. Written, never read.
FamilyKey<std::string_view> HintStage(int stage);
inline constexpr std::string_view kHintLocked = "lock";
inline constexpr std::string_view kHintUnlocked = "unlock";
inline constexpr int kHintTabCount = 3;

// --- Stage controller, panels, select (read only) -----------------------------------------------
// 0 runs the clear panel's timed hide after a clear; any other value skips it.
inline constexpr ReadOnlyKey<int32_t> kClearMode{"clear_mode", 0};
// Bounds, in seconds, of the random length of the clear panel's hide.
inline constexpr ReadOnlyKey<float> kFadeMin{"fade_min", 1.4f};
inline constexpr ReadOnlyKey<float> kFadeMax{"fade_max", 2.0f};
// A percentage; read by the stage select and not used further.
inline constexpr ReadOnlyKey<int32_t> kStselectShowrate{"stselect_showrate", 100};

// --- Stage scripts, title, ending
// -------------------------------------------------------------------
inline constexpr std::string_view kTrue = "true";
inline constexpr std::string_view kFalse = "false";
inline constexpr Key<std::string_view> kGetMoney{"get_money", kFalse};
inline constexpr Key<std::string_view> kCheckEnding{"CheckEnding", kFalse};
inline constexpr Key<std::string_view> kEndingFlg{"ending_flg", kFalse};
inline constexpr std::string_view kTerminalSmartphone = "smartphone";
inline constexpr std::string_view kTerminalTablet = "and_tablet";
inline constexpr Key<std::string_view> kUseTerminal{"use_terminal", kTerminalSmartphone};
inline constexpr std::string_view kTitleEventsTitle = "title";
inline constexpr std::string_view kTitleEventsServerCheck = "servercheck";
inline constexpr Key<std::string_view> kTitleEvents{"title_events", "none"};
// "on" once the server check ran. Written, never read.
inline constexpr Key<std::string_view> kServercheck{"servercheck", ""};
inline constexpr std::string_view kServercheckOn = "on";

// --- The bonus scene -----------------------------------------------------------------------------
// The fewest moves the sliding puzzle was solved in; 0 before the first solve.
inline constexpr Key<int32_t> kMiniBest{"mini_best", 0};
// Fixes the puzzle's start shuffle when present (walkthroughs); never written by the game.
inline constexpr ReadOnlyKey<int32_t> kMiniSeed{"mini_seed", 0};

// --- Boot request and ad start-up ----------------------------------------------------------------
inline constexpr int32_t kInstallFirst = 1;  // before the first successful boot request
inline constexpr int32_t kInstallDone = 9;   // after it
inline constexpr Key<int32_t> kInstall{"INSTALL", kInstallFirst};
// Written from the boot answer and the ad start-up, never read.
inline constexpr Key<float> kPauseLimitSecound{"PAUSE_LIMIT_SECOUND", 0.0f};
inline constexpr Key<float> kMenuLimitSecound{"MENU_LIMIT_SECOUND", 0.0f};
inline constexpr Key<int32_t> kMenuLimitCount{"MENU_LIMIT_COUNT", 0};
inline constexpr Key<int32_t> kAdsKidou{"ADS_KIDOU", 0};
// 9 once the tracking-consent check ran. Written, never read.
inline constexpr Key<int32_t> kOptin{"OPTIN", 0};
inline constexpr int32_t kOptinDone = 9;

// --- Transmissions and install -------------------------------------------------------------------
// The identifier sent with every request.
inline constexpr ReadOnlyKey<std::string_view> kHash{"hash", "000000000000"};
// The install cookie, stored already encrypted by Crypt::Encrypt.
inline constexpr Key<std::string_view> kCookie{"クッキー", ""};
inline constexpr Key<std::string_view> kGetSettingXmlTime{"getSettingXmlTime",
                                                          "01/01/2000 00:00:00"};

// --- Device information --------------------------------------------------------------------------
// Dots per inch; readers use it only if the key exists (see ReadIfPresent).
inline constexpr ReadOnlyKey<int32_t> kDpi{"Dpi", 0};
inline constexpr Key<float> kDpiRatio{"DpiRatio", 0.5f};
inline constexpr Key<float> kWebDpiRatio{"WebDpiRatio", 0.5f};
inline constexpr Key<std::string_view> kIsTablet{"istablet", kFalse};

// --- Ads, questionnaire, review ------------------------------------------------------------------
inline constexpr Key<int32_t> kAdcodeVersion{"adcode_version", 0};
// Cache file name without its extension + "_json": the last-write time of that cache file.
// "adlist.json" and "dir/adlist.json" both give "adlist_json".
FamilyKey<std::string_view> CacheStamp(std::string_view cache_file_name);
// Banner anchor offset in pixels.
inline constexpr ReadOnlyKey<int32_t> kToolPos{"ToolPos", 0};
// 1 once the questionnaire was answered or declined.
inline constexpr Key<int32_t> kQuestionnaire{"アンケート", 0};
// 1 once the review was offered. Its readers pass no default, so the store's 0 applies.
inline constexpr Key<int32_t> kReviewFin{"ReviewFin", 0};
// Read by the ad close handlers; the value has no effect.
inline constexpr ReadOnlyKey<std::string_view> kMuteSetting{"MUTESETTING", "OFF"};

// --- MyPrefs
// --------------------------------------------------------------------------------------- The index
// of the MyPrefs cache: key + type suffix items joined with ",". Only MyPrefs writes it.
inline constexpr Key<std::string_view> kKeysInfo{"KeysInfo", ""};

// --- Typed access
// ----------------------------------------------------------------------------------
namespace detail {
inline int32_t Get(const PreferenceStore& s, std::string_view n, int32_t d) {
  return s.GetInt(n, d);
}
inline float Get(const PreferenceStore& s, std::string_view n, float d) {
  return s.GetFloat(n, d);
}
inline std::string Get(const PreferenceStore& s, std::string_view n, std::string_view d) {
  return s.GetString(n, d);
}
inline void Put(PreferenceStore& s, std::string_view n, int32_t v) {
  s.SetInt(n, v);
}
inline void Put(PreferenceStore& s, std::string_view n, float v) {
  s.SetFloat(n, v);
}
inline void Put(PreferenceStore& s, std::string_view n, std::string_view v) {
  s.SetString(n, v);
}
}  // namespace detail

// The stored value, or the key's default when it is missing. Text keys give std::string.
template <class T>
auto Read(const PreferenceStore& s, const Key<T>& k) {
  return detail::Get(s, k.name, k.def);
}
template <class T>
auto Read(const PreferenceStore& s, const ReadOnlyKey<T>& k) {
  return detail::Get(s, k.name, k.def);
}
template <class T>
auto Read(const PreferenceStore& s, const FamilyKey<T>& k) {
  return detail::Get(s, k.name, k.def);
}
// The stored value, or nullopt when the key is missing (for readers that pass no default).
template <class T>
auto ReadIfPresent(const PreferenceStore& s, const ReadOnlyKey<T>& k)
    -> std::optional<decltype(detail::Get(s, k.name, k.def))> {
  if (!s.HasKey(k.name)) return std::nullopt;
  return detail::Get(s, k.name, k.def);
}

template <class T>
void Write(PreferenceStore& s, const Key<T>& k, std::type_identity_t<T> v) {
  detail::Put(s, k.name, v);
}
template <class T>
void Write(PreferenceStore& s, const FamilyKey<T>& k, std::type_identity_t<T> v) {
  detail::Put(s, k.name, v);
}

template <class K>
bool Has(const PreferenceStore& s, const K& k) {
  return s.HasKey(k.name);
}

// --- The table, for diagnostics and checks
// ---------------------------------------------------------
enum class StoreType { Int, Float, Text };
struct KeyInfo {
  std::string_view name;
  StoreType type;
  bool read_only;
};
// Every key of fixed name, in the order of the save table. Families are not listed.
std::span<const KeyInfo> FixedKeys();
// The store type of a key of the save: a fixed key's own, text for a family key ("ClearStage" n,
// "Hint" n, "Hint" n "_" tab, a cache stamp ending in "_json"); nullopt for any other name.
std::optional<StoreType> TypeOfKey(std::string_view name);

}  // namespace qm::keys
