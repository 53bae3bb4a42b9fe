// Plays a parsed walkthrough script against a running Engine: taps and drags go through the
// engine's normal pointer input and hit tests, time advances only by fixed 60 Hz frames, checks
// read the scene, the audio record, the preference store and the scene's ScriptProbe. It does not
// load content or pick the start scene; the App does.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "automation/script.h"
#include "automation/script_probe.h"
#include "engine/engine.h"

namespace qm {

// What the commands do (every frame is exactly kFrame seconds of game time):
//   tap NAME          pointer down one frame, up the next, at the centre of the first shown object
//                     NAME with a tap area (an enabled one preferred); whatever covers it gets it
//   tap-at X Y        the same at a reference-screen point (1080x1920, origin top left)
//   press HANDLER [N] tap the N-th (0-based, default 0) shown button, in tree order, whose
//                     on_click calls HANDLER; fails when it has no enabled tap area
//   drag NAME X Y     down on NAME, drag_frames frames moving to X Y, release one frame later
//   enter PANEL [TEXT] tap the keys the probe names, KeyGap() apart
//   move N            the probe's numbered move, then one frame
//   wait SECONDS      round(SECONDS * 60) frames
//   settle [MAX]      frames until no scene change is pending, every scene has started and the
//                     probe reports nothing busy (without a probe: no tween playing); MAX 30 s
//   screenshot FILE   writes a PNG of the current frame through the screenshot hook (fails
//                     without one); runs no frame
//   expect sound NAME a sound started during the latest command that ran frames (checks, logs
//                     and dumps run none, so several checks may follow one action)
//   expect button H   a shown button calling H with an enabled tap area that the hit test at its
//                     centre reaches (not covered)
//   expect music NAME the music entry playing now (none: no entry), audio not paused
//   expect typing     the probe's message window is still typing its text (no-typing: it is not)
//   expect webview URL the shown web view in front last asked for URL (no-webview: none is shown)
//   expect opened URL the device was asked to open URL in its browser during the run (no-opened:
//                     it was asked to open nothing)
//   network on|off    what the device reports as its network reachability from now on; runs no
//                     frame (as the first command, the start scene's first frame already sees it)
//   ads rewarded|interstitial ready|none|fail-load|fail-show
//                     the simulated ad network's fill for that kind from now on (ads of the kind
//                     already loaded expire on none/fail-load and are filled again when it turns
//                     back); runs no frame
//   ads reward        the playing rewarded ad's countdown ran out: its reward is granted (fails
//                     when none plays or it was granted); then one frame
//   ads close         the player closes the rewarded ad or interstitial playing (a rewarded ad
//                     closed before its reward grants none; the interstitial's close delay does
//                     not hold the script); fails when none plays; then one frame
//   expect ad NAME    the topmost ad on screen now: rewarded or interstitial while one plays, else
//                     the more recently shown of a visible banner and rectangle, else none
//   set-pref KEY VAL  written by SeedSave before the start scene is loaded; as a step it only
//                     checks that SeedSave ran
// The other checks read the scene (scene, shown, hidden), the preference store (pref, no-pref),
// or the probe (location, closeup, item, no-item, selected, text); `expect text` without a probe
// reads the Label of the object "MessageLabel".
struct ScriptResult {
  int exit_code = 0;  // 0 every step passed, 1 a step failed
  int steps_passed = 0;
  std::string failure;  // "file:line: command: what was found", empty when passed
};

class ScriptRunner {
 public:
  static constexpr double kFrame = 1.0 / 60;

  // `out` receives log and dump lines and the closing "N steps passed"; failures are returned
  // (and not printed) so the caller decides where they go.
  ScriptRunner(Engine& engine, std::ostream& out);

  // How the runner finds the active scene's probe; the default is FindScriptProbe.
  void SetProbeFinder(std::function<ScriptProbe*(Engine&)> f) { find_probe_ = std::move(f); }

  // Writes the current frame as a PNG to `file`; false with the reason in `error`.
  using ScreenshotHook = std::function<bool(const std::string& file, std::string* error)>;
  void SetScreenshotHook(ScreenshotHook h) { screenshot_ = std::move(h); }
  // Called after every frame the runner steps (a window draws and takes its events there).
  void SetFrameHook(std::function<void()> h) { after_frame_ = std::move(h); }

  // Writes the script's set-pref values into the preference store, each with its key's type.
  // Call it before the start scene is loaded, so that the scene's creation and start sequence read
  // them. Returns an error text, empty on success.
  std::string SeedSave(const Script& script);
  // Runs every command in order; stops at the first failing one.
  ScriptResult Run(const Script& script);
  // Runs one command. Returns an error text (what was found instead), empty when it passed.
  std::string RunCommand(const Command& c);

  // Frames used to move the pointer during a drag (then one more frame to release).
  int drag_frames = 10;

 private:
  void Frame();
  void TapAt(Vec2 screen);
  std::string Tap(const std::string& name);
  std::string Press(const std::string& handler, int index);
  std::string Drag(const Command& c);
  std::string Enter(const Command& c);
  // `enter FIELD TEXT` on a text field: focuses it with a tap, then types TEXT (`compose`:
  // shows TEXT as the input method's composition instead, with its cursor at the end).
  std::string TypeInto(Object& field, const Command& c, bool compose = false);
  std::string Settle(double max_seconds);
  std::string Ads(const Command& c);
  std::string Expect(const Command& c);
  // An address of `expect webview` or `expect opened` with "{app_host}" and "{content_host}"
  // replaced by the configured hosts (the reference server's port differs from run to run).
  std::string WithHosts(const std::string& address) const;
  std::string Dump(const std::string& name);
  // Why the scene does not take input now, empty when it does.
  std::string BusyReason();
  std::string NoController() const;
  ScriptProbe* Probe();

  Engine& engine_;
  std::ostream& out_;
  std::function<ScriptProbe*(Engine&)> find_probe_;
  ScreenshotHook screenshot_;
  std::function<void()> after_frame_;
  std::vector<std::string> played_;  // sounds started during the last command that ran frames
  bool seeded_ = false;              // SeedSave ran
};

// Shown objects of every loaded scene (and those kept across scenes), depth first in tree order.
std::vector<Object*> ShownObjects(Engine& engine);
// Shown objects whose Button's on_click calls `handler` (e.g. "BtnBack"), in tree order: what
// `press` chooses from (keyboard shortcuts of a window use it too).
std::vector<Object*> ShownButtons(Engine& engine, const std::string& handler);

}  // namespace qm
