#include "flow/app_links.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "platform/host.h"

namespace qm {

bool LoadAppLinks(const std::filesystem::path& content_dir, AppLinks* out, Problem* problem) {
  const std::filesystem::path file = content_dir / kAppLinksFile;
  const std::string name = file.string();
  auto fail = [&](int line, const std::string& why) {
    *problem = Problem{kAppLinksFile, line, why};
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail(0, "no such file");
  YAML::Node root;
  try {
    root = YAML::LoadFile(name);
  } catch (const YAML::ParserException& e) {
    return fail(e.mark.line + 1, e.msg);
  } catch (const YAML::Exception& e) {
    return fail(0, fmt::format("cannot read: {}", e.msg));
  }
  if (!root.IsMap()) return fail(root.Mark().line + 1, "expected a mapping with 'policy_url'");
  AppLinks links;
  bool have_policy = false;
  for (const auto& kv : root) {
    const int line = kv.first.Mark().line + 1;
    const std::string key = kv.first.as<std::string>();
    if (key != "policy_url") return fail(line, fmt::format("unknown key '{}'", key));
    if (!kv.second.IsScalar()) return fail(line, "policy_url must be a text");
    links.policy_url = kv.second.as<std::string>();
    if (!IsHttpsAddress(links.policy_url))
      return fail(line, fmt::format("policy_url \"{}\" is not an https address", links.policy_url));
    have_policy = true;
  }
  if (!have_policy) return fail(0, "policy_url is missing");
  *out = std::move(links);
  return true;
}

}  // namespace qm
