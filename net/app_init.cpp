/*
 * Fetches start-up settings from the app server and stores them in the preferences. Awake checks
 * that the services, the HTTP client and the preferences exist, builds `url` once and starts
 * RequestSequence; the sequence and Apply then use the client and the preferences without checking
 * again, so Awake has to come first. Each round sends the same `url`, reads the body into InitData
 * and hands it to Apply. A failure at any step waits `retry_interval` and starts over, and
 * `isComplete` turns true only after Apply has accepted every number.
 */
#include "net/app_init.h"

#include <fmt/format.h>

#include <memory>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/main_controller.h"
#include "net/request_watch.h"
#include "persistence/save_keys.h"
#include "platform/http.h"

namespace qm {

void AppInit::Bind(AppInit& self, Binder& b) {
  b.Field("retry_interval", self.retry_interval);
}

std::string_view AppInit::LanguageName(std::string_view code) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"en", "English"}, {"ja", "Japanese"}, {"fr", "French"},     {"de", "German"},
      {"es", "Spanish"}, {"it", "Italian"},  {"pt", "Portuguese"}, {"ru", "Russian"},
      {"ko", "Korean"},  {"zh", "Chinese"},  {"nl", "Dutch"},      {"sv", "Swedish"},
  };
  // The match is exact, so "JA" or "ja-JP" comes out as "Unknown".
  for (const auto& [c, name] : kNames)
    if (c == code) return name;
  return "Unknown";
}

std::string AppInit::BootUrl(std::string_view host, int install, std::string_view bundle,
                             std::string_view language) {
  FormFields query;
  query.emplace_back("installsend", std::to_string(install));
  query.emplace_back("os", std::string(kOs));
  query.emplace_back("version", std::string(MainController::VERSION));
  query.emplace_back("bundle", std::string(bundle));
  query.emplace_back("lang", std::string(language));
  // The host is inserted as it stands, so it must come without a scheme or a trailing slash.
  return fmt::format("https://{}/app/{}/init.php?{}", host, MainController::APPNAME,
                     QueryString(query));
}

void AppInit::Awake() {
  Platform& p = engine().platform();
  // Read from the configuration itself: the app controller placed beside this component may not
  // have read it yet.
  const ServiceConfig* services = p.services;
  // Returning here leaves `url` empty and `isComplete` false, so code that waits for completion
  // must allow for a start without a server.
  if (!services || services->app_host.empty() || !p.http || !p.prefs) {
    Debug::Log("AppInit: no app server configured; the boot request is not sent");
    return;
  }
  const int install = keys::Read(*p.prefs, keys::kInstall);
  // Without a host the default HostFacts supply the language, so the request still goes out.
  const std::string code = p.host ? p.host->Facts().system_language : HostFacts{}.system_language;
  url = BootUrl(services->app_host, install, services->bundle, LanguageName(code));
  Debug::Log("url === " + url);
  owner().StartSequence(RequestSequence(), "AppInit.RequestSequence");
}

bool AppInit::Apply(const InitData& d) {
  PreferenceStore& prefs = *engine().platform().prefs;
  MainController::Instance(engine()).APPLY_CHECK = d.apply == "1";
  isAttribution = d.attribution == "1";
  is_jisha_webview = d.jisha_webview == "1";
  if (is_jisha_webview) Debug::Log("自社広告表示");

  // The switches above are already set, and each number is stored as soon as it converts: if
  // menu_limit_count is bad, both earlier limits have been written and stay until a later answer
  // overwrites them.
  const std::optional<float> pause = ReadLimitFloat(d.pause_limit_secound);
  if (!pause) return false;
  keys::Write(prefs, keys::kPauseLimitSecound, *pause);
  const std::optional<float> menu = ReadLimitFloat(d.menu_limit_secound);
  if (!menu) return false;
  keys::Write(prefs, keys::kMenuLimitSecound, *menu);
  const std::optional<int32_t> count = ReadLimitInt(d.menu_limit_count);
  if (!count) return false;
  keys::Write(prefs, keys::kMenuLimitCount, *count);
  const std::optional<int32_t> kidou = ReadLimitInt(d.ads_kidou);
  if (!kidou) return false;
  keys::Write(prefs, keys::kAdsKidou, *kidou);
  // Written last, so a refused answer does not mark the install as done and the next start still
  // sends the old value.
  keys::Write(prefs, keys::kInstall, keys::kInstallDone);
  return true;
}

Seq AppInit::RequestSequence() {
  const std::string attribution_key = [this] {
    const ServiceConfig* c = engine().platform().services;
    return c && !c->attribution_key.empty() ? c->attribution_key : std::string("attribution");
  }();
  // The boot request has no time-out of its own: the client's default bounds each try.
  const HttpOptions options;
  for (;;) {
    Debug::Log("自社サーバーへリクエスト送信");
    // Counted before the request is made, so a try for which Get returns nothing counts too.
    ++attempts_;
    std::unique_ptr<HttpRequest> req = engine().platform().http->Get(url, options);
    std::string failure;
    std::string body;
    if (!req) {
      failure = "the request could not be made";
    } else {
      bool timed_out = false;
      co_await ResponceCheckForTimeOutWWW(engine(), *req, options.timeout_seconds, &timed_out);
      if (timed_out || !req->Done()) {
        req->Abort();
        failure = "no answer";
      } else {
        failure = RequestError(*req);
        body = req->Body();
      }
      // The body has been copied, so the request is let go before the retry wait rather than held
      // through it.
      req.reset();
    }
    if (!failure.empty()) {
      Debug::Log("AppInit: the boot request failed: " + failure);
      co_await Wait{retry_interval};
      continue;
    }

    std::string why;
    const std::optional<InitData> data =
        body.empty() ? std::nullopt : InitData::FromJson(body, attribution_key, &why);
    // Default values fill the log line when the body was empty or could not be read.
    const InitData shown = data.value_or(InitData{});
    Debug::Log(fmt::format("{}    {} {} {}", body, shown.pause_limit_secound,
                           shown.menu_limit_secound, shown.menu_limit_count));
    if (!data) {
      if (!body.empty()) Debug::Log("データが不正");
      co_await Wait{retry_interval};
      continue;
    }
    if (!Apply(*data)) {
      Debug::Log("データが不正");
      co_await Wait{retry_interval};
      continue;
    }
    isComplete = true;
    co_return;
  }
}

std::string AppInit::Describe() const {
  return fmt::format("complete={} attempts={} attribution={} jisha_webview={}", isComplete,
                     attempts_, isAttribution, is_jisha_webview);
}

}  // namespace qm
