#include "backends/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string_view>
#include <system_error>

namespace qm {

namespace curl_detail {

// What the main thread fixes before it hands a transfer over; nobody changes it afterwards.
struct Job {
  std::string url;
  bool https = false;
  bool post = false;
  std::string post_body;
  std::vector<std::string> header_lines;  // "Name: value", checked
  long timeout_ms = 0;
  int max_redirects = 0;
  std::string ca_file;
};

struct Outcome {
  bool failed = false;
  std::string error;
  long code = 0;
  std::string body;
};

// One request, shared by the request object, the client and the worker. Each part has one owner
// at a time: the job is the main thread's until it is handed over, the curl handles and `result`
// are the worker's until it puts the transfer on the finished list, and `done` and `shown` (what
// the request object reports) are only ever touched on the main thread.
struct Transfer {
  Job job;
  std::atomic<bool> abort_requested{false};

  // The worker's.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool added = false;  // easy is in the multi handle
  char errbuf[CURL_ERROR_SIZE] = {};
  Outcome result;

  // The main thread's.
  bool done = false;
  Outcome shown;

  void Fail(std::string why) {
    done = true;
    shown = Outcome{};
    shown.failed = true;
    shown.error = std::move(why);
  }
};

// What the client and its worker share, under `mu`. It outlives the client while any request
// object still holds it, so a request aborted after the client closed finds it.
struct Shared {
  std::mutex mu;
  CURLM* multi = nullptr;  // the worker's; here only to wake it, null once the worker is gone
  bool stopping = false;
  std::vector<std::shared_ptr<Transfer>> incoming;  // handed over, not yet taken by the worker
  std::vector<std::shared_ptr<Transfer>> finished;  // outcome ready, not yet published

  // With `mu` held. A wake-up sent while the worker is busy makes its next wait return at once.
  void Wake() {
    if (multi) curl_multi_wakeup(multi);
  }
};

}  // namespace curl_detail

namespace {

using curl_detail::Outcome;
using curl_detail::Shared;
using curl_detail::Transfer;

// How long the worker waits when curl has nothing sooner to do; a wake-up ends the wait early.
constexpr int kIdleWaitMs = 1000;
// The longest time-out handed to curl: 24 days, in milliseconds.
constexpr double kMaxTimeoutMs = 2147483647.0;

class CurlRequest : public HttpRequest {
 public:
  CurlRequest(std::shared_ptr<Transfer> t, std::shared_ptr<Shared> shared)
      : t_(std::move(t)), shared_(std::move(shared)) {}
  ~CurlRequest() override { Abort(); }
  bool Done() const override { return t_->done; }
  bool Failed() const override { return t_->shown.failed; }
  std::string Error() const override { return t_->shown.error; }
  long ResponseCode() const override { return t_->shown.code; }
  const std::string& Body() const override { return t_->shown.body; }
  void Abort() override {
    if (t_->done) return;
    t_->Fail("aborted");
    t_->abort_requested.store(true);
    if (shared_) {
      std::lock_guard lock(shared_->mu);
      shared_->Wake();
    }
  }

 private:
  std::shared_ptr<Transfer> t_;
  std::shared_ptr<Shared> shared_;  // null for a request refused before it was handed over
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// --- The worker's side -------------------------------------------------------------------------

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->abort_requested.load(std::memory_order_relaxed)) return 0;
  t->result.body.append(data, size * count);
  return size * count;
}

// Takes the transfer out of curl and frees its handles.
void Release(Transfer& t, CURLM* multi) {
  if (t.added) curl_multi_remove_handle(multi, t.easy);
  t.added = false;
  if (t.easy) curl_easy_cleanup(t.easy);
  t.easy = nullptr;
  if (t.headers) curl_slist_free_all(t.headers);
  t.headers = nullptr;
}

void FailResult(Transfer& t, std::string why) {
  t.result = Outcome{};
  t.result.failed = true;
  t.result.error = std::move(why);
}

// Sets up the easy handle and adds it to the multi handle; false (with the reason in the result)
// when that could not be done.
bool Begin(Transfer& t, CURLM* multi) {
  const curl_detail::Job& job = t.job;
  t.easy = curl_easy_init();
  if (!t.easy) {
    FailResult(t, "could not create a transfer for '" + job.url + "'");
    return false;
  }
  CURL* e = t.easy;
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption opt, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(e, opt, value);
  };
  set(CURLOPT_URL, job.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, job.https ? "https" : "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, t.errbuf);
  set(CURLOPT_WRITEFUNCTION, &OnData);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
  set(CURLOPT_PRIVATE, static_cast<void*>(&t));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!job.ca_file.empty()) set(CURLOPT_CAINFO, job.ca_file.c_str());
  set(CURLOPT_TIMEOUT_MS, job.timeout_ms);
  if (job.max_redirects > 0) {
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(job.max_redirects));
  } else {
    set(CURLOPT_FOLLOWLOCATION, 0L);
  }
  for (const std::string& line : job.header_lines) {
    curl_slist* next = curl_slist_append(t.headers, line.c_str());
    if (!next) {
      FailResult(t, "could not add the request header '" + line.substr(0, line.find(':')) + "'");
      return false;
    }
    t.headers = next;
  }
  if (t.headers) set(CURLOPT_HTTPHEADER, t.headers);
  if (job.post) {
    set(CURLOPT_POSTFIELDSIZE, static_cast<long>(job.post_body.size()));
    set(CURLOPT_COPYPOSTFIELDS, job.post_body.c_str());
  }
  if (rc != CURLE_OK) {
    FailResult(t, "could not set up the request for '" + job.url + "': " + curl_easy_strerror(rc));
    return false;
  }
  if (curl_multi_add_handle(multi, e) != CURLM_OK) {
    FailResult(t, "could not start the request for '" + job.url + "'");
    return false;
  }
  t.added = true;
  return true;
}

// The worker thread: takes new transfers, drops aborted ones, drives curl, and puts what ended
// on the finished list, until the client stops it. Then it frees every handle, the multi last.
void Work(Shared& shared, CURLM* multi) {
  std::vector<std::shared_ptr<Transfer>> running, ended;
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> fresh;
    {
      std::lock_guard lock(shared.mu);
      if (shared.stopping) break;
      fresh.swap(shared.incoming);
    }
    for (auto& t : fresh) {
      if (t->abort_requested.load()) continue;
      if (Begin(*t, multi)) {
        running.push_back(std::move(t));
      } else {
        Release(*t, multi);
        ended.push_back(std::move(t));
      }
    }
    // Aborted transfers leave before curl is driven again, so nothing more is read for them.
    std::erase_if(running, [&](const std::shared_ptr<Transfer>& t) {
      if (!t->abort_requested.load()) return false;
      Release(*t, multi);
      return true;
    });
    if (!running.empty()) {
      int still_running = 0;
      CURLMcode mc = curl_multi_perform(multi, &still_running);
      if (mc != CURLM_OK) {
        const std::string why = std::string("the HTTP client failed: ") + curl_multi_strerror(mc);
        for (auto& t : running) {
          Release(*t, multi);
          FailResult(*t, why);
          ended.push_back(std::move(t));
        }
        running.clear();
      }
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        const CURLcode result = msg->data.result;  // msg is invalid once the handle is removed
        auto it = std::find_if(running.begin(), running.end(),
                               [&](const auto& p) { return p.get() == priv; });
        if (it == running.end()) continue;
        std::shared_ptr<Transfer> t = std::move(*it);
        running.erase(it);
        if (result == CURLE_OK) {
          curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->result.code);
        } else {
          FailResult(*t, t->errbuf[0] ? t->errbuf : curl_easy_strerror(result));
        }
        Release(*t, multi);
        ended.push_back(std::move(t));
      }
    }
    if (!ended.empty()) {
      std::lock_guard lock(shared.mu);
      for (auto& t : ended) shared.finished.push_back(std::move(t));
      ended.clear();
    }
    // curl shortens the wait to its own next deadline (time-outs, retries).
    if (curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr) != CURLM_OK) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // never spin on a broken wait
    }
  }
  for (auto& t : running) Release(*t, multi);
  {
    std::lock_guard lock(shared.mu);
    shared.multi = nullptr;
  }
  curl_multi_cleanup(multi);
}

}  // namespace

// --- The main thread's side --------------------------------------------------------------------

CurlHttp::CurlHttp() : shared_(std::make_shared<Shared>()) {
  GlobalInit();
  CURLM* multi = curl_multi_init();
  if (!multi) return;
  shared_->multi = multi;
  try {
    worker_ = std::thread(Work, std::ref(*shared_), multi);
  } catch (const std::system_error&) {
    shared_->multi = nullptr;
    curl_multi_cleanup(multi);
  }
}

CurlHttp::~CurlHttp() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(shared_->mu);
      shared_->stopping = true;
      shared_->Wake();
    }
    worker_.join();
  }
  for (auto& t : active_) {
    if (!t->done) t->Fail("the HTTP client was closed");
  }
  active_.clear();
  std::lock_guard lock(shared_->mu);
  shared_->incoming.clear();
  shared_->finished.clear();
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
  const std::string body = QueryString(form);
  return Start(url, &body, options);
}

std::unique_ptr<HttpRequest> CurlHttp::Start(const std::string& url, const std::string* post_body,
                                             const HttpOptions& options) {
  auto t = std::make_shared<Transfer>();
  // What can be refused is refused here, at once, before anything is handed over.
  auto refuse = [&](std::string why) {
    t->Fail(std::move(why));
    return std::make_unique<CurlRequest>(t, nullptr);
  };
  const bool https = StartsWithNoCase(url, "https://");
  if (!https && !StartsWithNoCase(url, "http://")) {
    return refuse("only http:// and https:// addresses are allowed: '" + url + "'");
  }
  if (!worker_.joinable()) return refuse("the HTTP client could not start");
  if (!(options.timeout_seconds > 0.0) || !std::isfinite(options.timeout_seconds)) {
    return refuse("the time-out must be a positive number of seconds");
  }
  if (options.max_redirects < 0) return refuse("the redirect cap must not be negative");
  curl_detail::Job& job = t->job;
  for (const auto& [name, value] : options.headers) {
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      return refuse("bad request header '" + name + "'");
    }
    job.header_lines.push_back(name + ": " + value);
  }
  job.url = url;
  job.https = https;
  if (post_body) {
    job.post = true;
    job.post_body = *post_body;
  }
  // Bounded so that an enormous time-out still converts to a number curl can take.
  job.timeout_ms =
      static_cast<long>(std::min(std::ceil(options.timeout_seconds * 1000.0), kMaxTimeoutMs));
  job.max_redirects = options.max_redirects;
  job.ca_file = ca_file_;

  active_.push_back(t);
  {
    std::lock_guard lock(shared_->mu);
    shared_->incoming.push_back(t);
    shared_->Wake();
  }
  return std::make_unique<CurlRequest>(std::move(t), shared_);
}

void CurlHttp::Update() {
  std::vector<std::shared_ptr<Transfer>> finished;
  {
    std::lock_guard lock(shared_->mu);
    finished.swap(shared_->finished);
  }
  for (auto& t : finished) {
    if (t->done) continue;  // aborted meanwhile
    t->shown = std::move(t->result);
    t->done = true;
  }
  std::erase_if(active_, [](const std::shared_ptr<Transfer>& t) { return t->done; });
}

size_t CurlHttp::InFlight() const {
  return static_cast<size_t>(
      std::count_if(active_.begin(), active_.end(), [](const auto& t) { return !t->done; }));
}

}  // namespace qm
