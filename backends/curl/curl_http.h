// The HTTP client on libcurl's multi interface: requests advance only in Update (one
// non-blocking step a frame). Only http:// and https:// addresses are taken, and a redirect
// never leaves https for http.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/http.h"

namespace qm {

namespace curl_detail {
struct Transfer;
}

class CurlHttp : public Http {
 public:
  CurlHttp();
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  std::unique_ptr<HttpRequest> Get(const std::string& url) override;
  std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form) override;
  std::unique_ptr<HttpRequest> Get(const std::string& url, const HttpOptions& options) override;
  std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form,
                                    const HttpOptions& options) override;
  void SetCaFile(const std::string& path) override { ca_file_ = path; }
  void Update() override;

  // Requests handed to curl and not yet finished or aborted.
  size_t InFlight() const override { return active_.size(); }

 private:
  std::unique_ptr<HttpRequest> Start(const std::string& url, const std::string* post_body,
                                     const HttpOptions& options);
  void Remove(curl_detail::Transfer& t);

  void* multi_ = nullptr;  // CURLM*
  std::string ca_file_;
  std::vector<std::shared_ptr<curl_detail::Transfer>> active_;
};

}  // namespace qm
