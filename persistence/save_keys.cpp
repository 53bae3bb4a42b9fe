/*
 * Builds the names of keys that vary by stage, tab or file, and tells which store type a key name
 * has. The fixed keys are gathered at compile time into one table whose types are deduced from the
 * defaults. FixedKeys exposes that table, and TypeOfKey searches it before trying the family name
 * patterns. Nothing here touches the preference store.
 */
#include "persistence/save_keys.h"

#include <fmt/format.h>

#include <array>
#include <filesystem>

namespace qm::keys {
namespace {

// Overload resolution picks the store type from the static type of a key's default; the value is
// ignored. 0 gives Int and 1.4f gives Float.
constexpr StoreType TypeOf(int32_t) {
  return StoreType::Int;
}
constexpr StoreType TypeOf(float) {
  return StoreType::Float;
}
constexpr StoreType TypeOf(std::string_view) {
  return StoreType::Text;
}

template <class T>
constexpr KeyInfo Info(const Key<T>& k) {
  return {k.name, TypeOf(k.def), false};
}
template <class T>
constexpr KeyInfo Info(const ReadOnlyKey<T>& k) {
  return {k.name, TypeOf(k.def), true};
}

// A fixed key left out of this list is unknown to TypeOfKey, unless its name happens to fit a
// family pattern.
constexpr std::array kFixed{
    Info(kLastStage),
    Info(kClearMode),
    Info(kFadeMin),
    Info(kFadeMax),
    Info(kStselectShowrate),
    Info(kGetMoney),
    Info(kCheckEnding),
    Info(kEndingFlg),
    Info(kUseTerminal),
    Info(kTitleEvents),
    Info(kServercheck),
    Info(kMiniBest),
    Info(kMiniSeed),
    Info(kInstall),
    Info(kPauseLimitSecound),
    Info(kMenuLimitSecound),
    Info(kMenuLimitCount),
    Info(kAdsKidou),
    Info(kOptin),
    Info(kHash),
    Info(kCookie),
    Info(kGetSettingXmlTime),
    Info(kDpi),
    Info(kDpiRatio),
    Info(kWebDpiRatio),
    Info(kIsTablet),
    Info(kAdcodeVersion),
    Info(kToolPos),
    Info(kQuestionnaire),
    Info(kReviewFin),
    Info(kMuteSetting),
    Info(kKeysInfo),
};

}  // namespace

FamilyKey<std::string_view> ClearStage(int stage) {
  return {fmt::format("ClearStage{}", stage), ""};
}

FamilyKey<std::string_view> Hint(int stage, int tab) {
  return {fmt::format("Hint{}_{}", stage, tab), kHintLocked};
}

FamilyKey<std::string_view> HintStage(int stage) {
  return {fmt::format("Hint{}", stage), kHintLocked};
}

FamilyKey<std::string_view> CacheStamp(std::string_view cache_file_name) {
  const std::filesystem::path p{std::string(cache_file_name)};
  // stem() drops the folder and the last extension only, so "a.b.json" gives "a.b_json".
  return {p.stem().string() + "_json", ""};
}

std::span<const KeyInfo> FixedKeys() {
  return kFixed;
}

namespace {
// `s` is one or more decimal digits.
bool Digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}
}  // namespace

std::optional<StoreType> TypeOfKey(std::string_view name) {
  // Fixed names come first, so a fixed key keeps its own type even if its name also fits a pattern
  // below.
  for (const KeyInfo& k : kFixed)
    if (k.name == name) return k.type;
  // 10 is the length of "ClearStage". The number is not checked against kStageCount:
  // "ClearStage99" is text, while a bare "ClearStage" fails Digits.
  if (name.starts_with("ClearStage") && Digits(name.substr(10))) return StoreType::Text;
  if (name.starts_with("Hint")) {
    const std::string_view rest = name.substr(4);
    const auto sep = rest.find('_');
    // "Hint3" has no separator and is tested whole; "Hint3_2" is tested as "3" and "2".
    // "Hint3_1_2" fails because its second part is "1_2".
    if (sep == std::string_view::npos ? Digits(rest)
                                      : Digits(rest.substr(0, sep)) && Digits(rest.substr(sep + 1)))
      return StoreType::Text;
  }
  // The length test demands at least one character before the suffix, so "_json" alone is refused.
  if (name.size() > 5 && name.ends_with("_json")) return StoreType::Text;
  return std::nullopt;
}

}  // namespace qm::keys
