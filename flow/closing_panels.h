// The closing panels the result and the ending scenes end on: the panel, the thank-you message
// and the review, sharing and home buttons, with the operations that show and hide them. When
// they come in is the scene controllers' business; what the buttons do is bound in the scenes.
#pragma once

#include "engine/object.h"
#include "loader/binder.h"

namespace qm {

struct ClosingPanels {
  Object* result_obj = nullptr;     // the panel
  Object* result_thanks = nullptr;  // the thank-you message
  Object* btn_home = nullptr;       // back to the title
  Object* result_review = nullptr;  // the review button
  Object* result_sns = nullptr;     // the sharing buttons

  // The five fields, under their own names, in the controller's fields.
  static void Bind(ClosingPanels& self, Binder& b);

  // The review, sharing and home buttons shown.
  void ShowButtons() const;
  // The panel hidden.
  void ResultClose() const;
  // The review button, the thank-you message and the sharing buttons hidden.
  void ReviewClose() const;
};

}  // namespace qm
