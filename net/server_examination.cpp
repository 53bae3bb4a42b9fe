/*
 * Builds the content server's base URL from the configured host, probes it with one GET and moves
 * the base URL to the fallback host when the probe fails. Awake or SetBaseURL has to fill the base
 * URL before IRequestWWW runs; an empty one ends the check with a warning and no switch.
 */
#include "net/server_examination.h"

#include <memory>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/request_watch.h"

namespace qm {

namespace {
const ServiceConfig* Services(Engine& engine) {
  return engine.platform().services;
}
}  // namespace

std::string ServerExamination::RootUrl(std::string_view host) {
  if (host.empty()) return {};
  return "https://" + std::string(host) + "/";
}

std::string ServerExamination::BaseUrlOf(std::string_view host) {
  if (host.empty()) return {};
  return RootUrl(host) + "velmarisk/";
}

void ServerExamination::Awake() {
  if (!CheckInstance()) return;
  // A base URL that was set before this point is kept; the configured host only fills an empty
  // one.
  if (base_url_.empty()) {
    if (const ServiceConfig* c = Services(engine())) base_url_ = BaseUrlOf(c->content_host);
  }
}

std::string ServerExamination::FallbackRoot() const {
  const ServiceConfig* c = engine().platform().services;
  return c ? RootUrl(c->fallback_host) : std::string();
}

void ServerExamination::RequestWWWFaild() {
  is_done_ = false;
  const ServiceConfig* c = engine().platform().services;
  base_url_ = c ? BaseUrlOf(c->fallback_host) : std::string();
  switched_ = true;
}

Seq ServerExamination::IRequestWWW() {
  Http* http = engine().platform().http;
  if (!http || base_url_.empty()) {
    Debug::LogWarning("ServerExamination: no content server configured; nothing checked");
    co_return;
  }
  const std::string url = base_url_ + std::string(kCheckPath);
  // The coroutine owns the request, so the reference handed to the watcher stays valid across the
  // frames it waits.
  std::unique_ptr<HttpRequest> req = http->Get(url);
  if (!req) {
    RequestWWWFaild();
    Debug::LogError(StringBuild("サーバーと通信できません、ファイルの確認をして下さい。\n",
                                "the request could not be made: ", url));
    co_return;
  }
  co_await ResponceCheckForTimeOutWWW(engine(), *req, kTimeout, &is_timeout_);
  if (!req->Done() || is_timeout_) {
    req->Abort();
    RequestWWWFaild();
    Debug::LogWarning(
        StringBuild("通信がタイムアウトしました\n", FallbackRoot(), "に切り替えます。"));
  } else if (std::string error = RequestError(*req); !error.empty()) {
    RequestWWWFaild();
    Debug::LogWarning(
        StringBuild("エラーが発生しました。\n", FallbackRoot(), "に切り替えます。\n", error));
  } else {
    // A 2xx code is enough; the body is not looked at.
    is_done_ = true;
  }
  req.reset();
  co_await NextFrame{};
}

}  // namespace qm
