/*
 * Opens a store page, a Twitter page or a pre-addressed report mail, depending on the menu key.
 * Awake must run first: it copies the addresses from the service configuration and builds the
 * subject that ReportAddress later joins to the mail address. ReviewAction then picks an address,
 * and Open checks it before the host gets it.
 */
#include "social/review.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/constans.h"
#include "persistence/save_keys.h"
#include "social/form_encoding.h"

namespace qm {

std::string Review::BuildSubject() {
  std::string s = FormUrlEncode(kReportTitle);
  std::string out;
  out.reserve(s.size());
  // A plus in the title would already be %2B here, so each "+" left stands for a space. In a
  // mailto address "+" is a literal plus, hence "%20".
  for (const char c : s) {
    if (c == '+')
      out += "%20";
    else
      out += c;
  }
  return out + "ver" + std::string(Constans::OS) + "_" + std::string(Constans::バージョン);
}

std::string Review::Describe() const {
  return fmt::format("review {} email {}", review_url.empty() ? "(none)" : review_url, email);
}

void Review::Awake() {
  if (const ServiceConfig* c = engine().platform().services) {
    twitter_url = c->twitter_url;
    // This build reports itself as Android (Constans::OS): its own store's page.
    review_url = Constans::OS == "android" ? c->android_store_url : c->ios_store_url;
    pelto_url = c->android_store_url;
    // Without a configured address, email keeps "None", which ReviewAction tests before it builds
    // the mail.
    if (!c->mail_address.empty()) email = c->mail_address;
  }
  subject = BuildSubject();
}

std::string Review::ReportAddress() const {
  return "mailto:" + email + "?subject=" + subject;
}

void Review::Open(const std::string& url, bool mail, std::string_view what) const {
  if (url.empty()) {
    Debug::LogWarning(fmt::format("Review: no {} configured; nothing opened", what));
    return;
  }
  // The caller says which kind it expects, so a mail address cannot pass as a page or the reverse.
  if (!(mail ? IsMailAddress(url) : IsHttpsAddress(url))) {
    Debug::LogWarning(fmt::format("Review: the {} \"{}\" is not {}; nothing opened", what, url,
                                  mail ? "a mail address" : "an https address"));
    return;
  }
  if (Host* host = engine().platform().host) host->OpenUrl(url);
}

void Review::ReviewAction(std::string_view menu) {
  if (menu == "Review") {
    if (PreferenceStore* prefs = engine().platform().prefs) {
      // The mark is set before the page is opened, so it is kept even when Open refuses the
      // address. A stored 1 is not written again.
      if (keys::Read(*prefs, keys::kReviewFin) != 1) keys::Write(*prefs, keys::kReviewFin, 1);
    }
    Open(review_url, false, "store page (android_store_url)");
  } else if (menu == "Report") {
    if (email == "None") {
      Debug::LogWarning("Review: no report address configured (mail_address); nothing opened");
      return;
    }
    Open(ReportAddress(), true, "report mail (mail_address)");
  } else if (menu == "Twitter") {
    Open(twitter_url, false, "Twitter page (twitter_url)");
  } else if (menu == "Pelto") {
    Open(review_url, false, "store page (android_store_url)");
  } else {
    Debug::LogWarning(fmt::format("Review: no menu entry \"{}\"; nothing opened", menu));
  }
}

}  // namespace qm
