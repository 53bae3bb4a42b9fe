/*
 * Turns the text of the boot answer into a record and reads limit texts as numbers. FromJson fills
 * a local record through a table pairing each key with its field, so the caller gets a whole
 * record or none. It keeps the limits as texts: a badly written number does not make it fail, but
 * shows when ReadLimitFloat or ReadLimitInt is called on it.
 */
#include "net/init_data.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace qm {

std::optional<InitData> InitData::FromJson(std::string_view body, std::string_view attribution_key,
                                           std::string* error) {
  auto fail = [error](std::string why) -> std::optional<InitData> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("the answer is not JSON");
  if (!doc.is_object()) return fail("the answer is not a JSON object");
  InitData d;
  const std::pair<std::string_view, std::string*> members[] = {
      {"apply", &d.apply},
      {attribution_key, &d.attribution},
      {"jisha_webview", &d.jisha_webview},
      {"pause_limit_secound", &d.pause_limit_secound},
      {"menu_limit_secound", &d.menu_limit_secound},
      {"menu_limit_count", &d.menu_limit_count},
      {"ads_kidou", &d.ads_kidou},
  };
  for (const auto& [key, field] : members) {
    const auto it = doc.find(std::string(key));
    if (it == doc.end()) continue;
    // A bare JSON number 10 or a null is refused here as well; only the quoted "10" passes.
    if (!it->is_string()) return fail("member \"" + std::string(key) + "\" is not a text");
    *field = it->get<std::string>();
  }
  return d;
}

namespace {
std::string_view WithoutPlus(std::string_view text) {
  // from_chars takes a leading minus but no plus, so one plus is dropped: "+3" becomes "3", while
  // "+-3" stays whole and is refused.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}
}  // namespace

std::optional<float> ReadLimitFloat(std::string_view text) {
  text = WithoutPlus(text);
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", hence the finite test; ptr short of end means trailing
  // text, as in "2.5s".
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> ReadLimitInt(std::string_view text) {
  text = WithoutPlus(text);
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace qm
