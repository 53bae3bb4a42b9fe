/*
 * Parses a YAML settings asset into text entries and looks them up by key and platform, converting
 * the text at each read. Parsing collects problems instead of throwing, so a bad entry is dropped
 * and the others stay. VornDataUtility owns the one loaded asset, while VornData keeps a plain
 * pointer to it, filled at the first lookup. Configure and Adopt replace the asset and must clear
 * that pointer with it.
 */
#include "persistence/vorn_data.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "engine/debug.h"
#include "persistence/yaml_limits.h"
#include "platform/files.h"

#pragma push_macro("ANDROID")
#undef ANDROID

namespace qm {
namespace {

// Pairs a spelling used in the asset with its member. The match is case-sensitive, so "android" is
// refused.
template <class E>
struct EnumName {
  std::string_view name;
  E value;
};
constexpr EnumName<DEVICE_TYPE> kDeviceTypes[] = {
    {"ALL", DEVICE_TYPE::ALL}, {"ANDROID", DEVICE_TYPE::ANDROID}, {"IOS", DEVICE_TYPE::IOS}};
constexpr EnumName<DATA_TYPE> kDataTypes[] = {{"APPLI", DATA_TYPE::APPLI},
                                              {"GAME", DATA_TYPE::GAME}};
constexpr EnumName<LOAD_TYPE> kLoadTypes[] = {{"ON", LOAD_TYPE::ON}, {"OFF", LOAD_TYPE::OFF}};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // The result is a view into the caller's text and lives only as long as that does.
  return s;
}

// Whole-text parse after trimming blanks; a leading "+" is accepted like a "-".
template <class N>
std::optional<N> ParseNumber(std::string_view text) {
  text = Trim(text);
  // from_chars takes a leading "-" but no "+", so the plus is removed by hand. The second sign
  // test stops "+-5" from passing as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  N n{};
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, n);
  // Stopping before the end means trailing text, so "12px" fails, as does "3.5" read as an
  // integer. A number out of range sets ec.
  if (ec != std::errc() || p != end) return std::nullopt;
  return n;
}

// Holds references only, so the source name and the problem list must outlive it. Its methods
// report into that list, and the caller goes on with the next entry.
struct Reader {
  const std::string& source;
  std::vector<std::string>& problems;

  std::string Where(const YAML::Mark& m) const {
    return m.is_null() ? source : fmt::format("{}:{}", source, m.line + 1);
  }
  void Problem(const YAML::Mark& m, const std::string& what) {
    problems.push_back(fmt::format("{}: {}", Where(m), what));
  }

  // A scalar field's text; nullopt (with a problem) when required and missing or not a scalar.
  std::optional<std::string> Scalar(const YAML::Node& entry, const char* field, bool required) {
    const YAML::Node n = entry[field];
    // A missing node has no mark of its own, so the entry's position is reported instead.
    if (!n) {
      if (required) Problem(entry.Mark(), fmt::format("entry has no \"{}\"", field));
      return std::nullopt;
    }
    if (!n.IsScalar()) {
      Problem(n.Mark(), fmt::format("\"{}\" must be a single value", field));
      return std::nullopt;
    }
    return n.Scalar();
  }

  // The enumeration member named by the field, `def` when absent; false on an unknown name.
  template <class E, size_t N>
  bool Enum(const YAML::Node& entry, const char* field, const EnumName<E> (&names)[N], E def,
            E& out) {
    const YAML::Node n = entry[field];
    if (!n) {
      out = def;
      return true;
    }
    if (n.IsScalar())
      for (const EnumName<E>& e : names)
        if (n.Scalar() == e.name) {
          out = e.value;
          return true;
        }
    // Reached when the field is not a scalar or matches no name. The table supplies the list for
    // the message, such as "ON, OFF".
    std::string allowed;
    for (const EnumName<E>& e : names)
      allowed += (allowed.empty() ? "" : ", ") + std::string(e.name);
    Problem(n.Mark(), fmt::format("\"{}\" is \"{}\"; expected one of {}", field,
                                  n.IsScalar() ? n.Scalar() : "(not a value)", allowed));
    return false;
  }

  std::optional<Data> Entry(const YAML::Node& e) {
    // Must come before the field lookups, because yaml-cpp throws when a scalar is indexed by a
    // key.
    if (!e.IsMap()) {
      Problem(e.Mark(), "an entry must be a map of key, value, devicetype, ...");
      return std::nullopt;
    }
    const std::optional<std::string> key = Scalar(e, "key", true);
    const std::optional<std::string> value = Scalar(e, "value", true);
    DEVICE_TYPE device{};
    LOAD_TYPE load{};
    DATA_TYPE group{};
    bool ok = key && value;
    // Enum stands to the left of && so that it runs even when ok is already false. One pass thus
    // reports the bad fields together, not just the first.
    ok = Enum(e, "devicetype", kDeviceTypes, DEVICE_TYPE::ALL, device) && ok;
    ok = Enum(e, "loadtype", kLoadTypes, LOAD_TYPE::ON, load) && ok;
    ok = Enum(e, "datatype", kDataTypes, DATA_TYPE::APPLI, group) && ok;
    bool isdelete = false;
    if (const std::optional<std::string> d = Scalar(e, "isdelete", false)) {
      if (*d == "true" || *d == "false") {
        isdelete = *d == "true";
      } else {
        Problem(e["isdelete"].Mark(),
                fmt::format("\"isdelete\" is \"{}\"; expected true or false", *d));
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
    // ok implies that both key and value are present, which makes the dereferences valid.
    return Data(*key, *value, device, load, isdelete, group);
  }
};

}  // namespace

// --- VornDataAsset
// ---------------------------------------------------------------------------------

VornDataAsset VornDataAsset::Parse(std::string_view yaml, const std::string& source,
                                   std::vector<std::string>& problems) {
  VornDataAsset asset;
  Reader r{source, problems};
  // Runs before YAML::Load, so text over the limits never reaches the parser.
  if (const std::optional<YamlRefusal> refused = CheckYamlLimits(yaml)) {
    YAML::Mark at = YAML::Mark::null_mark();
    // Setting the line alone makes the mark non-null, so Where prints it. The 1 taken off here is
    // added back there.
    if (refused->line > 0) at.line = refused->line - 1;
    r.Problem(at, refused->message);
    return asset;
  }
  YAML::Node root;
  try {
    root = YAML::Load(std::string(yaml));
  } catch (const YAML::Exception& e) {
    r.Problem(e.mark, e.msg);
    return asset;
  }
  // Empty text loads as a null node, so it also ends here with a problem and an empty asset.
  if (!root.IsMap()) {
    r.Problem(root.Mark(), "the asset must be a map with a \"datas\" list");
    return asset;
  }
  // Optional: a bad value is reported and leaves the flag false, and the entries are still read.
  if (const YAML::Node c = root["isconect"]) {
    if (c.IsScalar() && (c.Scalar() == "true" || c.Scalar() == "false"))
      asset.isconect = c.Scalar() == "true";
    else
      r.Problem(c.Mark(), "\"isconect\" must be true or false");
  }
  const YAML::Node list = root["datas"];
  if (!list || !list.IsSequence()) {
    r.Problem(list ? list.Mark() : root.Mark(), "\"datas\" must be a list of entries");
    return asset;
  }
  // Entries keep their order in the file, which matters because GetData takes the first match.
  for (const YAML::Node& e : list)
    if (std::optional<Data> d = r.Entry(e)) asset.Add(std::move(*d));
  return asset;
}

bool VornDataAsset::HasKey(std::string_view key) const {
  // Ignores the platform, so this can be true for a key with IOS entries only, where GetData gives
  // null.
  return std::any_of(datas_.begin(), datas_.end(),
                     [&](const std::shared_ptr<Data>& d) { return d->Key() == key; });
}

Data* VornDataAsset::GetData(std::string_view key) const {
  // The order of the list decides, not how specific an entry is: an ALL entry placed before an
  // ANDROID one with the same key wins.
  for (const std::shared_ptr<Data>& d : datas_)
    if (d->Key() == key && (d->DeviceType() == kThisDevice || d->DeviceType() == DEVICE_TYPE::ALL))
      return d.get();
  return nullptr;
}

bool VornDataAsset::ConvertBool(std::string_view value) {
  std::string lower(value);
  // The text is not trimmed, so " true" gives false. The unsigned char parameter keeps tolower
  // defined for bytes above 127.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "true";
}

int32_t VornDataAsset::ConvertInt(std::string_view value) {
  // " +42 " gives 42, while "4.2" and "3000000000" (too large for int32_t) give 0. A caller cannot
  // tell these from a real 0.
  return ParseNumber<int32_t>(value).value_or(0);
}

float VornDataAsset::ConvertFloat(std::string_view value) {
  return ParseNumber<float>(value).value_or(0.0f);
}

int VornDataAsset::Refresh(
    const std::function<std::optional<std::string>(const std::string& path)>& read) {
  int replaced = 0;
  // Loops over a copy of the pointer list, so an entry added while `read` runs cannot invalidate
  // the loop. The entries are shared, so SetValue still reaches the asset.
  for (const std::shared_ptr<Data>& d : GetDatas()) {
    if (d->LoadType() == LOAD_TYPE::OFF || d->Key() == kNoneKey ||
        d->DeviceType() == DEVICE_TYPE::IOS)
      continue;
    const std::string path =
        (d->DataType() == DATA_TYPE::GAME ? "settings/game/" : "settings/") + d->Key();
    const std::optional<std::string> text = read(path);
    // No answer or an empty one keeps the current value, so a refresh cannot blank a setting. An
    // answer equal to the old value still counts as replaced.
    if (text && !text->empty()) {
      d->SetValue(*text);
      ++replaced;
    }
  }
  return replaced;
}

// --- VornDataUtility
// -------------------------------------------------------------------------------

namespace {
// A null assetdata means nothing is loaded yet; a load that failed leaves an empty asset instead.
struct UtilityState {
  std::filesystem::path content_dir;
  std::unique_ptr<VornDataAsset> assetdata;
  std::vector<std::string> problems;
};
UtilityState& U() {
  static UtilityState state;
  return state;
}
}  // namespace

void VornDataUtility::Configure(std::filesystem::path content_dir) {
  UtilityState& u = U();
  u.content_dir = std::move(content_dir);
  u.assetdata.reset();
  u.problems.clear();
  // The asset it pointed to has just been destroyed; without this the next lookup would use a
  // dangling pointer.
  VornData::data() = nullptr;
}

void VornDataUtility::Adopt(VornDataAsset asset) {
  UtilityState& u = U();
  u.assetdata = std::make_unique<VornDataAsset>(std::move(asset));
  // Problems from an earlier load do not describe the adopted asset, so the list starts empty.
  u.problems.clear();
  VornData::data() = nullptr;
}

VornDataAsset& VornDataUtility::LoadAsset() {
  UtilityState& u = U();
  // Each branch below stores an asset, even on failure, so the file is tried and its problems
  // logged once until the next Configure or Adopt.
  if (u.assetdata) return *u.assetdata;
  u.problems.clear();
  const std::filesystem::path path =
      u.content_dir / (std::string(kResourceName) + std::string(kExtension));
  // With an empty folder the path would be relative to the working directory, so the file is not
  // tried.
  if (u.content_dir.empty()) {
    u.problems.push_back(fmt::format("{}: no content folder configured", kResourceName));
    u.assetdata = std::make_unique<VornDataAsset>();
  } else if (const YamlFileText file = ReadYamlFile(path); !file.refusal) {
    u.assetdata =
        std::make_unique<VornDataAsset>(VornDataAsset::Parse(file.text, path.string(), u.problems));
  } else if (file.refusal->message != "no such file") {
    // Covers refusals other than a missing file. They are told apart by message text, so the
    // string compared above must match the wording ReadYamlFile uses.
    u.problems.push_back(
        file.refusal->line > 0
            ? fmt::format("{}:{}: {}", path.string(), file.refusal->line, file.refusal->message)
            : fmt::format("{}: {}", path.string(), file.refusal->message));
    u.assetdata = std::make_unique<VornDataAsset>();
  } else {
    u.problems.push_back(fmt::format("{}: cannot read the settings asset", path.string()));
    u.assetdata = std::make_unique<VornDataAsset>();
  }
  for (const std::string& p : u.problems) Debug::LogError("VornData: " + p);
  return *u.assetdata;
}

const std::vector<std::string>& VornDataUtility::Problems() {
  return U().problems;
}

// --- VornData
// --------------------------------------------------------------------------------------

VornDataAsset*& VornData::data() {
  // Does not own the asset. It is returned by reference so that Configure and Adopt can reset it.
  static VornDataAsset* asset = nullptr;
  return asset;
}

VornDataAsset& VornData::Asset() {
  VornDataAsset*& d = data();
  // After a reset, the next lookup comes through here and fetches the current asset, loading it if
  // needed.
  if (!d) d = &VornDataUtility::LoadAsset();
  return *d;
}

void VornData::Configure(std::filesystem::path content_dir) {
  VornDataUtility::Configure(std::move(content_dir));
}

bool VornData::HasKey(std::string_view key) {
  return Asset().HasKey(key);
}

}  // namespace qm

#pragma pop_macro("ANDROID")
