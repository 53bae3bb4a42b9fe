// The shipped app settings: "Data/VornDataAsset" (a YAML file in the content folder), a list of
// keys with text values, each marked with its platform, settings group and refresh permission; and
// VornData, which reads them as bool, int, float or text. Refreshes live in memory only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Some Android toolchains define ANDROID as a macro; the member names below are the asset's own.
#pragma push_macro("ANDROID")
#undef ANDROID

namespace qm {

enum class DEVICE_TYPE : int32_t { ALL = 0, ANDROID = 1, IOS = 2 };
enum class DATA_TYPE : int32_t { APPLI = 0, GAME = 1 };
enum class LOAD_TYPE : int32_t { ON = 0, OFF = 1 };

// The platform this build answers to. The desktop and headless builds behave as the Android build.
inline constexpr DEVICE_TYPE kThisDevice = DEVICE_TYPE::ANDROID;

// One setting. The value is always held as text.
class Data {
 public:
  Data() = default;
  Data(std::string key, std::string value, DEVICE_TYPE devicetype, LOAD_TYPE loadtype,
       bool isdelete, DATA_TYPE datatype)
      : key_(std::move(key)),
        value_(std::move(value)),
        devicetype_(devicetype),
        loadtype_(loadtype),
        isdelete_(isdelete),
        datatype_(datatype) {}

  // The key "None" marks an entry the settings refresh skips.
  const std::string& Key() const { return key_; }
  const std::string& Value() const { return value_; }
  DEVICE_TYPE DeviceType() const { return devicetype_; }
  LOAD_TYPE LoadType() const { return loadtype_; }
  DATA_TYPE DataType() const { return datatype_; }
  bool IsDelete() const { return isdelete_; }  // authored, not consulted at run time
  void SetValue(std::string newvalue) { value_ = std::move(newvalue); }

 private:
  std::string key_;
  std::string value_;
  DEVICE_TYPE devicetype_ = DEVICE_TYPE::ALL;
  LOAD_TYPE loadtype_ = LOAD_TYPE::ON;
  bool isdelete_ = false;
  DATA_TYPE datatype_ = DATA_TYPE::APPLI;
};

class VornDataAsset {
 public:
  static constexpr std::string_view kNoneKey = "None";

  // Reads the YAML text of an asset. Every problem is added to `problems` as "source:line: ..."
  // and costs only the entry it is in; text that is not YAML at all gives an empty asset.
  static VornDataAsset Parse(std::string_view yaml, const std::string& source,
                             std::vector<std::string>& problems);

  void Add(Data entry) { datas_.push_back(std::make_shared<Data>(std::move(entry))); }

  // A copy of the list; the entries are shared, so SetValue on them changes this asset.
  std::vector<std::shared_ptr<Data>> GetDatas() const { return datas_; }
  int Count() const { return static_cast<int>(datas_.size()); }
  // Whether any entry, of any device type, has this key.
  bool HasKey(std::string_view key) const;
  // The first entry with this key for this platform or ALL, or null. Valid while the asset lives.
  Data* GetData(std::string_view key) const;

  // T is bool, int32_t, float or std::string; T's zero value when no entry serves this platform.
  template <class T>
  T Convert(std::string_view key) const;
  static bool ConvertBool(std::string_view value);    // true exactly for "true" in any case
  static int32_t ConvertInt(std::string_view value);  // whole text as decimal, else 0
  static float ConvertFloat(std::string_view value);  // whole text as a decimal number, else 0
  static std::string ConvertString(std::string_view value) { return std::string(value); }

  // The settings refresh: for each entry that is not loadtype OFF, not "None" and not IOS, asks
  // `read` for "settings/" + key (APPLI) or "settings/game/" + key (GAME); a non-empty answer
  // replaces the value. Returns how many values were replaced.
  int Refresh(const std::function<std::optional<std::string>(const std::string& path)>& read);

  bool isconect = false;  // authored, not consulted at run time

 private:
  std::vector<std::shared_ptr<Data>> datas_;
};

// Loads the asset once per configuration and keeps it.
class VornDataUtility {
 public:
  static constexpr std::string_view kResourceName = "Data/VornDataAsset";
  static constexpr std::string_view kExtension = ".yaml";

  // Where the asset is read from; forgets any loaded asset (and VornData's reference).
  static void Configure(std::filesystem::path content_dir);
  // Uses `asset` as the loaded asset from now on (a settings file already read elsewhere).
  static void Adopt(VornDataAsset asset);
  // The asset, loaded on the first call. A missing or malformed file is logged as an error with
  // its file and line and gives the entries that could be read (none at worst): callers then see
  // their defaults. Valid until the next Configure or Adopt.
  static VornDataAsset& LoadAsset();
  static VornDataAsset& GetAssetData() { return LoadAsset(); }
  // The problems found by the last load.
  static const std::vector<std::string>& Problems();
};

class VornData {
 public:
  // Same as VornDataUtility::Configure.
  static void Configure(std::filesystem::path content_dir);

  static bool HasKey(std::string_view key);
  template <class T>
  static T Get(std::string_view key) {
    return Asset().Convert<T>(key);
  }
  // `defaultvalue` when no entry serves this platform (including a key with IOS entries only).
  template <class T>
  static T Get(std::string_view key, const T& defaultvalue) {
    return Asset().GetData(key) ? Asset().Convert<T>(key) : defaultvalue;
  }

  static bool GetBool(std::string_view key) { return Get<bool>(key); }
  static int32_t GetInt(std::string_view key) { return Get<int32_t>(key); }
  static float GetFloat(std::string_view key) { return Get<float>(key); }
  static std::string GetString(std::string_view key) { return Get<std::string>(key); }
  static bool GetBool(std::string_view key, bool d) { return Get<bool>(key, d); }
  static int32_t GetInt(std::string_view key, int32_t d) { return Get<int32_t>(key, d); }
  static float GetFloat(std::string_view key, float d) { return Get<float>(key, d); }
  static std::string GetString(std::string_view key, std::string_view d) {
    return Get<std::string>(key, std::string(d));
  }

 private:
  friend class VornDataUtility;
  static VornDataAsset*& data();
  static VornDataAsset& Asset();
};

template <class T>
T VornDataAsset::Convert(std::string_view key) const {
  const Data* d = GetData(key);
  if (!d) return T{};
  if constexpr (std::is_same_v<T, bool>)
    return ConvertBool(d->Value());
  else if constexpr (std::is_same_v<T, int32_t>)
    return ConvertInt(d->Value());
  else if constexpr (std::is_same_v<T, float>)
    return ConvertFloat(d->Value());
  else if constexpr (std::is_same_v<T, std::string>)
    return ConvertString(d->Value());
  else
    return T{};
}

}  // namespace qm

#pragma pop_macro("ANDROID")
