// Web views over rectangles of the screen: a page loaded by address, shown and hidden, its
// page events, and whether links leave the app for the system's browser (always through the
// address rule of platform/host.h). The platform makes as many views as asked for.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/event.h"

namespace qm {

// Reference-screen pixels (1080 x 1920 portrait), origin top left, y down.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class WebView {
 public:
  virtual ~WebView() = default;
  // The rectangle the page fills.
  virtual void Attach(const ScreenRect& rect) = 0;
  // Starts loading `url` (raising page_started, then page_finished or page_error).
  virtual void Load(const std::string& url) = 0;
  virtual void StopLoading() = 0;
  // Shows the view, appearing over `transition_seconds`; Hide takes it away at once.
  virtual void Show(float transition_seconds) = 0;
  virtual void Hide() = 0;
  virtual bool Shown() const = 0;
  // The address last asked for (empty before any).
  virtual const std::string& url() const = 0;

  Event<const std::string& /*url*/> page_started;
  Event<int /*status code*/, const std::string& /*url*/> page_finished;
  Event<int /*error code*/, const std::string& /*message*/> page_error;
  // Asked before the view closes on its own (a page's close request); true allows it.
  std::function<bool()> should_close;
  // Links the player follows go to the system's browser (true) or load in the view (false).
  bool open_links_externally = true;
};

class WebViews {
 public:
  virtual ~WebViews() = default;
  virtual std::unique_ptr<WebView> Create() = 0;
};

}  // namespace qm
