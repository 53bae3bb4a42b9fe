// The HTTP client on libcurl's multi interface, with its transfers on a worker thread of its own:
// the worker owns every curl handle and does all connecting, TLS and reading, while the main
// thread only hands requests over and, in Update, publishes what finished. Only http:// and
// https:// addresses are taken, and a redirect never leaves https for http.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"

namespace qm {

namespace curl_detail {
struct Transfer;
struct Shared;
}  // namespace curl_detail

// Every member is called on the thread that made the client (the game's main thread). A request's
// Done, Failed, Error, ResponseCode and Body change only inside Update, or when it is aborted, or
// when the client is destroyed (what was still unpublished then fails).
class CurlHttp : public Http {
 public:
  CurlHttp();
  // Stops and joins the worker; requests not yet published fail as closed.
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  std::unique_ptr<HttpRequest> Get(const std::string& url) override;
  std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form) override;
  std::unique_ptr<HttpRequest> Get(const std::string& url, const HttpOptions& options) override;
  std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form,
                                    const HttpOptions& options) override;
  void SetCaFile(const std::string& path) override { ca_file_ = path; }
  // Publishes the outcomes the worker has finished since the last call; never waits on it.
  void Update() override;

  // Requests started and not yet published or aborted.
  size_t InFlight() const override;

 private:
  std::unique_ptr<HttpRequest> Start(const std::string& url, const std::string* post_body,
                                     const HttpOptions& options);

  std::shared_ptr<curl_detail::Shared> shared_;
  std::thread worker_;
  std::string ca_file_;
  // Started and not yet published or aborted: the main thread's list.
  std::vector<std::shared_ptr<curl_detail::Transfer>> active_;
};

}  // namespace qm
