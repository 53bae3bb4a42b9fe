#include "backends/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

namespace qm {

namespace curl_detail {

// What one request shares with the client: the client drives the easy handle, the request
// object reads the outcome. Either may go first.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::string body;
  std::string error;
  long code = 0;
  bool done = false;
  bool failed = false;
  bool abort_requested = false;

  void Fail(std::string why) {
    done = true;
    failed = true;
    error = std::move(why);
  }
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

}  // namespace curl_detail

namespace {

using curl_detail::Transfer;

class CurlRequest : public HttpRequest {
 public:
  explicit CurlRequest(std::shared_ptr<Transfer> t) : t_(std::move(t)) {}
  ~CurlRequest() override { Abort(); }
  bool Done() const override { return t_->done; }
  bool Failed() const override { return t_->failed; }
  std::string Error() const override { return t_->error; }
  long ResponseCode() const override { return t_->code; }
  const std::string& Body() const override { return t_->body; }
  void Abort() override {
    if (t_->done) return;
    t_->abort_requested = true;
    t_->Fail("aborted");
  }

 private:
  std::shared_ptr<Transfer> t_;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->abort_requested) return 0;
  t->body.append(data, size * count);
  return size * count;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string EncodeForm(CURL* easy, const FormFields& form) {
  std::string out;
  auto add = [&](const std::string& text) {
    char* e = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
    if (e) {
      out += e;
      curl_free(e);
    }
  };
  for (const auto& [key, value] : form) {
    if (!out.empty()) out += '&';
    add(key);
    out += '=';
    add(value);
  }
  return out;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttp::CurlHttp() {
  GlobalInit();
  multi_ = curl_multi_init();
}

CurlHttp::~CurlHttp() {
  for (auto& t : active_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    if (!t->done) t->Fail("the HTTP client was closed");
  }
  active_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::unique_ptr<HttpRequest> CurlHttp::Get(const std::string& url) {
  return Start(url, nullptr, HttpOptions{});
}

std::unique_ptr<HttpRequest> CurlHttp::Post(const std::string& url, const FormFields& form) {
  return Post(url, form, HttpOptions{});
}

std::unique_ptr<HttpRequest> CurlHttp::Get(const std::string& url, const HttpOptions& options) {
  return Start(url, nullptr, options);
}

std::unique_ptr<HttpRequest> CurlHttp::Post(const std::string& url, const FormFields& form,
                                            const HttpOptions& options) {
  GlobalInit();
  CURL* scratch = curl_easy_init();
  std::string body = scratch ? EncodeForm(scratch, form) : std::string();
  if (scratch) curl_easy_cleanup(scratch);
  return Start(url, &body, options);
}

std::unique_ptr<HttpRequest> CurlHttp::Start(const std::string& url, const std::string* post_body,
                                             const HttpOptions& options) {
  auto t = std::make_shared<Transfer>();
  auto request = std::make_unique<CurlRequest>(t);
  bool https = StartsWithNoCase(url, "https://");
  if (!https && !StartsWithNoCase(url, "http://")) {
    t->Fail("only http:// and https:// addresses are allowed: '" + url + "'");
    return request;
  }
  if (!multi_) {
    t->Fail("the HTTP client could not start");
    return request;
  }
  if (!(options.timeout_seconds > 0.0) || !std::isfinite(options.timeout_seconds)) {
    t->Fail("the time-out must be a positive number of seconds");
    return request;
  }
  if (options.max_redirects < 0) {
    t->Fail("the redirect cap must not be negative");
    return request;
  }
  t->easy = curl_easy_init();
  if (!t->easy) {
    t->Fail("could not create a transfer for '" + url + "'");
    return request;
  }
  CURL* e = t->easy;
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption opt, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(e, opt, value);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, t->errbuf);
  set(CURLOPT_WRITEFUNCTION, &OnData);
  set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
  set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file_.empty()) set(CURLOPT_CAINFO, ca_file_.c_str());
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(options.timeout_seconds * 1000.0)));
  if (options.max_redirects > 0) {
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
  } else {
    set(CURLOPT_FOLLOWLOCATION, 0L);
  }
  for (const auto& [name, value] : options.headers) {
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      t->Fail("bad request header '" + name + "'");
      return request;
    }
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(t->headers, line.c_str());
    if (!next) {
      t->Fail("could not add the request header '" + name + "'");
      return request;
    }
    t->headers = next;
  }
  if (t->headers) set(CURLOPT_HTTPHEADER, t->headers);
  if (post_body) {
    set(CURLOPT_POSTFIELDSIZE, static_cast<long>(post_body->size()));
    set(CURLOPT_COPYPOSTFIELDS, post_body->c_str());
  }
  if (rc != CURLE_OK) {
    t->Fail(std::string("could not set up the request for '") + url +
            "': " + curl_easy_strerror(rc));
    return request;
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    t->Fail("could not start the request for '" + url + "'");
    return request;
  }
  active_.push_back(t);
  return request;
}

void CurlHttp::Remove(Transfer& t) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
  active_.erase(
      std::remove_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == &t; }),
      active_.end());
}

void CurlHttp::Update() {
  if (!multi_) return;
  auto* multi = static_cast<CURLM*>(multi_);
  // Aborted requests leave before curl is driven again, so nothing more is read for them.
  for (size_t i = active_.size(); i-- > 0;) {
    if (active_[i]->abort_requested) Remove(*active_[i]);
  }
  if (active_.empty()) return;
  int running = 0;
  CURLMcode mc = curl_multi_perform(multi, &running);
  if (mc != CURLM_OK) {
    std::string why = std::string("the HTTP client failed: ") + curl_multi_strerror(mc);
    while (!active_.empty()) {
      auto t = active_.back();
      Remove(*t);
      if (!t->done) t->Fail(why);
    }
    return;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    auto* t = static_cast<Transfer*>(priv);
    CURLcode result = msg->data.result;
    auto keep =
        std::find_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == t; });
    if (keep == active_.end()) continue;
    std::shared_ptr<Transfer> hold = *keep;
    Remove(*hold);
    if (hold->done) continue;  // aborted meanwhile
    if (result == CURLE_OK) {
      curl_easy_getinfo(hold->easy, CURLINFO_RESPONSE_CODE, &hold->code);
      hold->done = true;
    } else {
      std::string detail = hold->errbuf[0] ? hold->errbuf : curl_easy_strerror(result);
      hold->Fail(detail);
    }
  }
}

}  // namespace qm
