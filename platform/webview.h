// A web view over a rectangle of the screen, with page events and links that leave the app.
#pragma once

#include <functional>
#include <string>

namespace qm {

class WebView {
 public:
  virtual ~WebView() = default;
  virtual void Open(const std::string& url, float x, float y, float w, float h) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  std::function<void(const std::string& event)> on_page_event;
};

}  // namespace qm
