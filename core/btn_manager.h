// The scene's button handler: every in-scene button calls one of its handlers, which plays the
// button's sound, checks its input limiter, forwards to the current controller and relocks its
// group for a moment. It owns the limiters and their timers; it does not own the buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"

namespace qm {

class BtnManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "BtnManager";
  // How long a press locks its group: in practice until the next frame.
  static constexpr double kLimitTime = 0.01;

  // --- limiters (all false when created) ---
  bool top_limiter = false;     // top bar: menu and hint buttons, item boxes
  bool bottom_limiter = false;  // bottom bar: move, tap, back, close
  bool system_limiter = false;  // panel buttons: menu close, hint window, clear, scene changes
  bool item_limiter = false;    // item boxes, besides top_limiter
  bool clear_limiter = false;   // set by the first clear press so its sound plays once
  // --- configuration ---
  std::string stamp_url;  // the sticker page opened by BtnStamp

  static void Bind(BtnManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Limiter sequences: set the limiter, wait, clear it; started on this object by the handlers.
  // A timer releases only a lock it took: not one already set (a stage's freeze) nor one that a
  // later AllBtnLimiter re-took (a scene change).
  Seq TopButtonLimiter(double wait_time);
  Seq BottomButtonLimiter(double wait_time);
  Seq SystemButtonLimiter(double wait_time);
  // Sets the four main limiters (not clear_limiter). Scene changes lock everything this way.
  void AllBtnLimiter(bool state);

  // The four main limiters as a scene change found them.
  struct Locks {
    bool top = false, bottom = false, system = false, item = false;
  };
  // AllBtnLimiter(true) for a scene change, returning what to give back if the change fails: the
  // locks a stage holds (its frozen bars). A press's momentary lock, whose timer the change
  // disowns, and the panel buttons' lock, taken for the press that asked for the change, are
  // given back released.
  Locks LockForSceneChange();
  // Gives the limiters back as LockForSceneChange found them (a scene change that failed).
  void Unlock(const Locks& before);

  // --- handlers ---
  void BtnMoveLeft();
  void BtnMoveRight();
  void BtnMoveCenter();
  void BtnTap();
  void BtnBack();
  void BtnClose();
  // The box number is the box object's name with every non-digit removed (0 if none is left).
  void BtnItemSelect(Object* item_box);
  void BtnItemSelect(std::string_view item_box_name);
  void BtnMenuShow();
  void BtnMenuClose();
  void BtnHintMenuShow();
  void BtnHintMenuClose();
  void BtnHint();
  void BtnHint2();
  void BtnAnswer();
  void BtnHintYes();
  void BtnHintNo();
  // Holds system_limiter until the controller's ShowJoint clears it.
  void BtnClear();
  void BtnTitle();
  void BtnStart();
  void BtnStageSelect();
  void BtnSelect();
  void BtnNext();
  void BtnRetry();
  void BtnOmake();
  // Opens stamp_url in the browser when it is an https address (anything else is warned about).
  void BtnStamp();

  // The back key (Escape, Backspace, a device's back button) over an open panel, as its close
  // button would: the hint window's "no video" notice first, then the hint window, then the menu.
  // False when no panel is open: the key is then the bottom bar's back or close button.
  bool BackKey();

  // The digits of a box name read as a number: "ItemBox03" gives 3, "Box" gives 0.
  static int BoxNumber(std::string_view item_box_name);

 private:
  void StartLimiter(Seq seq, const char* label);
  // Stops the music, plays `sound` and, unless the system limiter is set, leaves by `key` behind
  // the top cover's fade-in of `fade_time` seconds.
  void SceneButton(float music_fade, std::string_view sound, const std::string& key,
                   float fade_time);
  uint64_t lock_epoch_ = 0;  // bumped by AllBtnLimiter: running timers then leave the limiters
  // Whether the lock now on top_limiter / bottom_limiter was taken by a running timer.
  bool top_timed_ = false, bottom_timed_ = false;
};

}  // namespace qm
