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

class Http {
 public:
  virtual ~Http() = default;
  virtual std::unique_ptr<HttpRequest> Get(const std::string& url) = 0;
  virtual std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form) = 0;
  virtual void Update() {}
};

}  // namespace qm
