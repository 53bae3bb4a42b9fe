/*
 * Registers the social components and the methods a scene may call on them by name. Each method
 * comes with a small adapter taking the argument as text and a checker that returns an empty
 * string for an acceptable argument or a description of what is expected. Twitter and LINE take an
 * optional number, and the other methods take nothing.
 */
#include "social/social_components.h"

#include <charconv>
#include <string>

#include "loader/component_registry.h"
#include "social/review.h"
#include "social/screen_shot.h"
#include "social/social.h"

namespace qm {

namespace {

std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}

// A share text's number, or none (the component's own).
std::string OptionalInt(const std::string& a) {
  if (a.empty()) return "";
  int v = 0;
  const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  // The whole text must be one number in int's range: "12" passes, while "12a" stops early, "-3"
  // is negative and "99999999999" overflows.
  if (ec != std::errc() || end != a.data() + a.size() || v < 0)
    return "takes a share text's number (0 or more) or nothing";
  return "";
}

// Parses without checking, relying on the rule in OptionalInt; if parsing fails, v stays 0.
int FieldOr(const Social& s, const std::string& a) {
  if (a.empty()) return s.SceneField();
  int v = 0;
  std::from_chars(a.data(), a.data() + a.size(), v);
  return v;
}

}  // namespace

void RegisterSocialComponents(ComponentRegistry& r) {
  const std::string social(Social::kTypeName);
  r.Register<Social>(social);
  r.Method<Social>(
      social, "OnSNS", [](Social& s, const std::string&) { s.OnSNS(); }, NoArg);
  r.Method<Social>(
      social, "Twitter", [](Social& s, const std::string& a) { s.Twitter(FieldOr(s, a)); },
      OptionalInt);
  r.Method<Social>(
      social, "LINE", [](Social& s, const std::string& a) { s.LINE(FieldOr(s, a)); }, OptionalInt);
  r.Method<Social>(
      social, "Share", [](Social& s, const std::string&) { s.Share(); }, NoArg);

  const std::string shot(ScreenShot::kTypeName);
  r.Register<ScreenShot>(shot);
  r.Method<ScreenShot>(
      shot, "TakeAndShow", [](ScreenShot& s, const std::string&) { s.TakeAndShow(); }, NoArg);

  const std::string review(Review::kTypeName);
  r.Register<Review>(review);
  constexpr std::pair<const char*, void (Review::*)()> kEntries[] = {
      {"PreReview", &Review::PreReview},
      {"PreReport", &Review::PreReport},
      {"PreTwitter", &Review::PreTwitter},
      {"PrePelto", &Review::PrePelto},
  };
  // fn is captured by value, so the adapter does not depend on the local table after this function
  // returns.
  for (const auto& [name, fn] : kEntries)
    r.Method<Review>(
        review, name, [fn](Review& self, const std::string&) { (self.*fn)(); }, NoArg);
}

}  // namespace qm
