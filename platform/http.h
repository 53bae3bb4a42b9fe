// The HTTP client: GET and POST of a URL-encoded form, polled frame by frame. A request object
// reports done, error and response code; its body is text or bytes. Nothing here blocks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class HttpRequest {
 public:
  virtual ~HttpRequest() = default;
  virtual bool Done() const = 0;
  virtual bool Failed() const = 0;  // transport error (no answer)
  virtual std::string Error() const = 0;
  virtual long ResponseCode() const = 0;
  virtual const std::string& Body() const = 0;  // raw bytes
  virtual void Abort() = 0;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// How one request is made. A request that has not finished within the time-out fails.
struct HttpOptions {
  HttpHeaders headers;
  int max_redirects = 5;  // redirects followed at most; 0: a redirect is returned as the answer
  double timeout_seconds = 30.0;
};

// "k=v&k2=v2" with every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) percent-encoded.
std::string QueryString(const FormFields& fields);

class Http {
 public:
  virtual ~Http() = default;
  virtual std::unique_ptr<HttpRequest> Get(const std::string& url) = 0;
  virtual std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form) = 0;
  // With options; a client with no network has nothing to apply them to and ignores them.
  virtual std::unique_ptr<HttpRequest> Get(const std::string& url, const HttpOptions&) {
    return Get(url);
  }
  virtual std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form,
                                            const HttpOptions&) {
    return Post(url, form);
  }
  // The certificate authorities trusted for https (a file of PEM certificates); empty: the
  // system's. Peer and host name are always verified.
  virtual void SetCaFile(const std::string& path) { (void)path; }
  virtual void Update() {}
  // Requests started and not yet finished or aborted. While any is in flight a headless run paces
  // its clock to real time, so time-outs mean what they mean in play.
  virtual size_t InFlight() const { return 0; }
};

}  // namespace qm
