/*
 * Builds the service configuration by laying files over one another: the packaged file, then an
 * optional override, then an optional servers file. Each file goes through a FileReader, which
 * parses it, collects problems with their lines and remembers whether there were any. Keys are
 * matched against tables that tie a name to a form and a member, and a value must pass the check
 * for its form. Each merge works on a copy and commits it only when the whole file is right, and
 * LoadServiceConfig hands out a result only when no step added a problem.
 */
#include "app/service_config_file.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "persistence/yaml_limits.h"
#include "platform/host.h"

namespace qm {
namespace fs = std::filesystem;

namespace {

// What form a value must have (an empty value is a placeholder and always passes).
enum class Kind {
  Host,        // "host" or "host:port"
  CaFile,      // a readable file; relative to the configuration file's folder
  Bundle,      // a package identifier: dot-separated names
  Aid,         // five digits
  Mail,        // a contact address
  Https,       // an https address (IsHttpsAddress)
  UnitId,      // 16 lowercase hexadecimal characters
  Key,         // an opaque key: printable ASCII, no spaces
  MemberName,  // a JSON member name in lower case
};

// Ties a key of the file to the form its value must have and to the member that receives it. The
// pointer to member lets one loop fill any of the strings without a branch for each key.
struct Field {
  const char* name;
  Kind kind;
  std::string ServiceConfig::*member;
};

// A key missing from this table and from kUnitsFields is refused as unknown. KnownKeys builds its
// list from both tables, so a new row shows up in that message by itself.
constexpr Field kFields[] = {
    {"app_host", Kind::Host, &ServiceConfig::app_host},
    {"content_host", Kind::Host, &ServiceConfig::content_host},
    {"fallback_host", Kind::Host, &ServiceConfig::fallback_host},
    {"ca_file", Kind::CaFile, &ServiceConfig::ca_file},
    {"bundle", Kind::Bundle, &ServiceConfig::bundle},
    {"and_aid", Kind::Aid, &ServiceConfig::and_aid},
    {"ios_aid", Kind::Aid, &ServiceConfig::ios_aid},
    {"mail_address", Kind::Mail, &ServiceConfig::mail_address},
    {"ios_store_url", Kind::Https, &ServiceConfig::ios_store_url},
    {"android_store_url", Kind::Https, &ServiceConfig::android_store_url},
    {"developer_ios_url", Kind::Https, &ServiceConfig::developer_ios_url},
    {"developer_android_url", Kind::Https, &ServiceConfig::developer_android_url},
    {"line_url", Kind::Https, &ServiceConfig::line_url},
    {"twitter_url", Kind::Https, &ServiceConfig::twitter_url},
    {"twitter_web_host", Kind::Host, &ServiceConfig::twitter_web_host},
    {"line_web_host", Kind::Host, &ServiceConfig::line_web_host},
    {"ad_sdk_key", Kind::Key, &ServiceConfig::ad_sdk_key},
    {"attribution_key", Kind::MemberName, &ServiceConfig::attribution_key},
    {"attribution_sdk_key", Kind::Key, &ServiceConfig::attribution_sdk_key},
    {"report_url", Kind::Https, &ServiceConfig::report_url},
    {"member_check_url", Kind::Https, &ServiceConfig::member_check_url},
};

struct UnitField {
  const char* name;
  std::string AdUnitIds::*member;
};
// These names are also written out by hand in two messages of MergeServicesFile, which must change
// along with the table.
constexpr UnitField kUnitFields[] = {
    {"reward", &AdUnitIds::reward},
    {"interstitial", &AdUnitIds::interstitial},
    {"banner", &AdUnitIds::banner},
    {"mrec", &AdUnitIds::mrec},
};

struct UnitsField {
  const char* name;
  AdUnitIds ServiceConfig::*member;
};
constexpr UnitsField kUnitsFields[] = {
    {"ios_units", &ServiceConfig::ios_units},
    {"android_units", &ServiceConfig::android_units},
};

bool IsDigits(std::string_view s) {
  // The test for empty is needed because all_of is true for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Dot-separated labels of letters, digits and '-' (not at either end of a label).
std::string HostNameProblem(std::string_view host) {
  if (host.size() > 253) return "is longer than 253 characters";
  size_t start = 0;
  std::string_view last;
  while (true) {
    const size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches an empty host, a leading dot, two dots in a row and a trailing dot: "example.com."
    // ends with an empty label and is refused.
    if (label.empty()) return "has an empty name between dots";
    if (label.size() > 63) return "has a name part longer than 63 characters";
    for (char c : label)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
        return fmt::format("has the character '{}', which no host name has", c);
    if (label.front() == '-' || label.back() == '-')
      return "has a name part that starts or ends with '-'";
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (IsDigits(last)) return "is neither a host name nor an IPv4 address";
  return "";
}

std::string PortProblem(std::string_view port) {
  if (port.empty()) return "has ':' but no port after it";
  // The limit of five digits also keeps std::stoi below within the range of int. The test of the
  // first digit refuses "0" as well as "0443".
  if (!IsDigits(port) || port.size() > 5 || port.front() == '0')
    return "has a port that is not a number from 1 to 65535";
  // Five digits can still be too many: "70000" passes the test above and is refused here.
  if (std::stoi(std::string(port)) > 65535) return "has a port above 65535";
  return "";
}

std::string MailProblem(std::string_view s) {
  const size_t at = s.find('@');
  // Exactly one '@' is allowed, with something before it. What follows it is left to
  // HostNameProblem, so the host must be a name: neither an IPv4 address nor a port passes.
  if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos)
    return "is not a mail address (name@host)";
  for (char c : s.substr(0, at))
    if (!(std::isalnum(static_cast<unsigned char>(c)) ||
          std::string_view("._%+-").find(c) != std::string_view::npos))
      return fmt::format("has the character '{}' before '@'", c);
  if (const std::string host = HostNameProblem(s.substr(at + 1)); !host.empty())
    return "has a host after '@' that " + host;
  return "";
}

std::string BundleProblem(std::string_view s) {
  size_t parts = 0, start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    const std::string_view part =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part is tested first because front() needs at least one character. This refuses
    // "com..game" and a trailing dot, and also "com.2game", whose second part starts with a digit.
    if (part.empty() || !std::isalpha(static_cast<unsigned char>(part.front())))
      return "is not a package identifier (names of letters, digits and '_' joined by dots, "
             "each starting with a letter)";
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
        return fmt::format("has the character '{}', which no package identifier has", c);
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // "game" alone is one part and is refused; "com.game" has two and passes.
  if (parts < 2) return "is not a package identifier (at least two names joined by a dot)";
  return "";
}

// The problem of a value of `kind`; empty when it is fine. Never quotes Key values.
std::string ValueProblem(Kind kind, std::string_view v) {
  // Lets placeholders through for every kind, and also guarantees the checks below at least one
  // character, which v.front() relies on. Where a value is required, the caller has to refuse an
  // empty one itself.
  if (v.empty()) return "";
  switch (kind) {
    case Kind::Host:
      return HostPortProblem(v);
    case Kind::CaFile:
      return "";  // checked against the disk by the caller
    case Kind::Bundle:
      return BundleProblem(v);
    case Kind::Aid:
      return v.size() == 5 && IsDigits(v) ? "" : "must be 5 digits";
    case Kind::Mail:
      return MailProblem(v);
    case Kind::Https:
      return IsHttpsAddress(v) ? "" : "is not an https address";
    case Kind::UnitId:
      return v.size() == 16 &&
                     std::all_of(
                         v.begin(), v.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })
                 ? ""
                 : "must be 16 lowercase hexadecimal characters";
    case Kind::Key:
      // Bytes outside ASCII fail whether char is signed or not: they are negative in one case and
      // above 0x7f in the other.
      return std::all_of(v.begin(), v.end(), [](char c) { return c > 0x20 && c < 0x7f; })
                 ? ""
                 : "must be printable ASCII without spaces";
    case Kind::MemberName:
      // all_of has already limited the characters to lower case, digits and '_', so isalpha on the
      // first one means a to z.
      return std::all_of(v.begin(), v.end(),
                         [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                         }) &&
                     std::isalpha(static_cast<unsigned char>(v.front()))
                 ? ""
                 : "must be a name in lower case (letters, digits, '_')";
  }
  // A kind without a case above would end here and pass unchecked, so a new kind needs its own
  // case.
  return "";
}

// Whether a problem message may quote the value (keys are secret enough not to be echoed).
bool Quotable(Kind kind) {
  return kind != Kind::Key;
}

// One configuration file being read: its problems are collected, each naming the file and line.
class FileReader {
 public:
  // `file` is the path that is opened, `shown` the name that problems carry; they differ for the
  // packaged file, which is reported by its short name. `problems` stays the caller's and must
  // outlive the reader.
  FileReader(const fs::path& file, std::string shown, Problems* problems)
      : file_(file), shown_(std::move(shown)), problems_(problems) {}

  // The root mapping; nullopt (with a problem) when the file cannot be read as one. An empty file
  // is an empty mapping.
  std::optional<YAML::Node> Root() {
    std::error_code ec;
    if (!fs::is_regular_file(file_, ec)) {
      Add(0, "no such file");
      return std::nullopt;
    }
    const YamlFileText text = ReadYamlFile(file_);
    if (text.refusal) {
      Add(text.refusal->line, text.refusal->message);
      return std::nullopt;
    }
    YAML::Node root;
    // ParserException derives from YAML::Exception, so its handler has to come first; it is the
    // one that can give a line. yaml-cpp counts lines from 0, hence the + 1.
    try {
      root = YAML::Load(text.text);
    } catch (const YAML::ParserException& e) {
      Add(e.mark.line + 1, e.msg);
      return std::nullopt;
    } catch (const YAML::Exception& e) {
      Add(0, fmt::format("cannot read: {}", e.msg));
      return std::nullopt;
    }
    // An empty file, or one with only comments, loads as null. Turning it into an empty mapping
    // lets Entries run over it without a special case.
    if (root.IsNull()) return YAML::Node(YAML::NodeType::Map);
    if (!root.IsMap()) {
      Add(root.Mark().line + 1, "expected a mapping of keys to values");
      return std::nullopt;
    }
    return root;
  }

  // The entries of a mapping in file order, each key once: a repeated or non-text key is a
  // problem and left out.
  std::vector<std::pair<std::string, YAML::Node>> Entries(const YAML::Node& map) {
    std::vector<std::pair<std::string, YAML::Node>> out;
    std::set<std::string> seen;
    for (const auto& kv : map) {
      const int line = kv.first.Mark().line + 1;
      if (!kv.first.IsScalar()) {
        Add(line, "a key must be a name");
        continue;
      }
      const std::string key = kv.first.Scalar();
      // The first of two equal keys is the one kept. The second still marks the file as wrong
      // through Add, so neither value reaches the configuration.
      if (!seen.insert(key).second) {
        Add(line, fmt::format("'{}' is given twice", key));
        continue;
      }
      out.emplace_back(key, kv.second);
    }
    return out;
  }

  // The text of a value (null: empty); nullopt with a problem when it is not a text.
  std::optional<std::string> Text(const std::string& key, const YAML::Node& value) {
    if (value.IsNull()) return std::string();
    if (!value.IsScalar()) {
      Add(Line(value), fmt::format("{} must be a text", key));
      return std::nullopt;
    }
    // Scalar() gives the text as written, with no conversion to a number, so an unquoted 01234
    // keeps its leading zero and its five digits.
    return value.Scalar();
  }

  // Checks `text` as a value of `kind` under `key`; a ca_file comes back resolved against the
  // file's folder. nullopt with a problem when it is wrong.
  std::optional<std::string> Checked(const std::string& key, Kind kind, std::string text,
                                     int line) {
    if (const std::string why = ValueProblem(kind, text); !why.empty()) {
      // An and_aid of 123 is reported as: and_aid: "123" must be 5 digits. For a Key the message
      // holds only the name and the reason, so the value does not end up in a log.
      Add(line, Quotable(kind) ? fmt::format("{}: \"{}\" {}", key, text, why)
                               : fmt::format("{} {}", key, why));
      return std::nullopt;
    }
    if (kind == Kind::CaFile && !text.empty()) {
      fs::path p = text;
      // A ca_file of certs/ca.pem in /etc/game/services.yaml becomes /etc/game/certs/ca.pem,
      // whatever folder the program was started in. Making it absolute keeps it valid if the
      // working folder changes later.
      if (p.is_relative()) p = file_.parent_path() / p;
      p = fs::absolute(p).lexically_normal();
      std::error_code ec;
      if (!fs::is_regular_file(p, ec)) {
        Add(line, fmt::format("{}: no such file {}", key, p.string()));
        return std::nullopt;
      }
      text = p.string();
    }
    return text;
  }

  int Line(const YAML::Node& n) const { return n.Mark().line + 1; }
  // Each problem must go through here, because this is also what clears ok_ and so keeps the merge
  // from being committed.
  void Add(int line, std::string message) {
    problems_->push_back(Problem{shown_, line, std::move(message)});
    ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  fs::path file_;
  std::string shown_;
  Problems* problems_;
  // Kept apart from the list of problems, which may already hold entries from files read earlier.
  bool ok_ = true;
};

std::string KnownKeys() {
  std::string s;
  for (const Field& f : kFields) s += std::string(s.empty() ? "" : ", ") + f.name;
  for (const UnitsField& u : kUnitsFields) s += std::string(", ") + u.name;
  return s;
}

}  // namespace

std::string HostPortProblem(std::string_view t) {
  if (t.empty()) return "is empty";
  if (t.find("://") != std::string_view::npos) return "has a scheme (give the host alone)";
  if (std::any_of(t.begin(), t.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      }))
    return "has spaces or control characters";
  if (t.find('@') != std::string_view::npos) return "has user info ('@')";
  if (t.find('/') != std::string_view::npos) return "has a path ('/')";
  if (t.find_first_of("?#") != std::string_view::npos) return "has a query or fragment";

  std::string_view host = t;
  // nullopt means no ':' was given, while an empty text means a ':' with nothing after it, which
  // PortProblem refuses.
  std::optional<std::string_view> port;
  if (t.front() == '[') {
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return "has '[' without ']'";
    // "[::1]:8443" gives the inner text "::1" and leaves ":8443", so the port is "8443". inet_pton
    // needs a text ending in a null character, which a string_view does not promise, hence the
    // copy.
    const std::string inner(t.substr(1, close - 1));
    in6_addr addr6;
    if (inet_pton(AF_INET6, inner.c_str(), &addr6) != 1)
      return "has no valid IPv6 address between the brackets";
    const std::string_view rest = t.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return "has text after ']' that is not ':port'";
      port = rest.substr(1);
    }
  } else {
    const size_t colons = static_cast<size_t>(std::count(t.begin(), t.end(), ':'));
    // With more than one ':' there is no telling where an address ends and its port begins, so the
    // brackets are required.
    if (colons > 1) return "looks like an IPv6 address without brackets ([address]:port)";
    if (colons == 1) {
      const size_t c = t.find(':');
      host = t.substr(0, c);
      port = t.substr(c + 1);
    }
    if (host.empty()) return "has no host before ':'";
    const bool dotted = std::all_of(host.begin(), host.end(),
                                    [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (dotted) {
      const std::string h(host);
      in_addr addr4;
      if (inet_pton(AF_INET, h.c_str(), &addr4) != 1) return "is not a valid IPv4 address";
    } else if (const std::string why = HostNameProblem(host); !why.empty()) {
      return why;
    }
  }
  if (port) return PortProblem(*port);
  return "";
}

bool MergeServicesFile(const fs::path& file, const std::string& shown, ServiceConfig* config,
                       Problems* problems) {
  FileReader r(file, shown, problems);
  const std::optional<YAML::Node> root = r.Root();
  if (!root) return false;
  // All changes go to this copy. After a problem the loop carries on, to report the rest of the
  // file too, and `*config` keeps its old values.
  ServiceConfig next = *config;
  for (const auto& [key, value] : r.Entries(*root)) {
    const int line = r.Line(value);
    const auto top = std::find_if(std::begin(kFields), std::end(kFields),
                                  [&](const Field& f) { return key == f.name; });
    if (top != std::end(kFields)) {
      // A key given with an empty value passes both steps and overwrites what an earlier file set;
      // a key left out keeps it.
      if (auto text = r.Text(key, value))
        if (auto v = r.Checked(key, top->kind, std::move(*text), line)) next.*(top->member) = *v;
      continue;
    }
    const auto units = std::find_if(std::begin(kUnitsFields), std::end(kUnitsFields),
                                    [&](const UnitsField& u) { return key == u.name; });
    if (units == std::end(kUnitsFields)) {
      r.Add(line, fmt::format("unknown key '{}' (the keys are: {})", key, KnownKeys()));
      continue;
    }
    // Unlike an empty text value, an empty units key changes nothing.
    if (value.IsNull()) continue;
    if (!value.IsMap()) {
      r.Add(line, fmt::format("{} must be a mapping with reward, interstitial, banner, mrec", key));
      continue;
    }
    // Refers into the copy, so units merge one by one: an override that gives only
    // ios_units.banner keeps the reward, interstitial and banner-free mrec ids set before it.
    AdUnitIds& ids = next.*(units->member);
    for (const auto& [unit, id] : r.Entries(value)) {
      const std::string name = key + "." + unit;
      const auto f = std::find_if(std::begin(kUnitFields), std::end(kUnitFields),
                                  [&](const UnitField& u) { return unit == u.name; });
      if (f == std::end(kUnitFields)) {
        r.Add(r.Line(id), fmt::format("unknown key '{}' (the units are: reward, interstitial, "
                                      "banner, mrec)",
                                      name));
        continue;
      }
      if (auto text = r.Text(name, id))
        if (auto v = r.Checked(name, Kind::UnitId, std::move(*text), r.Line(id)))
          ids.*(f->member) = *v;
    }
  }
  if (!r.ok()) return false;
  *config = std::move(next);
  return true;
}

bool MergeServersFile(const fs::path& file, ServiceConfig* config, Problems* problems) {
  FileReader r(file, file.string(), problems);
  const std::optional<YAML::Node> root = r.Root();
  if (!root) return false;
  // One key of a servers file. `seen` is filled in while reading and shows afterwards which
  // required keys never came.
  struct Slot {
    const char* name;
    Kind kind;
    std::string ServiceConfig::*member;
    bool required;
    bool seen = false;
  };
  Slot slots[] = {
      {"app_host", Kind::Host, &ServiceConfig::app_host, true},
      {"content_host", Kind::Host, &ServiceConfig::content_host, true},
      {"fallback_host", Kind::Host, &ServiceConfig::fallback_host, true},
      {"ca_file", Kind::CaFile, &ServiceConfig::ca_file, false},
  };
  ServiceConfig next = *config;
  next.ca_file.clear();  // absent: the system's authorities, not whatever came before
  for (const auto& [key, value] : r.Entries(*root)) {
    const int line = r.Line(value);
    Slot* slot = nullptr;
    for (Slot& s : slots)
      if (key == s.name) slot = &s;
    if (!slot) {
      r.Add(line, fmt::format("unknown key '{}' (a servers file has app_host, content_host, "
                              "fallback_host and ca_file)",
                              key));
      continue;
    }
    // Set before the value is looked at, so that a key with a wrong value is reported once and not
    // also as missing.
    slot->seen = true;
    auto text = r.Text(key, value);
    if (!text) continue;
    // Needed because Checked accepts an empty text as a placeholder, and a server's host may not
    // be one.
    if (slot->required && text->empty()) {
      r.Add(line, fmt::format("{} is empty (\"host\" or \"host:port\")", key));
      continue;
    }
    if (auto v = r.Checked(key, slot->kind, std::move(*text), line)) next.*(slot->member) = *v;
  }
  for (const Slot& s : slots)
    if (s.required && !s.seen) r.Add(0, fmt::format("{} is missing", s.name));
  // All three hosts have to come from this file; those set by an earlier layer do not make up for
  // a missing one.
  if (!r.ok()) return false;
  *config = std::move(next);
  return true;
}

std::optional<fs::path> UserConfigDir(const EnvLookup& env) {
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) return fs::path(*xdg) / "quenmora";
  if (auto home = env("HOME"); home && !home->empty())
    return fs::path(*home) / ".config" / "quenmora";
  // With neither variable set there is no folder to look in. There is no fallback to the current
  // folder, as DefaultSaveDir has.
  return std::nullopt;
}

std::optional<fs::path> ServicesOverrideFile(const EnvLookup& env, Problems* problems) {
  if (auto named = env("QUENMORA_SERVICES"); named && !named->empty()) {
    std::error_code ec;
    // A file named on purpose must exist: its absence is a problem and the user's own file is not
    // tried instead. Further down, a missing services.yaml is normal and gives nullopt without a
    // problem.
    if (!fs::is_regular_file(*named, ec)) {
      problems->push_back({*named, 0, "no such file (named by QUENMORA_SERVICES)"});
      return std::nullopt;
    }
    return fs::path(*named);
  }
  if (const auto dir = UserConfigDir(env)) {
    const fs::path file = *dir / "services.yaml";
    std::error_code ec;
    if (fs::exists(file, ec)) return file;
  }
  return std::nullopt;
}

bool LoadServiceConfig(const fs::path& content_dir, const EnvLookup& env,
                       const fs::path& servers_file, ServiceConfig* out, Problems* problems) {
  // The caller's list may already hold problems, so success is judged by whether it grew, not by
  // whether it is empty.
  const size_t start = problems->size();
  ServiceConfig config;
  // The results of the merges are not looked at. A file that fails leaves `config` as it was, and
  // the later ones are still read so that one run shows the problems of them all.
  MergeServicesFile(content_dir / kServicesFile, kServicesFile, &config, problems);
  if (const auto override_file = ServicesOverrideFile(env, problems))
    MergeServicesFile(*override_file, override_file->string(), &config, problems);
  if (!servers_file.empty()) MergeServersFile(servers_file, &config, problems);
  // Also covers an override file that was named but not found, since ServicesOverrideFile adds its
  // problem to the same list. On failure `*out` is left untouched.
  if (problems->size() != start) return false;
  *out = std::move(config);
  return true;
}

}  // namespace qm
