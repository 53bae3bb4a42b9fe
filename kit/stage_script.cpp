/*
 * Runs a stage from rows of scene data: locks, starting items, tagged clear effects and drag
 * windows. Binding fills the rows and queues a check of every name they use; Awake then finds each
 * lock's panel component and closes what the lock guards. From there taps, back presses and the
 * frame update start sequences, while event lists reach the locks through numbered methods that
 * all go through FindLock. The progress counters intro_flg and clear_flg are shared by the back
 * button, the clear start and the drag watcher, so the order in which they are raised decides
 * which sequence a press starts.
 */
#include "kit/stage_script.h"

#include <fmt/format.h>

#include <charconv>

#include "core/btn_manager.h"
#include "core/item_manager.h"
#include "core/scene_objects.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "locks/number_panel.h"
#include "locks/toggle_panel.h"
#include "persistence/my_extention.h"
#include "platform/audio.h"
#include "platform/prefs.h"

namespace qm {

namespace {

// The lock methods an event list may call, with the lock's number in their names.
constexpr int kMaxLocks = 9;
// Pads the number to two digits, so "InputClear" with 3 gives "InputClear03", the spelling event
// lists must use.
std::string LockMethod(std::string_view stem, int n) {
  return fmt::format("{}{:02}", stem, n);
}

}  // namespace

// The line is kept because the checks run long after this record was read. The toggle and number
// pointers are not bound here; Awake derives them from the panel.
void BindLock(StageLock& l, Binder& b) {
  l.line = b.Line();
  b.Field("num", l.num);
  b.Field("name", l.name);
  b.Field("feed", l.feed);
  b.Ref("panel", l.panel);
  b.Ref("keys", l.keys);
  b.Ref("object", l.object);
  b.Ref("guards", l.guards);
  b.Ref("hide", l.hide);
  b.Field("then_open", l.then_open);
  b.Field("shown_by", l.shown_by);
  b.Field("fail_reset", l.fail_reset);
  b.Field("on_clear", l.on_clear);
  b.Field("on_fail", l.on_fail);
}

void StageScript::Bind(StageScript& self, Binder& b) {
  GameManager::Bind(self, b);
  b.List<StageLock>("locks", self.locks, BindLock);
  b.List<StartItem>("start_items", self.start_items, [](StartItem& s, Binder& sb) {
    sb.Field("item", s.item);
    sb.Field("when_pref", s.when_pref);
    sb.Ref("hide", s.hide);
  });
  b.List<ClearEffect>("clear_effects", self.clear_effects, [](ClearEffect& e, Binder& eb) {
    eb.Field("name", e.name);
    eb.Field("tag", e.tag);
    eb.Field("sound", e.sound);
    eb.Ref("forward", e.forward);
    eb.Ref("backward", e.backward);
    eb.Field("wait", e.wait);
    // The file holds the line as text, so it goes through a local string and is parsed at once,
    // with the record's line for later reports. The entry itself is looked up in the Verify step
    // below.
    std::string say;
    eb.Field("say", say);
    ParseLineRef(say, eb.Line(), e.say);
  });
  b.List<DragClear>("drag_clear", self.drag_clear, [](DragClear& d, Binder& db) {
    // The file names an object; the typed Ref fetches the DragMoveObject it carries, which is why
    // StageUpdate reads the position through owner().
    db.Ref("object", d.drag);
    db.Field("min", d.min);
    db.Field("max", d.max);
    db.Field("run", d.run);
  });
  // Names declared from C++ have no line in the scene file, so problems with them are reported at
  // the component's own line, taken while it is still being bound.
  const int line = b.Line();
  // Runs after every reference is resolved, even in a scene with problems, so pointers may be null
  // here. The lambda holds self by reference: the component must stay where it is until then.
  b.Verify([&self, line](SceneCheck& check) {
    for (auto& l : self.lines_) ResolveLine(self, *l, check, self.TypeName());
    for (ClearEffect& e : self.clear_effects) {
      ResolveLine(self, e.say, check, fmt::format("clear effect '{}'", e.tag));
      if (!e.sound.empty() && !check.Known(NameKind::Sound, e.sound))
        check.Report(e.say.line,
                     fmt::format("clear effect '{}': no sound entry '{}'", e.tag, e.sound));
    }
    for (const auto& s : self.sounds_)
      if (!check.Known(NameKind::Sound, *s))
        check.Report(line, fmt::format("{} plays the sound entry '{}', which does not exist",
                                       self.TypeName(), *s));
    for (const auto& m : self.music_)
      if (!check.Known(NameKind::Music, *m))
        check.Report(line, fmt::format("{} plays the music entry '{}', which does not exist",
                                       self.TypeName(), *m));
    for (const auto& c : self.closeups_)
      if (!IsCloseup(check, *c))
        check.Report(line, fmt::format("{} opens the close-up '{}', which does not exist",
                                       self.TypeName(), *c));
    for (const auto& i : self.items_)
      if (!IsItem(check, *i))
        check.Report(line, fmt::format("{} uses the item '{}', which is not in the item_setting",
                                       self.TypeName(), *i));
    for (const DragClear& d : self.drag_clear)
      if (!d.run.empty() && !self.HasOp(d.run))
        check.Report(line, fmt::format("drag_clear: the controller has no operation '{}'", d.run));
    self.VerifyLocks(check);
  });
}

// Works in two passes: the rows are checked one by one while their numbers are collected, then
// every event list in the scene is searched for calls to a number not collected. Problems are
// reported without stopping, so one lock can give several reports.
void StageScript::VerifyLocks(SceneCheck& check) const {
  std::set<int> nums;
  for (const StageLock& l : locks) {
    const std::string what = fmt::format("lock {}", l.num);
    // Lock methods are registered for 1 to kMaxLocks, so a lock outside that range could not be
    // called from an event list.
    if (l.num < 1 || l.num > kMaxLocks)
      check.Report(l.line, fmt::format("{}: num must be 1 to {}", what, kMaxLocks));
    // FindLock returns the first match, so a second lock with the same number would be out of
    // reach.
    if (!nums.insert(l.num).second)
      check.Report(l.line, fmt::format("{}: the number is used twice", what));
    if (l.feed != "direct" && l.feed != "pressed" && l.feed != "self")
      check.Report(l.line,
                   fmt::format("{}: feed must be direct, pressed or self, not '{}'", what, l.feed));
    if (!l.panel) {
      check.Report(l.line, fmt::format("{}: needs its 'panel'", what));
    } else {
      auto* tp = l.panel->Get<TogglePanel>();
      auto* np = l.panel->Get<NumberPanel>();
      if (l.feed == "direct" && !tp)
        check.Report(l.line, fmt::format("{}: the direct feed needs a toggle panel on '{}'", what,
                                         l.panel->name()));
      if (l.feed == "pressed" && !tp && !np)
        check.Report(l.line, fmt::format("{}: '{}' carries no toggle or number panel", what,
                                         l.panel->name()));
      if (l.feed == "pressed" && l.keys.empty())
        check.Report(l.line, fmt::format("{}: the pressed feed needs its 'keys'", what));
    }
    // Without on_clear the standard opening runs, and then_open is the close-up handed to it.
    if (l.on_clear.empty() && l.then_open.empty())
      check.Report(l.line, fmt::format("{}: needs 'then_open' (or its own 'on_clear')", what));
    for (const std::string* op : {&l.on_clear, &l.on_fail})
      if (!op->empty() && !HasOp(*op))
        check.Report(l.line, fmt::format("{}: the controller has no operation '{}'", what, *op));
    if (!l.then_open.empty() && !IsCloseup(check, l.then_open))
      check.Report(l.line, fmt::format("{}: no close-up '{}'", what, l.then_open));
  }
  // Every call of this controller's lock methods must have its lock.
  const std::string self(TypeName());
  auto scan = [&](const EventList& list) {
    for (const EventCall& c : list.calls()) {
      if (c.target != self) continue;
      for (std::string_view stem : {"InputAction", "InputClear", "InputFaild"}) {
        if (c.method.rfind(stem, 0) != 0) continue;
        // "InputClear07" leaves "07", which reads as 7. With no digits after the stem n stays 0, a
        // number no valid lock has, so the call is reported as well.
        int n = 0;
        const std::string digits = c.method.substr(stem.size());
        std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (!nums.count(n))
          check.Report(0, fmt::format("{}: calls {}.{}, but {} has no lock {} in its 'locks'",
                                      c.origin, self, c.method, self, n));
      }
    }
  };
  // These three component types are the callers looked at; a lock call in another kind of event
  // list would need its own scan here.
  for (Object* o : check.Objects()) {
    if (auto* b = o->Get<Button>()) scan(b->on_click);
    if (auto* t = o->Get<TogglePanel>()) scan(t->clear), scan(t->faild);
    if (auto* n = o->Get<NumberPanel>()) scan(n->clear), scan(n->faild);
  }
}

// --- names used from C++ ---

const LineRef& StageScript::UseLine(std::string written) {
  // Each line gets its own heap allocation, so the reference handed out stays valid when lines_
  // grows. The string lists below rely on the same thing, which lets stages keep the results as
  // reference members.
  auto ref = std::make_unique<LineRef>();
  ParseLineRef(written, 0, *ref);
  lines_.push_back(std::move(ref));
  return *lines_.back();
}
const std::string& StageScript::UseSound(std::string name) {
  sounds_.push_back(std::make_unique<std::string>(std::move(name)));
  return *sounds_.back();
}
const std::string& StageScript::UseCloseup(std::string name) {
  closeups_.push_back(std::make_unique<std::string>(std::move(name)));
  return *closeups_.back();
}
const std::string& StageScript::UseMusic(std::string name) {
  music_.push_back(std::make_unique<std::string>(std::move(name)));
  return *music_.back();
}
const std::string& StageScript::UseItem(std::string name) {
  items_.push_back(std::make_unique<std::string>(std::move(name)));
  return *items_.back();
}

// --- hooks ---

void StageScript::Awake() {
  StageController::Awake();
  for (StageLock& l : locks) {
    // Both pointers are null when the panel is missing or lacks the component; LockInput and
    // LockFailed choose their path by which one is set.
    l.toggle = l.panel ? l.panel->Get<TogglePanel>() : nullptr;
    l.number = l.panel ? l.panel->Get<NumberPanel>() : nullptr;
    // What the lock guards takes no tap until the lock opens.
    MyExtention::SetCollider(l.guards, false);
  }
}

void StageScript::TapBtnAction() {
  StageController::TapBtnAction();
  if (!ui || !ui->text) return;
  // A copy, so the tag compared and passed to OnTag stays the same even if the message window
  // moves on meanwhile.
  const std::string tag = ui->text->text_gimmic;
  if (tag.empty()) return;
  for (const ClearEffect& e : clear_effects)
    if (e.tag == tag) {
      // The coroutine takes its data as parameters and captures nothing, since captures would die
      // with the temporary lambda at the first wait. The effect is still a reference into
      // clear_effects, so that list must not change while the sequence runs.
      Run(
          [](StageScript& s, const ClearEffect& fx) -> Seq {
            s.EventMode(true);
            if (!fx.sound.empty()) s.audio().Play(fx.sound);
            for (Tween* t : fx.forward)
              if (t) t->PlayForward();
            for (Tween* t : fx.backward)
              if (t) t->PlayReverse();
            co_await Wait{fx.wait};
            s.EventMode(false);
            // A negative index means there is no entry to show. The text comes after event mode is
            // switched off again.
            if (fx.say.index >= 0) s.TextShow(fx.say);
          }(*this, e),
          e.name.empty() ? "ClearEffect " + tag : e.name);
      // The first effect with the tag wins, and OnTag is not called for it.
      return;
    }
  OnTag(tag);
}

void StageScript::BackBtnAction() {
  StageController::BackBtnAction();
  // With intro_steps at 1, the first press raises intro_flg from 0 to 1 and runs IntroStep(1);
  // later presses fall through to the clear chain.
  if (intro_flg < intro_steps) {
    ++intro_flg;
    // The default IntroStep returns an empty sequence; such a press is counted but starts nothing.
    if (Seq s = IntroStep(intro_flg); s.Valid())
      Run(std::move(s), fmt::format("Intro {}", intro_flg));
  } else if (clear_flg == 1) {
    // Raised before the joint sequence starts, so the next press goes on to StageClear. The handle
    // keeps further presses from starting a second StageClear while one is running.
    clear_flg = 2;
    Run(JointStep(), "Joint");
  } else if (clear_flg == 2 && !stage_clear_.Running()) {
    stage_clear_ = Run(StageClear(), "StageClear");
  }
  // The table gets the press whichever branch ran above, including intro presses.
  if (GimmicTable* t = stage_table()) t->Back(*this);
}

void StageScript::Gimmic(Object* obj3d, Object* obj2d) {
  StageController::Gimmic(obj3d, obj2d);
  if (!obj3d) return;
  for (StageLock& l : locks)
    if (!l.shown_by.empty() && l.shown_by == obj3d->name() && l.object) {
      // The panel lies over the scene; event mode keeps the toolbar away until it is answered.
      EventMode(true);
      l.object->SetActive(true);
    }
}

void StageScript::StageUpdate() {
  StageController::StageUpdate();
  for (const DragClear& d : drag_clear) {
    // Once clear_flg leaves 0 the watching ends, both for later frames and for the remaining rows
    // of this pass.
    if (!d.drag || clear_flg != 0) continue;
    const Vec3 p = d.drag->owner().local_position;
    // Only x and y count. With min (-50, 0) and max (50, 100), a drag at (50, 40) triggers and one
    // at (51, 40) does not.
    if (p.x >= d.min.x && p.x <= d.max.x && p.y >= d.min.y && p.y <= d.max.y) {
      clear_flg = 1;
      d.drag->pause_flg = true;
      RunOp(d.run);
    }
  }
}

// --- the stage pattern's sequences ---

void StageScript::GiveStartItems() {
  for (const StartItem& s : start_items) {
    // The condition applies only when exactly a key and a value are given; otherwise the item is
    // given unconditionally. A mismatch skips the whole row, so the objects it would hide stay
    // visible.
    if (s.when_pref.size() == 2 && prefs().GetString(s.when_pref[0]) != s.when_pref[1]) continue;
    for (Object* o : s.hide)
      if (o) o->SetActive(false);
    ItemGet(s.item, false);
  }
}

Seq StageScript::StandardStart() {
  co_await BaseStart();
  GiveStartItems();
  co_await UsualStart();
  UpscreenShow("TextUp", "upscreen");
  TextShow("Intro", -1);
}

Seq StageScript::ClearStart() {
  // Arms the back button for JointStep and stops the drag watcher.
  clear_flg = 1;
  if (btn) btn->top_limiter = btn->bottom_limiter = true;
  ScreenActive(false);
  // The top bar fades in a sequence of its own while the bottom one is awaited, so both take 1.5 s
  // together instead of 3 s in turn. Without a bottom bar this returns while the top may still be
  // fading.
  if (top_fade) Run(top_fade->FadeOut(1.5, 1), "top bar out");
  if (bottom_fade) co_await bottom_fade->FadeOut(1.5, 1);
}

Seq StageScript::ClearText(const LineRef* line) {
  if (bottom_fade) co_await bottom_fade->FadeIn(0.01f, 0);
  // Only the bottom limiter is released; the top one set by ClearStart stays on. The line pointer
  // is used after a wait, so what it points to must outlive this sequence, as a UseLine result
  // does.
  if (btn) btn->bottom_limiter = false;
  if (line)
    TextShow(*line);
  else
    TextShow("Clear", 0);
}

// --- locks ---

StageLock* StageScript::FindLock(int num) {
  // The pointer returned leads into locks and holds only as long as that vector is not resized. An
  // unknown number gives a warning and null, which callers must test.
  for (StageLock& l : locks)
    if (l.num == num) return &l;
  Warn(fmt::format("no lock {} in 'locks'", num));
  return nullptr;
}

void StageScript::LockInput(int num, int key) {
  StageLock* l = FindLock(num);
  if (!l) return;
  // The feed text and the panel found in Awake choose the path together; a pressed panel carrying
  // both components is treated as a toggle panel. A "self" lock ends in the warning, since its
  // panel takes its own keys.
  if (l->feed == "direct" && l->toggle) {
    l->toggle_feed.Input(*this, *l->toggle, key);
  } else if (l->feed == "pressed" && l->toggle) {
    l->toggle_feed.PressedInput(*this, *l->toggle, l->keys, key);
  } else if (l->feed == "pressed" && l->number) {
    NumberFeed::Input(*this, *l->number, l->keys, key);
  } else {
    Warn(fmt::format("lock {} cannot take key {} (feed '{}')", num, key, l->feed));
  }
}

void StageScript::LockCleared(int num) {
  StageLock* l = FindLock(num);
  if (!l) return;
  // A stage's own operation replaces the whole standard opening, so it must also do the hiding
  // that the rows below would have done.
  if (!l->on_clear.empty()) {
    RunOp(l->on_clear);
    return;
  }
  // An overlay is taken away at once, before the opening sequence starts.
  if (!l->shown_by.empty() && l->object) l->object->SetActive(false);
  for (Object* o : l->hide)
    if (o) o->SetActive(false);
  ToggleFeed::Cleared(*this, OpenLock(l->object, l->guards, l->then_open),
                      l->name.empty() ? fmt::format("OpenLock {:02}", num) : l->name);
}

void StageScript::LockFailed(int num) {
  StageLock* l = FindLock(num);
  if (!l) return;
  if (!l->on_fail.empty()) {
    RunOp(l->on_fail);
    return;
  }
  // A failed overlay lock is closed, not left open for another try: the player must tap the
  // shown_by object again. Event mode, switched on when the panel appeared, ends after one second,
  // just before the message.
  if (!l->shown_by.empty()) {
    Run(
        [](StageScript& s, Object* panel) -> Seq {
          s.EventMode(true);
          if (panel) panel->SetActive(false);
          co_await Wait{1.0};
          s.EventMode(false);
          s.TextShow("Common_01", 4);
        }(*this, l->object),
        "FaildEvent");
  } else if (l->number) {
    ToggleFeed::Failed(*this);
    // Passing null leaves the entry as it is; only fail_reset hands over the panel to be cleared.
    Run(NumberFeed::FaildEvent(*this, l->fail_reset ? l->number : nullptr), "FaildEvent");
  } else {
    ToggleFeed::Failed(*this);
  }
}

// The type must already be registered, because Method looks it up with at(), which throws
// otherwise. It must also derive from StageScript, since the component is cast to it unchecked.
void RegisterStageScriptMethods(ComponentRegistry& r, std::string_view type) {
  // The whole text must be a number: "3" passes, while "", "3a" and " 3" are refused.
  auto key_arg = [](const std::string& a) -> std::string {
    int v = 0;
    const char* end = a.data() + a.size();
    auto [p, ec] = std::from_chars(a.data(), end, v);
    return !a.empty() && ec == std::errc() && p == end ? "" : "expected a key number";
  };
  auto no_arg = [](const std::string& a) -> std::string {
    return a.empty() ? "" : "takes no argument";
  };
  // All the numbers are registered for every stage, whatever locks it has; VerifyLocks reports
  // calls to those without a lock.
  for (int n = 1; n <= kMaxLocks; ++n) {
    r.Method<StageScript>(
        type, LockMethod("InputAction", n),
        [n](StageScript& s, const std::string& a) {
          int key = 0;
          // The result is not tested because key_arg covers the format; text that is no number
          // would leave key at 0.
          std::from_chars(a.data(), a.data() + a.size(), key);
          s.LockInput(n, key);
        },
        key_arg);
    r.Method<StageScript>(
        type, LockMethod("InputClear", n),
        [n](StageScript& s, const std::string&) { s.LockCleared(n); }, no_arg);
    r.Method<StageScript>(
        type, LockMethod("InputFaild", n),
        [n](StageScript& s, const std::string&) { s.LockFailed(n); }, no_arg);
  }
}

}  // namespace qm
