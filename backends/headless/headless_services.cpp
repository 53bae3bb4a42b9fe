/*
 * Notes the method and address of each request in requested, then returns one that has already
 * failed; a Post's form is not recorded.
 */
#include "backends/headless/headless_services.h"

namespace qm {

namespace {
class FailedRequest : public HttpRequest {
 public:
  // True from the start, so a caller polling for the end needs no Update first.
  bool Done() const override { return true; }
  bool Failed() const override { return true; }
  std::string Error() const override { return "network unreachable (headless)"; }
  long ResponseCode() const override { return 0; }
  const std::string& Body() const override { return body_; }
  void Abort() override {}

 private:
  // Body returns a reference, so the string has to live as long as the request.
  std::string body_;
};
}  // namespace

std::unique_ptr<HttpRequest> OfflineHttp::Get(const std::string& url) {
  requested.push_back("GET " + url);
  return std::make_unique<FailedRequest>();
}

std::unique_ptr<HttpRequest> OfflineHttp::Post(const std::string& url, const FormFields&) {
  requested.push_back("POST " + url);
  return std::make_unique<FailedRequest>();
}

}  // namespace qm
