/*
 * Asks the content server for a comma-separated list of file names and keeps the names.
 * IRequestWWW gets its address from Url, waits for the answer and hands a non-empty 200 body to
 * StringShaping, which replaces the list only once every piece has passed. The error flag is
 * cleared at the start and set on each failing path, so it describes the request only after the
 * sequence has ended.
 */
#include "net/json_check.h"

#include <fmt/format.h>

#include <memory>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/request_watch.h"
#include "net/server_examination.h"

namespace qm {

std::string JsonCheck::Url() const {
  const ServiceConfig* c = engine().platform().services;
  if (!c || c->content_host.empty()) return {};
  return ServerExamination::RootUrl(c->content_host) + std::string(kPath);
}

Seq JsonCheck::IRequestWWW() {
  is_error_ = false;
  const std::string url = Url();
  Http* http = engine().platform().http;
  if (!http || url.empty()) {
    is_error_ = true;
    Debug::LogWarning("JsonCheck: no content server configured; the list is not asked for");
    co_return;
  }
  std::unique_ptr<HttpRequest> req = http->Get(url);
  if (!req) {
    is_error_ = true;
    Debug::LogWarning(url + "\n0 :the request could not be made");
    co_return;
  }
  bool timed_out = false;
  co_await ResponceCheckForTimeOutWWW(engine(), *req, kTimeout, &timed_out);
  // Covers a wait that ended without a finished request too; the code and body below are read only
  // from a finished one.
  if (timed_out || !req->Done()) {
    req->Abort();
    is_error_ = true;
    Debug::LogWarning(fmt::format("{}\n0 :no answer within {:g} s", url, kTimeout));
    co_return;
  }
  const long code = req->ResponseCode();
  if (req->Failed()) {
    is_error_ = true;
    Debug::LogWarning(fmt::format("{}\n{} :{}", url, code, req->Error()));
  } else if (code == 200 && req->Body().empty()) {
    // StringShaping would accept an empty text and clear the list, so an empty body is turned away
    // here.
    is_error_ = true;
    Debug::LogError(url + ": File To Empty!!");
  } else if (code == 200) {
    Debug::LogFormat("CheckAds: {0}", req->Body());
    if (std::string why; !StringShaping(req->Body(), &why)) {
      is_error_ = true;
      Debug::LogError(fmt::format("{}: the list is refused: {}", url, why));
    }
  } else {
    is_error_ = true;
    Debug::LogError(fmt::format("{}----->{}", url, code));
  }
}

namespace {
bool PlainName(std::string_view name) {
  if (name == "." || name == "..") return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // The cast makes bytes of non-ASCII text compare as 128 to 255, above the upper bound, whether
    // or not char is signed. A space is allowed.
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\') return false;
  }
  return true;
}
}  // namespace

bool JsonCheck::StringShaping(std::string_view value, std::string* why) {
  // The answer is often a file whose last line ends: that line end is no part of the last name.
  if (value.ends_with("\r\n"))
    value.remove_suffix(2);
  else if (value.ends_with('\n'))
    value.remove_suffix(1);
  std::vector<std::string> names;
  size_t start = 0;
  // Runs one step past the last byte so that the end of the text closes the last piece. In
  // "a.json,,b.json" the pieces are bytes 0 to 6 and 8 to 14; the empty one at 7 is dropped.
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] != ',') continue;
    if (i > start) {
      const std::string_view piece = value.substr(start, i - start);
      if (!PlainName(piece)) {
        if (why)
          *why = fmt::format("piece {} (bytes {} to {}) is not a plain file name", names.size() + 1,
                             start, i);
        return false;
      }
      names.emplace_back(piece);
    }
    start = i + 1;
  }
  // Assigned only after the loop, so a refusal halfway leaves the earlier list whole.
  jsonreads_ = std::move(names);
  for (const std::string& n : jsonreads_) Debug::LogFormat("JsonCheck Ads: {0}", n);
  return true;
}

}  // namespace qm
