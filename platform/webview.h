// Web views over rectangles of the screen: a page loaded by address, shown and hidden, its
// page events, and whether links leave the app for the system's browser (always through the
// address rule of platform/host.h). The platform makes as many views as asked for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/renderer.h"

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

// The primary pointer as a frame sees it, in reference-screen pixels.
struct WebPointer {
  bool held = false;
  bool down_this_frame = false;
  bool up_this_frame = false;
  Vec2 position;
};

class WebViews {
 public:
  virtual ~WebViews() = default;
  virtual std::unique_ptr<WebView> Create() = 0;

  // Once a frame, before the scene sees the pointer: the views advance their loading and follow
  // the pointer. True when a press lands on a shown view: the press is the view's, not the
  // scene's (a web view lies over the whole game). Nothing by default.
  virtual bool Frame(const WebPointer& pointer) {
    (void)pointer;
    return false;
  }
  // Adds what the shown views draw, over everything else, back to front. The items stay valid
  // until the next Frame. Nothing by default (a platform whose views draw themselves).
  virtual void AppendDrawItems(std::vector<DrawItem>& out) const { (void)out; }
  // The shown view in front, or null.
  virtual const WebView* FrontView() const { return nullptr; }
};

}  // namespace qm
