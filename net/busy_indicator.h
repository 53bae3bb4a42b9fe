// The system's small busy indicator shown while a report is being sent. The game draws none of its
// own on this platform; the indicator keeps its state so a front end (or a test) can follow it.
#pragma once

namespace qm {

class BusyIndicator {
 public:
  void Show() {
    shown_ = true;
    ++shows_;
  }
  void Hide() { shown_ = false; }
  bool shown() const { return shown_; }
  int shows() const { return shows_; }  // times it was shown so far

 private:
  bool shown_ = false;
  int shows_ = 0;
};

}  // namespace qm
