/*
 * Drives a running engine from parsed script commands, acting as the player through simulated
 * pointer and text input and reading the engine's state back. SeedSave has to come first, before
 * the scene starts, when the script holds `set-pref` lines; Run then feeds the commands one by one
 * to RunCommand and stops at the first error text, an empty string meaning success. Commands that
 * advance the game do so through Frame, so the after-frame hook sees each step. Sounds collected
 * after a command that ran frames stay in `played_` for later checks. Questions about the player's
 * situation go to the scene's ScriptProbe, the rest to the engine and its platform services.
 */
#include "automation/script_runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/simads/sim_ad_network.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/text_field.h"
#include "engine/video_player.h"

namespace qm {

namespace {

// Preorder walk: a parent comes before its children, and siblings keep their order. An inactive or
// destroyed object cuts off its whole subtree, so testing active_self() alone is enough here; the
// parents were already found active on the way down.
void CollectShown(Object& o, std::vector<Object*>& out) {
  if (!o.active_self() || o.destroyed()) return;
  out.push_back(&o);
  for (const auto& c : o.children()) CollectShown(*c, out);
}

// For an object reached without walking down from the root, so the parents' state has to be asked
// for as well. active_self() would call a child of a hidden panel shown.
bool Shown(const Object& o) {
  return !o.destroyed() && o.ActiveInHierarchy();
}

bool HasTapArea(const Object& o) {
  return o.Get<TapArea2D>() || o.Get<TapArea3D>();
}

// An object may carry both kinds of tap area; one enabled area of either kind is enough.
bool TapAreaEnabled(const Object& o) {
  if (auto* t = o.Get<TapArea2D>(); t && t->enabled) return true;
  if (auto* t = o.Get<TapArea3D>(); t && t->enabled) return true;
  return false;
}

// Gives "[a, b]" for two entries and "[]" for none, so an empty list is still visible in a failure
// message.
std::string List(const std::vector<std::string>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i];
  return s + "]";
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// Rounds to the nearest whole frame, so a time shorter than half of kFrame gives 0 frames. Callers
// must cope with 0: Wait then runs nothing, while Until and Settle still check once.
int FramesFor(double seconds) {
  return static_cast<int>(std::llround(seconds / ScriptRunner::kFrame));
}

// Every object of that name in the loaded scenes, shown or not, in tree order.
void CollectNamed(Object& o, const std::string& name, std::vector<Object*>& out) {
  // Only destroyed objects end the walk. Inactive ones are kept and searched below, unlike in
  // CollectShown, so that callers can tell a hidden object from one that does not exist.
  if (o.destroyed()) return;
  if (o.name() == name) out.push_back(&o);
  for (const auto& c : o.children()) CollectNamed(*c, name, out);
}

// Loaded scenes come first and the persistent scene last. Callers that take the front entry
// therefore prefer an object of a loaded scene over a kept one of the same name.
std::vector<Object*> AllNamed(Engine& e, const std::string& name) {
  std::vector<Object*> out;
  for (const auto& s : e.scenes()) CollectNamed(s->root(), name, out);
  CollectNamed(e.persistent_scene().root(), name, out);
  return out;
}

// Why a named object cannot be tapped, for messages.
std::string WhyNotTappable(Engine& e, const std::string& name) {
  // Meant to be called after a search for a shown object with a tap area has failed. The causes
  // are ruled out in turn: no such name, then none of them shown; what remains is a shown object
  // without a tap area.
  const std::vector<Object*> all = AllNamed(e, name);
  if (all.empty())
    return fmt::format("no object named \"{}\" in scene {}", name, e.ActiveSceneName());
  bool any_shown = false;
  for (Object* o : all) any_shown = any_shown || Shown(*o);
  if (!any_shown) return fmt::format("\"{}\" is hidden", name);
  return fmt::format("\"{}\" has no tap area", name);
}

}  // namespace

// The order matters to callers: Tap and Drag search this list from the front, and the index given
// to `press` counts along it. Loaded scenes precede the persistent scene.
std::vector<Object*> ShownObjects(Engine& engine) {
  std::vector<Object*> out;
  for (const auto& s : engine.scenes()) CollectShown(s->root(), out);
  CollectShown(engine.persistent_scene().root(), out);
  return out;
}

// The shown object named `name` that carries a text field, or null.
Object* ShownTextField(Engine& e, std::string_view name);

// Depth-first search with an explicit stack, limited to the active scene; the persistent scene is
// not searched. Inactive objects are not skipped, so a controller on a hidden object is still
// found. The result points into the scene and is owned by it.
ScriptProbe* FindScriptProbe(Engine& engine) {
  Scene* s = engine.active_scene();
  if (!s) return nullptr;
  std::vector<Object*> stack{&s->root()};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (o->destroyed()) continue;
    // ScriptProbe is a separate interface that a component implements in addition to its own base,
    // so the dynamic_cast goes across the class hierarchy and yields null for components that lack
    // it.
    for (const auto& c : o->components())
      if (auto* p = dynamic_cast<ScriptProbe*>(c.get())) return p;
    // Pushed in reverse because the stack hands back the last entry first: children A, B, C are
    // pushed as C, B, A, and A with its whole subtree is visited before B.
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
      stack.push_back(it->get());
  }
  return nullptr;
}

// The standard search is the starting value of find_probe_. Probe() also accepts an empty function
// there and treats it as a scene without a controller.
ScriptRunner::ScriptRunner(Engine& engine, std::ostream& out)
    : engine_(engine), out_(out), find_probe_(FindScriptProbe) {}

// Looked up again on each call instead of being kept, because a scene change between two frames
// can replace the controller and leave a stored pointer dangling.
ScriptProbe* ScriptRunner::Probe() {
  return find_probe_ ? find_probe_(engine_) : nullptr;
}

std::string ScriptRunner::NoController() const {
  return fmt::format("no stage controller in scene {}", engine_.ActiveSceneName());
}

// The one place that advances the engine, by a fixed step, so a script's timing counts in frames
// and not in real time. Stepping elsewhere would bypass the after-frame hook.
void ScriptRunner::Frame() {
  engine_.Step(kFrame);
  if (after_frame_) after_frame_();
}

// Writes the values in script order, so a repeated key ends with its last value. A missing store
// is an error only if the script has a `set-pref` line. seeded_ is set even when there was nothing
// to write, and stays unset on the error path, which makes a later `set-pref` step fail in
// RunCommand.
std::string ScriptRunner::SeedSave(const Script& script) {
  PreferenceStore* prefs = engine_.platform().prefs;
  for (const Command& c : script.commands) {
    if (c.kind != CommandKind::SetPref) continue;
    if (!prefs) return "set-pref: no preference store";
    switch (c.pref_type) {
      // The cast relies on the parser having limited pref_number to the range of the key's type;
      // converting a double outside the int32_t range is undefined behaviour.
      case keys::StoreType::Int:
        prefs->SetInt(c.name, static_cast<int32_t>(c.pref_number));
        break;
      case keys::StoreType::Float:
        prefs->SetFloat(c.name, static_cast<float>(c.pref_number));
        break;
      case keys::StoreType::Text:
        prefs->SetString(c.name, c.text);
        break;
    }
  }
  seeded_ = true;
  return {};
}

// Ends at the first failing command, since later steps assume the state the earlier ones left.
// steps_passed counts the commands before the failure: if the fourth fails it is 3, exit_code is 1
// and the summary line is not written.
ScriptResult ScriptRunner::Run(const Script& script) {
  ScriptResult r;
  if (auto* audio = dynamic_cast<HeadlessAudio*>(engine_.platform().audio))
    played_ = audio->TakePlayed();  // what the start-up played counts as the step before
  for (const Command& c : script.commands) {
    std::string err = RunCommand(c);
    if (!err.empty()) {
      r.exit_code = 1;
      r.failure = fmt::format("{}:{}: {}: {}", script.file, c.line, c.source, err);
      return r;
    }
    ++r.steps_passed;
  }
  out_ << r.steps_passed << " steps passed\n";
  return r;
}

std::string ScriptRunner::RunCommand(const Command& c) {
  // Remembered so that the end of the method can tell whether the command advanced the game.
  const uint64_t first_frame = engine_.frame();
  std::string err;
  switch (c.kind) {
    case CommandKind::Tap:
      err = Tap(c.name);
      break;
    case CommandKind::TapAt:
      TapAt({static_cast<float>(c.x), static_cast<float>(c.y)});
      break;
    case CommandKind::Press:
      err = Press(c.name, c.number);
      break;
    case CommandKind::Drag:
      err = Drag(c);
      break;
    case CommandKind::Compose:
      if (Object* field = ShownTextField(engine_, c.name))
        err = TypeInto(*field, c, true);
      else
        err = fmt::format("compose: no shown text field \"{}\"", c.name);
      break;
    case CommandKind::Enter:
      err = Enter(c);
      break;
    case CommandKind::Move:
      // The move itself runs no frame here; one follows on success so the engine processes it
      // before the next command looks. After an error the scene is left at its current frame.
      if (ScriptProbe* p = Probe()) {
        err = p->MoveTo(c.number);
        if (err.empty()) Frame();
      } else {
        err = NoController();
      }
      break;
    case CommandKind::Wait:
      for (int i = FramesFor(c.seconds); i > 0; --i) Frame();
      break;
    case CommandKind::Settle:
      err = Settle(c.seconds);
      break;
    case CommandKind::Expect:
      err = Expect(c);
      break;
    case CommandKind::Until:
      // The check comes before each frame, so a condition that already holds costs no time, and
      // the last frame is still followed by a check. A limit of 2 frames gives up to three checks
      // and two frames; a limit of 0 gives one check. The `break` leaves only the loop, and err
      // keeps the last answer.
      for (int i = FramesFor(c.seconds);; --i) {
        err = Expect(c);
        if (err.empty() || i <= 0) break;
        Frame();
      }
      if (!err.empty()) err = fmt::format("still not so after {} s: {}", c.seconds, err);
      break;
    case CommandKind::Dump:
      err = Dump(c.name);
      break;
    case CommandKind::Log:
      out_ << c.text << "\n";
      break;
    case CommandKind::SetPref:
      // The value went into the save before the scene started; too late to write it now.
      if (!seeded_) err = "the save was not seeded before the scene started (SeedSave)";
      break;
    case CommandKind::Network:
      // What the device reports from now on; the game reads it when it next looks.
      if (Host* host = engine_.platform().host)
        host->MutableFacts().network_reachable = c.on;
      else
        err = "no host to report the network";
      break;
    case CommandKind::Ads:
      err = Ads(c);
      break;
    case CommandKind::Screenshot:
      if (!screenshot_)
        err = "no screenshot hook (this run cannot draw)";
      else if (std::string why; !screenshot_(c.text, &why))
        err = why.empty() ? "the screenshot failed" : why;
      break;
  }
  // A step that ran frames becomes "the previous step" whose sounds `expect sound` reads.
  if (engine_.frame() != first_frame)
    if (auto* audio = dynamic_cast<HeadlessAudio*>(engine_.platform().audio))
      played_ = audio->TakePlayed();
  return err;
}

// `reward` and `close` act on the ad that is playing and then run one frame so the game can react.
// Otherwise the command names an ad kind and a fill, which only configures the simulated network
// and runs no frame.
std::string ScriptRunner::Ads(const Command& c) {
  auto* ads = dynamic_cast<SimAdNetwork*>(engine_.platform().ad_mediation);
  if (!ads) return "no simulated ad network in this run";
  if (c.name == "reward") {
    if (ads->playing() != SimAdNetwork::Playing::Rewarded)
      return fmt::format("no rewarded ad is playing (the ad on screen is {})", ads->LastShown());
    if (!ads->Reward()) return "the reward of this rewarded ad was already granted";
    Frame();
    return {};
  }
  if (c.name == "close") {
    if (!ads->Close()) return "no rewarded ad or interstitial is playing";
    Frame();
    return {};
  }
  const auto kind = ParseSimAdKind(c.name);
  const auto fill = ParseSimFill(c.text);
  if (!kind || !fill) return fmt::format("ads: cannot read \"{} {}\"", c.name, c.text);
  ads->SetFill(*kind, *fill);
  return {};
}

// Takes two frames: the pointer is down for one step and up for the next. Setting both states
// before a single step would leave the engine seeing only the release. The hit test beforehand is
// for the log and does not affect the tap.
void ScriptRunner::TapAt(Vec2 screen) {
  if (Debug::Verbose()) {
    Object* hit = engine_.HitTest(screen);
    Debug::LogFormat("tap at ({:g}, {:g}) reaches {}", screen.x, screen.y,
                     hit ? hit->name() : std::string("nothing"));
  }
  engine_.SetPointer(true, screen);
  Frame();
  engine_.SetPointer(false, screen);
  Frame();
}

// Picks the first enabled match. If only disabled ones exist, the first of those is still tapped
// at its centre, as a player could do. Success means the tap was made, not that the object
// received it; a script checks the effect with `expect`.
std::string ScriptRunner::Tap(const std::string& name) {
  Object* target = nullptr;
  for (Object* o : ShownObjects(engine_)) {
    if (o->name() != name || !HasTapArea(*o)) continue;
    if (TapAreaEnabled(*o)) {
      target = o;
      break;
    }
    if (!target) target = o;
  }
  if (!target) return WhyNotTappable(engine_, name);
  TapAt(engine_.ScreenCenterOf(*target));
  return {};
}

// Keeps tree order, which is what gives the index in `press HANDLER N` its meaning. Tap areas are
// not examined here, so a button with a disabled one still takes up an index.
std::vector<Object*> ShownButtons(Engine& e, const std::string& handler) {
  std::vector<Object*> out;
  for (Object* o : ShownObjects(e))
    if (auto* b = o->Get<Button>(); b && b->on_click.Calls(handler)) out.push_back(o);
  return out;
}

std::string ScriptRunner::Press(const std::string& handler, int index) {
  const std::vector<Object*> buttons = ShownButtons(engine_, handler);
  // The index counts from 0: with two buttons, 0 and 1 are valid and 2 is reported along with both
  // names. A negative index turns into a huge unsigned value and fails the same test.
  if (static_cast<size_t>(index) >= buttons.size()) {
    if (buttons.empty()) return fmt::format("no shown button bound to {}", handler);
    std::vector<std::string> names;
    for (Object* o : buttons) names.push_back(o->name());
    return fmt::format("only {} shown button(s) bound to {}: {}", buttons.size(), handler,
                       List(names));
  }
  // Unlike Tap, a disabled tap area is an error here, because the command asks for this button's
  // handler and not just for a touch at its place.
  Object* b = buttons[static_cast<size_t>(index)];
  if (!TapAreaEnabled(*b))
    return fmt::format("button \"{}\" bound to {} has no enabled tap area", b->name(), handler);
  TapAt(engine_.ScreenCenterOf(*b));
  return {};
}

std::string ScriptRunner::Drag(const Command& c) {
  Object* target = nullptr;
  // Takes the first shown match with a tap area, whether or not that area is enabled.
  for (Object* o : ShownObjects(engine_))
    if (o->name() == c.name && HasTapArea(*o)) {
      target = o;
      break;
    }
  if (!target) return WhyNotTappable(engine_, c.name);
  const Vec2 from = engine_.ScreenCenterOf(*target);
  const Vec2 to{static_cast<float>(c.x), static_cast<float>(c.y)};
  // The press gets a frame of its own at the starting point, so the object there can receive it
  // before the pointer moves.
  engine_.SetPointer(true, from);
  Frame();
  // At least one step is made, which also keeps the division below from being by zero. With n = 4
  // the pointer visits 1/4, 1/2, 3/4 and the full distance; counting from 1 makes the last move
  // land on the target. With the press and release the drag takes n + 2 frames.
  const int n = std::max(1, drag_frames);
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    engine_.SetPointer(true, {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t)});
    Frame();
  }
  engine_.SetPointer(false, to);
  Frame();
  return {};
}

// The shown object named `name` that carries a text field, or null.
Object* ShownTextField(Engine& e, std::string_view name) {
  std::vector<Object*> shown;
  for (const auto& s : e.scenes()) CollectShown(s->root(), shown);
  CollectShown(e.persistent_scene().root(), shown);
  for (Object* o : shown)
    if (o->name() == name && o->Get<TextField>()) return o;
  return nullptr;
}

// Types through the platform's text input to whichever sink has the focus, so the field must hold
// the focus first. Text that was given but is empty is accepted; only missing text is an error.
std::string ScriptRunner::TypeInto(Object& field, const Command& c, bool compose) {
  if (!c.has_text) return fmt::format("enter {}: a text field needs the text to type", c.name);
  TextInput* input = engine_.platform().text_input;
  if (!input) return fmt::format("enter {}: this run has no text input", c.name);
  auto* f = field.Get<TextField>();
  // A field that already has the focus is not tapped again, so consecutive `enter` or `compose`
  // lines continue in it without another tap. The sink is compared once more after the tap,
  // because another object may cover the field and take the tap instead.
  if (input->sink() != f) {
    // Focused the way a player does it: a tap through the normal hit test.
    TapAt(engine_.ScreenCenterOf(field));
    if (input->sink() != f) {
      Object* hit = engine_.HitTest(engine_.ScreenCenterOf(field));
      return fmt::format("enter {}: the field did not take the focus (a tap there reaches {})",
                         c.name, hit ? "\"" + hit->name() + "\"" : "nothing");
    }
  }
  // A composition goes along with its length as counted by Utf8Length, since the byte size would
  // be too large for text outside ASCII. Committed text takes the other call.
  if (compose)
    input->sink()->OnTextComposition(c.text, static_cast<int>(Utf8Length(c.text)));
  else
    input->sink()->OnTextInput(c.text);
  Frame();
  return {};
}

// A shown text field takes precedence over a lock panel of the same name. For a panel, the
// controller turns the text into key objects and these are tapped one after another like any other
// object.
std::string ScriptRunner::Enter(const Command& c) {
  if (Object* field = ShownTextField(engine_, c.name)) return TypeInto(*field, c);
  ScriptProbe* p = Probe();
  if (!p) return NoController();
  std::string error;
  // Keeps "no text" apart from "empty text": only the missing one becomes nullopt, which asks the
  // controller for the panel's configured answer.
  const std::optional<std::string> text = c.has_text ? std::optional(c.text) : std::nullopt;
  const std::vector<Object*> keys = p->KeysFor(c.name, text, &error);
  if (!error.empty()) return error;
  const int gap = FramesFor(p->KeyGap());
  // Each key is checked just before its turn, because an earlier key may have closed the panel.
  // The gap runs only between keys: three keys make three taps and two gaps. The key pointers are
  // used across all these frames, so the objects have to stay alive until the last tap.
  for (size_t i = 0; i < keys.size(); ++i) {
    Object* k = keys[i];
    if (!Shown(*k))
      return fmt::format("key \"{}\" of panel {} is hidden (after {} keys)", k->name(), c.name, i);
    if (i > 0)
      for (int f = 0; f < gap; ++f) Frame();
    TapAt(engine_.ScreenCenterOf(*k));
  }
  return {};
}

// The order goes from the engine to the controller: during a scene change or before a scene has
// started, the controller's answer would not describe the scene to come. Once a controller exists
// its answer is final, and playing tweens are not considered.
std::string ScriptRunner::BusyReason() {
  if (engine_.scene_change_pending()) return "scene change pending";
  for (const auto& s : engine_.scenes())
    if (!s->started) return fmt::format("scene {} has not started yet", s->name());
  if (ScriptProbe* p = Probe()) return p->Busy();
  // Without a controller, a scene is busy while anything is still animating.
  if (size_t n = engine_.PlayingTweens()) return fmt::format("{} tween(s) playing", n);
  return {};
}

std::string ScriptRunner::Settle(double max_seconds) {
  // Idle for a few frames in a row: a step often waits a frame before its effect begins (a faded
  // move starts its cover one frame after the press), and that frame is not "taking input".
  constexpr int kQuietFrames = 3;
  const int max_frames = FramesFor(max_seconds);
  int quiet = 0;
  // A busy frame resets the count, so the quiet frames must be consecutive. A scene idle from the
  // start is checked at f = 0, 1 and 2 and returns after two frames. At the limit, being idle at
  // that moment is enough, so a limit of 0 works as a plain check.
  for (int f = 0;; ++f) {
    const std::string busy = BusyReason();
    quiet = busy.empty() ? quiet + 1 : 0;
    if (quiet >= kQuietFrames) return {};
    if (f >= max_frames) {
      if (busy.empty()) return {};
      return fmt::format("still busy after {:g} s: {}", max_seconds, busy);
    }
    Frame();
  }
}

// Lets scripts name addresses by placeholder instead of by a configured host. Without a service
// configuration the placeholders are replaced by nothing.
std::string ScriptRunner::WithHosts(const std::string& address) const {
  const ServiceConfig* services = engine_.platform().services;
  std::string out = address;
  const std::pair<const char*, std::string> hosts[] = {
      {"{app_host}", services ? services->app_host : std::string()},
      {"{content_host}", services ? services->content_host : std::string()}};
  for (const auto& [key, host] : hosts)
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + host.size()))
      out.replace(at, std::string_view(key).size(), host);
  return out;
}

// Returns an empty string when the check holds, otherwise the actual state for the failure
// message. It runs no frames, which lets `until` call it repeatedly. The first switch answers what
// the engine and services know; kinds that need the controller leave it and share one probe lookup
// before the second switch.
std::string ScriptRunner::Expect(const Command& c) {
  const std::string& name = c.name;
  switch (c.expect) {
    case ExpectKind::Scene: {
      const std::string now = engine_.ActiveSceneName();
      if (now == name) return {};
      std::string s = fmt::format("active scene is \"{}\"", now);
      if (!engine_.last_load_error().empty())
        s += fmt::format(" (last load of \"{}\": {})", engine_.last_requested_scene(),
                         engine_.last_load_error());
      return s;
    }
    case ExpectKind::Requested: {
      // The scene a load was last asked for, whether or not it could be built (a stage that
      // does not exist yet keeps the old scene active).
      const std::string& asked = engine_.last_requested_scene();
      if (asked == name) return {};
      if (asked.empty()) return "no scene load was requested";
      std::string s = fmt::format("the last scene requested is \"{}\"", asked);
      if (!engine_.last_load_error().empty())
        s += fmt::format(" (its load failed: {})", engine_.last_load_error());
      return s;
    }
    // With several objects of one name, `shown` needs one of them shown and `hidden` needs them
    // all hidden. A name that does not exist fails both, so a misspelt name cannot pass as hidden.
    case ExpectKind::Shown:
    case ExpectKind::Hidden: {
      const std::vector<Object*> all = AllNamed(engine_, name);
      if (all.empty())
        return fmt::format("no object named \"{}\" in scene {}", name, engine_.ActiveSceneName());
      const bool any_shown =
          std::any_of(all.begin(), all.end(), [](Object* o) { return Shown(*o); });
      if (c.expect == ExpectKind::Shown && !any_shown) {
        if (all.front()->active_self())
          return fmt::format("\"{}\" is hidden (a parent is hidden)", name);
        return fmt::format("\"{}\" is hidden", name);
      }
      if (c.expect == ExpectKind::Hidden && any_shown) return fmt::format("\"{}\" is shown", name);
      return {};
    }
    case ExpectKind::Lit:
    case ExpectKind::Unlit: {
      const std::vector<Object*> all = AllNamed(engine_, name);
      if (all.empty())
        return fmt::format("no object named \"{}\" in scene {}", name, engine_.ActiveSceneName());
      // How opaque the object is drawn: its sprite's (or label's) alpha times its group alpha.
      float most = 0;
      // The most opaque shown object decides. A group alpha of 0.8 with a sprite alpha of 0.6
      // gives 0.48, which is unlit; exactly 0.5 is unlit too. Hidden objects are skipped, so if
      // none is shown the value stays 0. An object with neither sprite nor label counts with its
      // group alpha alone.
      for (Object* o : all) {
        if (!Shown(*o)) continue;
        float a = o->WorldAlpha();
        if (auto* s = o->Get<Sprite>())
          a *= s->visible ? s->color.a : 0;
        else if (auto* l = o->Get<Label>())
          a *= l->visible ? l->color.a : 0;
        most = std::max(most, a);
      }
      const bool lit = most > 0.5f;
      if (lit == (c.expect == ExpectKind::Lit)) return {};
      return fmt::format("\"{}\" is drawn at alpha {:.2f}", name, most);
    }
    // Handled before the common probe lookup because it has a fallback: without a controller the
    // text comes from the label of the object named MessageLabel. Any part of the text may match.
    case ExpectKind::Text: {
      std::string text;
      if (ScriptProbe* p = Probe()) {
        text = p->MessageText();
      } else {
        Object* o = engine_.Find("MessageLabel");
        Label* l = o ? o->Get<Label>() : nullptr;
        if (!l) return NoController() + " and no MessageLabel with a label";
        text = l->PlainText();
      }
      if (text.find(c.text) != std::string::npos) return {};
      return fmt::format("message is \"{}\"", text);
    }
    case ExpectKind::Label: {
      std::vector<Object*> shown;
      for (const auto& sc : engine_.scenes()) CollectShown(sc->root(), shown);
      CollectShown(engine_.persistent_scene().root(), shown);
      std::vector<std::string> seen;
      // One matching label among several objects of that name is enough. The texts that did not
      // match are collected so the failure can show each of them.
      for (Object* o : shown)
        if (o->name() == name)
          if (auto* l = o->Get<Label>()) {
            if (l->PlainText().find(c.text) != std::string::npos) return {};
            seen.push_back(l->PlainText());
          }
      if (seen.empty()) return fmt::format("no shown object \"{}\" with a label", name);
      return fmt::format("the label of \"{}\" is \"{}\"", name, fmt::join(seen, "\", \""));
    }
    case ExpectKind::Pref:
    case ExpectKind::NoPref: {
      PreferenceStore* prefs = engine_.platform().prefs;
      if (!prefs) return "no preference store";
      bool found = false;
      // The comparison is on the store's text form of the value, whatever its type, and must match
      // in full. A number in the script therefore has to be written the way Describe prints it.
      const std::string v = prefs->Describe(name, &found);
      if (c.expect == ExpectKind::NoPref) {
        if (!found) return {};
        return fmt::format("\"{}\" is \"{}\"", name, v);
      }
      if (!found) return fmt::format("\"{}\" is not set", name);
      if (v != c.text) return fmt::format("\"{}\" is \"{}\"", name, v);
      return {};
    }
    case ExpectKind::Ad: {
      auto* ads = dynamic_cast<SimAdNetwork*>(engine_.platform().ad_mediation);
      if (!ads) return "no simulated ad network in this run";
      const std::string now = ads->LastShown();
      return now == name ? std::string() : fmt::format("the ad on screen is {}", now);
    }
    case ExpectKind::Video: {
      const std::vector<Object*> all = AllNamed(engine_, name);
      if (all.empty())
        return fmt::format("no object named \"{}\" in scene {}", name, engine_.ActiveSceneName());
      // Looks only at the first object of that name in tree order, shown or not.
      const VideoPlayer* v = all.front()->Get<VideoPlayer>();
      if (!v) return fmt::format("\"{}\" has no video player", name);
      const char* now = v->playing() ? "playing" : v->shown() ? "paused" : "stopped";
      // The state is compared before the clip is looked at, so a clip that failed to load is only
      // reported when the state is not the expected one.
      if (c.text == now) return {};
      if (!v->loaded())
        return fmt::format("\"{}\" has no clip (\"{}\" could not be loaded)", name, v->clip);
      return fmt::format("\"{}\" is {} at {:.2f} s of {:.2f} s", name, now, v->time(), v->length());
    }
    case ExpectKind::WebView:
    case ExpectKind::NoWebView: {
      const std::string url = WithHosts(name);
      const WebViews* views = engine_.platform().webviews;
      const WebView* front = views ? views->FrontView() : nullptr;
      // For this kind the address plays no part; any shown web view fails the check.
      if (c.expect == ExpectKind::NoWebView)
        return front ? fmt::format("a web view is shown at \"{}\"", front->url()) : std::string();
      if (!front) return "no web view is shown";
      if (front->url() == url) return {};
      return fmt::format("the web view shown is at \"{}\"", front->url());
    }
    case ExpectKind::Opened:
    case ExpectKind::NoOpened: {
      const std::string url = WithHosts(name);
      const auto* host = dynamic_cast<const HeadlessHost*>(engine_.platform().host);
      if (!host) return "no record of opened addresses (the host is not the headless service)";
      if (c.expect == ExpectKind::NoOpened)
        return host->opened.empty()
                   ? std::string()
                   : fmt::format("the device was asked to open {}", List(host->opened));
      // Any address in the host's record counts, not just the latest, so an address opened several
      // steps earlier still satisfies the check.
      if (std::find(host->opened.begin(), host->opened.end(), url) != host->opened.end()) return {};
      if (host->opened.empty()) return "the device was asked to open nothing";
      return fmt::format("the device was asked to open {}", List(host->opened));
    }
    case ExpectKind::Sound: {
      if (!dynamic_cast<HeadlessAudio*>(engine_.platform().audio))
        return "no sound record (audio is not the headless service)";
      // Reads the list kept by the last command that ran frames, not the audio service itself,
      // whose record was emptied when that list was taken.
      if (std::find(played_.begin(), played_.end(), name) != played_.end()) return {};
      if (played_.empty()) return "no sound played in the previous step";
      return fmt::format("the previous step played {}", List(played_));
    }
    case ExpectKind::Music: {
      auto* audio = dynamic_cast<HeadlessAudio*>(engine_.platform().audio);
      if (!audio) return "no music record (audio is not the headless service)";
      const std::string& now = audio->music();
      // `none` stands for the empty name the service reports when nothing plays. A named entry
      // must also not be paused, whereas `none` holds regardless of the pause state.
      const std::string want = name == "none" ? std::string() : name;
      if (now == want && (now.empty() || !audio->paused())) return {};
      if (now.empty()) return "no music is playing";
      if (now == want) return fmt::format("\"{}\" is paused with all audio", now);
      return fmt::format("the music playing is \"{}\"", now);
    }
    case ExpectKind::Button:
    case ExpectKind::NoButton: {
      const std::vector<Object*> buttons = ShownButtons(engine_, name);
      std::vector<std::string> why;
      // A button counts as tappable when its tap area is enabled and a hit test at its centre
      // returns that very object. One such button satisfies `button` and fails `no-button`; the
      // reasons the others were passed over are listed only if `button` finds none.
      for (Object* b : buttons) {
        if (!TapAreaEnabled(*b)) {
          why.push_back(fmt::format("\"{}\" has no enabled tap area", b->name()));
          continue;
        }
        Object* hit = engine_.HitTest(engine_.ScreenCenterOf(*b));
        if (hit != b) {
          why.push_back(fmt::format("\"{}\" is covered by {}", b->name(),
                                    hit ? Quoted(hit->name()) : std::string("nothing")));
          continue;
        }
        if (c.expect == ExpectKind::NoButton)
          return fmt::format("\"{}\" is shown and tappable", b->name());
        return {};
      }
      if (c.expect == ExpectKind::NoButton) return {};
      if (buttons.empty()) return fmt::format("no shown button bound to {}", name);
      return List(why);
    }
    case ExpectKind::Location:
    case ExpectKind::Closeup:
    case ExpectKind::Item:
    case ExpectKind::NoItem:
    case ExpectKind::Selected:
    case ExpectKind::Typing:
    case ExpectKind::NoTyping:
      break;
  }
  // Only the kinds that left the first switch with `break` get here. Without a controller they
  // fail, including the negative ones such as NoItem and NoTyping, since nothing can confirm them.
  ScriptProbe* p = Probe();
  if (!p) return NoController();
  switch (c.expect) {
    case ExpectKind::Location: {
      const int now = p->Location();
      return now == c.number ? std::string() : fmt::format("location is {}", now);
    }
    case ExpectKind::Closeup: {
      const std::string now = p->Closeup();
      // The script writes `none` where the probe returns an empty name, so "nothing open" can be
      // expected like any other value.
      const std::string want = name == "none" ? std::string() : name;
      if (now == want) return {};
      return now.empty() ? "no close-up is open" : fmt::format("close-up \"{}\" is open", now);
    }
    case ExpectKind::Selected: {
      const std::string now = p->SelectedItem();
      const std::string want = name == "none" ? std::string() : name;
      if (now == want) return {};
      return now.empty() ? "no item is selected" : fmt::format("\"{}\" is selected", now);
    }
    case ExpectKind::Item:
    case ExpectKind::NoItem: {
      const std::vector<std::string> items = p->Items();
      const bool has = std::find(items.begin(), items.end(), name) != items.end();
      if (has == (c.expect == ExpectKind::Item)) return {};
      return items.empty() ? "the inventory is empty" : "the inventory holds " + List(items);
    }
    case ExpectKind::Typing:
    case ExpectKind::NoTyping: {
      const bool typing = p->Typing();
      if (typing == (c.expect == ExpectKind::Typing)) return {};
      // Read only after the check has failed, to show how far the text had come.
      const std::string text = p->MessageText();
      if (typing) return fmt::format("the message window is still typing (\"{}\" so far)", text);
      if (text.empty()) return "the message window is not typing (it shows nothing)";
      return fmt::format("the message window is not typing (it shows \"{}\" in full)", text);
    }
    default:
      return {};
  }
}

// With a name, each object of that name is written, hidden ones as a single line without their
// contents. Without one, the tree of every loaded scene follows, and the persistent scene only if
// it has children.
std::string ScriptRunner::Dump(const std::string& name) {
  if (!name.empty()) {
    std::vector<Object*> all = AllNamed(engine_, name);
    if (all.empty())
      return fmt::format("no object named \"{}\" in scene {}", name, engine_.ActiveSceneName());
    for (Object* o : all) {
      if (Shown(*o))
        out_ << o->Dump(true);
      else
        out_ << name << " [hidden]\n";
    }
    return {};
  }
  for (const auto& s : engine_.scenes())
    out_ << "scene " << s->name() << ":\n" << s->root().Dump(true);
  if (engine_.persistent_scene().root().ChildCount() > 0)
    out_ << "kept across scenes:\n" << engine_.persistent_scene().root().Dump(true);
  return {};
}

}  // namespace qm
