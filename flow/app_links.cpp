/*
 * Turns the links file into an AppLinks, or into one Problem that says what is wrong. The checks
 * run from the file inwards (readable, valid YAML, a mapping, known keys, an https address), the
 * first failure ends the load, and *out is written only after the last check passes.
 */
#include "flow/app_links.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "persistence/yaml_limits.h"
#include "platform/host.h"

namespace qm {

bool LoadAppLinks(const std::filesystem::path& content_dir, AppLinks* out, Problem* problem) {
  const std::filesystem::path file = content_dir / kAppLinksFile;
  auto fail = [&](int line, const std::string& why) {
    *problem = Problem{kAppLinksFile, line, why};
    return false;
  };
  const YamlFileText text = ReadYamlFile(file);
  if (text.refusal) return fail(text.refusal->line, text.refusal->message);
  YAML::Node root;
  try {
    root = YAML::Load(text.text);
  } catch (const YAML::ParserException& e) {
    return fail(e.mark.line + 1, e.msg);
  } catch (const YAML::Exception& e) {
    return fail(0, fmt::format("cannot read: {}", e.msg));
  }
  // An empty file loads as a null node, so it is refused here.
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
