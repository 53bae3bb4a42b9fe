/*
 * Runs a scene's puzzles from data: a tap or a name picks a row, and the row's fields say which
 * items, objects, sounds, close-ups and texts change. Bind reads the rows and toggles, and
 * VerifyNames then checks their names against the scene and turns written text references into
 * entry indexes, which must happen before a line can be spoken. In play, Tap tries toggles and
 * then rows, while RunRow reaches a row by name; both end in Do, which tests the conditions and
 * either carries out the steps or hands over to Else. Laid items, counters and finished rows are
 * remembered between calls, and Back takes laid items up again.
 */
#include "core/gimmic_table.h"

#include <fmt/format.h>

#include <charconv>

#include "core/game_manager.h"
#include "core/item_manager.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "loader/component_registry.h"
#include "persistence/my_extention.h"
#include "platform/prefs.h"

namespace qm {

namespace {

// Switches only the sprite's visibility. The object stays active, unlike with the row's hide and
// show lists.
void SetDrawn(Object* o, bool on) {
  if (!o) return;
  if (auto* s = o->Get<Sprite>()) s->visible = on;
}

bool Shown(const Object* o) {
  return o && o->active_self();
}

// A row's line. Said with no close-up in view (a thing standing in a location, tapped), it gets
// the empty close-up "TextUp" behind it first, as the intro's lines do: the window then has its
// back button, Escape closes it, and it cannot be carried to another location under the move
// buttons.
void SayLine(GameManager& gm, const LineRef& line) {
  // A row without a line, or one whose reference was not resolved, says nothing here and opens no
  // close-up.
  if (line.index < 0) return;
  if (gm.up_screen && gm.up_screen->now_up.empty() && gm.up_screen->HasUpscreen("TextUp"))
    gm.UpscreenShow("TextUp", "soundoff");
  gm.TextShow(line.event, line.index);
}

void BindRow(GimmicRow& r, Binder& b) {
  // Set before the two ParseLineRef calls below, which copy it so that later reports can point at
  // the row.
  r.line = b.Line();
  b.Field("tap", r.tap);
  b.Field("name", r.name);
  b.Field("stage_min", r.stage_min);
  b.Field("stage_max", r.stage_max);
  b.Field("once", r.once);
  b.Field("optional", r.optional);
  b.Field("needs", r.needs);
  std::string else_say, say;
  b.Field("else_say", else_say);
  ParseLineRef(else_say, r.line, r.else_say);
  b.Field("else_open", r.else_open);
  b.Field("else_run", r.else_run);
  b.Field("text_close", r.text_close);
  b.Field("use", r.use);
  b.Ref("hide", r.hide);
  b.Ref("show", r.show);
  b.Ref("draw", r.draw);
  b.Ref("undraw", r.undraw);
  b.Ref("taps_on", r.taps_on);
  b.Ref("taps_off", r.taps_off);
  b.Field("pref", r.pref);
  b.Field("sound", r.sound);
  b.Field("toggle", r.toggle);
  b.Field("toggle_to", r.toggle_to);
  b.List<LayOption>("lay", r.lay, [](LayOption& o, Binder& lb) {
    lb.Field("item", o.item);
    lb.Ref("show", o.show);
  });
  b.Field("give", r.give);
  b.Field("take", r.take);
  b.Field("open", r.open);
  b.Field("say", say);
  ParseLineRef(say, r.line, r.say);
  b.Field("fade", r.fade);
  b.Field("count", r.count);
  b.Field("of", r.of);
  b.Field("done", r.done);
  b.Field("then", r.then);
  b.Field("run", r.run);
  b.Field("arg", r.arg);
}

void BindToggle(GimmicToggle& t, Binder& b) {
  t.line = b.Line();
  b.Field("name", t.name);
  b.Ref("open", t.open);
  b.Ref("closed", t.closed);
  b.Field("sound", t.sound);
  b.Field("tap_closes", t.tap_closes);
  b.Field("back_closes", t.back_closes);
}

// The controller the table works for: the scene's first GameManager (or subclass).
const GameManager* ControllerOf(const SceneCheck& check) {
  for (Object* o : check.Objects())
    if (auto* gm = o->Get<GameManager>()) return gm;
  return nullptr;
}

}  // namespace

// A close-up is an object directly under an UpscreenManager's object, or one level deeper under a
// child of it named "Common". Several objects may share the name; one in the right place is
// enough.
bool IsCloseup(const SceneCheck& check, std::string_view name) {
  for (Object* o : check.Named(name)) {
    if (!o->parent()) continue;
    const Object* p = o->parent();
    if (p->Get<UpscreenManager>() ||
        (p->name() == "Common" && p->parent() && p->parent()->Get<UpscreenManager>()))
      return true;
  }
  return false;
}

bool IsItem(const SceneCheck& check, std::string_view name) {
  for (Object* o : check.Objects())
    if (auto* im = o->Get<ItemManager>())
      for (const ItemData& d : im->item_setting.data)
        if (d.sprite_name == name) return true;
  return false;
}

// Stores only the event part; the label stays in ref.written until ResolveLine can look it up in
// the controller's texts. The split is at the last dot, so "a.b.c" gives event "a.b" and leaves
// label "c".
void ParseLineRef(const std::string& text, int line, LineRef& ref) {
  ref = {};
  ref.written = text;
  ref.line = line;
  if (text.empty()) return;
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos) {
    ref.event = text;
    return;
  }
  ref.event = text.substr(0, dot);
}

// Sets ref.index only after all checks pass; a failed one is reported and leaves the index as it
// was, so SayLine can skip the line.
void ResolveLine(const GameManager& gm, LineRef& ref, SceneCheck& check, std::string_view what) {
  if (ref.empty()) return;
  const size_t dot = ref.written.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == ref.written.size()) {
    check.Report(ref.line, fmt::format("{}: '{}' must be Event.label", what, ref.written));
    return;
  }
  const std::string label = ref.written.substr(dot + 1);
  const TextEvent* ev = gm.FindText(ref.event);
  if (!ev) {
    check.Report(ref.line, fmt::format("{}: '{}' names the text event '{}', which is not in the "
                                       "controller's stage_text",
                                       what, ref.written, ref.event));
    return;
  }
  int index = -1;
  const char* end = label.data() + label.size();
  // A label that is wholly a number is taken as an entry index: "Talk.3" means entry 3, while
  // "Talk.3b" is searched for as a label. An entry labelled with a bare number therefore cannot be
  // reached by that label.
  if (auto [p, ec] = std::from_chars(label.data(), end, index); ec == std::errc() && p == end) {
    if (!ev->Startable(index)) {
      check.Report(ref.line, fmt::format("{}: '{}': entry {} of '{}' is out of range, an End, or "
                                         "not closed by an End",
                                         what, ref.written, index, ref.event));
      return;
    }
  } else {
    index = ev->IndexOf(label);
    if (index < 0) {
      check.Report(ref.line, fmt::format("{}: '{}': text event '{}' has no entry labelled '{}'",
                                         what, ref.written, ref.event, label));
      return;
    }
    if (!ev->Startable(index)) {
      check.Report(ref.line,
                   fmt::format("{}: '{}': the entry labelled '{}' is not closed by an End", what,
                               ref.written, label));
      return;
    }
  }
  ref.index = index;
}

void GimmicTable::Bind(GimmicTable& self, Binder& b) {
  b.Field("common", self.common);
  b.List<GimmicRow>("rows", self.rows, BindRow);
  b.List<GimmicToggle>("toggles", self.toggles, BindToggle);
  // The callback holds the table by reference, so the table must still exist at the same address
  // when the check runs.
  b.Verify([&self](SceneCheck& check) { self.VerifyNames(check); });
}

// More than a check: it also fills in the indexes of say and else_say, which is why the rows are
// not const here. Problems are reported and the pass goes on, so one run lists them all. Without a
// controller the lines stay unresolved.
void GimmicTable::VerifyNames(SceneCheck& check) {
  const GameManager* gm = ControllerOf(check);
  auto object = [&](int line, const std::string& name, std::string_view what) {
    if (name.empty()) return;
    bool found = false;
    // Names need not be unique, so one tappable object among those sharing the name is enough.
    for (Object* o : check.Named(name)) found |= o->Get<TapArea3D>() || o->Get<TapArea2D>();
    if (!found)
      check.Report(line, fmt::format("{}: no tappable object '{}' in the scene", what, name));
  };
  auto item = [&](int line, const std::string& name, std::string_view what) {
    if (!name.empty() && !IsItem(check, name))
      check.Report(line,
                   fmt::format("{}: item '{}' is not in the inventory's item_setting", what, name));
  };
  auto closeup = [&](int line, const std::string& name, std::string_view what) {
    if (!name.empty() && !IsCloseup(check, name))
      check.Report(line, fmt::format("{}: no close-up '{}'", what, name));
  };
  auto sound = [&](int line, const std::string& name, std::string_view what) {
    if (!name.empty() && !check.Known(NameKind::Sound, name))
      check.Report(line, fmt::format("{}: no sound entry '{}'", what, name));
  };
  auto step = [&](int line, const std::string& name, std::string_view what) {
    if (name.empty()) return;
    if (HasRow(name) || (gm && gm->HasOp(name))) return;
    check.Report(line, fmt::format("{}: '{}' is neither a row of this table nor an operation of "
                                   "the controller",
                                   what, name));
  };
  auto op = [&](int line, const std::string& name, std::string_view what) {
    if (!name.empty() && !(gm && gm->HasOp(name)))
      check.Report(line, fmt::format("{}: the controller has no operation '{}'", what, name));
  };

  std::map<std::string, int, std::less<>> names;
  for (GimmicRow& r : rows) {
    // Names the row in reports: name "door" with tap "knob" reads "row 'door (knob)'", and a row
    // without a name is shown by its tap.
    const std::string what = fmt::format(
        "row '{}'", r.name.empty() ? r.tap : r.name + (r.tap.empty() ? "" : " (" + r.tap + ")"));
    if (r.tap.empty() && r.name.empty())
      check.Report(r.line, "a row needs a 'tap' or a 'name' to be reached by");
    // A failed emplace keeps the first entry, so the report on the later row gives the line of the
    // row that had the name first.
    if (!r.name.empty() && !names.emplace(r.name, r.line).second)
      check.Report(r.line, fmt::format("{}: the name is used by another row (line {})", what,
                                       names[r.name]));
    if (!r.optional) object(r.line, r.tap, what);
    for (const auto& i : r.needs) item(r.line, i, what);
    for (const auto& i : r.use) item(r.line, i, what);
    for (const auto& i : r.give) item(r.line, i, what);
    for (const auto& o : r.lay) item(r.line, o.item, what);
    item(r.line, r.take, what);
    // Do shows a taken item under its own name, so that name must exist both as an item and as a
    // close-up.
    if (!r.take.empty()) closeup(r.line, r.take, what + " (the item's close-up)");
    closeup(r.line, r.open, what);
    closeup(r.line, r.else_open, what);
    sound(r.line, r.sound, what);
    step(r.line, r.done, what);
    step(r.line, r.then, what);
    op(r.line, r.run, what);
    op(r.line, r.else_run, what);
    if (!r.toggle.empty() && !FindToggle(r.toggle))
      check.Report(r.line, fmt::format("{}: no toggle '{}' in this table", what, r.toggle));
    if (!r.toggle.empty() && r.toggle_to != "open" && r.toggle_to != "closed")
      check.Report(r.line, fmt::format("{}: toggle_to must be open or closed", what));
    if (r.pref.size() != 0 && r.pref.size() != 2)
      check.Report(r.line, fmt::format("{}: pref is [key, value]", what));
    if (!r.count.empty() && (r.of <= 0 || r.done.empty()))
      check.Report(r.line, fmt::format("{}: a counter needs 'of' above 0 and 'done'", what));
    // Laid items are remembered under the row's name, so Back could not tell unnamed rows apart.
    if (!r.lay.empty() && r.name.empty())
      check.Report(r.line, fmt::format("{}: a row that lays items out needs a 'name'", what));
    if (!r.take.empty() && r.say.empty())
      check.Report(r.line, fmt::format("{}: an item taken needs its line ('say')", what));
    if (gm) {
      ResolveLine(*gm, r.say, check, what);
      ResolveLine(*gm, r.else_say, check, what);
    }
  }
  for (const GimmicToggle& t : toggles) {
    const std::string what = fmt::format("toggle '{}'", t.name);
    if (t.name.empty()) check.Report(t.line, "a toggle needs a name");
    if (!t.open || !t.closed)
      check.Report(t.line, fmt::format("{}: needs its 'open' and 'closed' objects", what));
    // The open object needs a tap area only if tapping it closes the toggle; the closed one is
    // always what opens it.
    if (t.open && t.tap_closes) object(t.line, t.open->name(), what);
    if (t.closed) object(t.line, t.closed->name(), what);
    sound(t.line, t.sound, what);
  }
}

std::string GimmicTable::Describe() const {
  std::string laid;
  for (const auto& [k, v] : laid_)
    if (v) laid += fmt::format(" laid {}={}", k, v);
  for (const auto& [k, v] : counts_) laid += fmt::format(" {}={}", k, v);
  return fmt::format("{}{} rows, {} toggles{}", common ? "common, " : "", rows.size(),
                     toggles.size(), laid);
}

const GimmicToggle* GimmicTable::FindToggle(std::string_view name) const {
  for (const GimmicToggle& t : toggles)
    if (t.name == name) return &t;
  return nullptr;
}

// Shows one object of the pair and hides the other, without looking at the present state: setting
// a toggle to the state it already has plays the sound again if sound is true. Returns false only
// for an unknown name.
bool GimmicTable::SetToggle(GameManager& gm, std::string_view name, bool open, bool sound) {
  const GimmicToggle* t = FindToggle(name);
  if (!t) return false;
  if (sound && !t->sound.empty()) gm.audio().Play(t->sound);
  if (t->open) t->open->SetActive(open);
  if (t->closed) t->closed->SetActive(!open);
  return true;
}

bool GimmicTable::HasRow(std::string_view name) const {
  for (const GimmicRow& r : rows)
    if (r.name == name) return true;
  return false;
}

// Toggles come first, so a row tapped by the same object as a toggle's closed side is not reached.
// Among rows, the first in table order whose stage range holds stage_num wins, both ends included.
// True means the tap was taken, even if Do then changed nothing.
bool GimmicTable::Tap(GameManager& gm, std::string_view name) {
  for (const GimmicToggle& t : toggles) {
    if (t.closed && t.closed->name() == name) {
      gm.TextClose();
      SetToggle(gm, t.name, true, true);
      return true;
    }
    if (t.tap_closes && t.open && t.open->name() == name) {
      SetToggle(gm, t.name, false, true);
      return true;
    }
  }
  for (GimmicRow& r : rows) {
    if (r.tap != name) continue;
    if (gm.stage_num < r.stage_min || gm.stage_num > r.stage_max) continue;
    Do(gm, r);
    return true;
  }
  return false;
}

// The stage range is not tested here, but Do still applies once, needs and lay. Unnamed rows hold
// an empty name, so an empty argument would match the first of them.
bool GimmicTable::RunRow(GameManager& gm, std::string_view name) {
  for (GimmicRow& r : rows)
    if (r.name == name) {
      Do(gm, r);
      return true;
    }
  return false;
}

// The close-up opens before the line is said, so that SayLine can see it in view and does not put
// "TextUp" over it.
void GimmicTable::Else(GameManager& gm, const GimmicRow& r) {
  if (!r.else_open.empty()) gm.UpscreenShow(r.else_open, "upscreen");
  SayLine(gm, r.else_say);
  if (!r.else_run.empty()) gm.RunOp(r.else_run, 0);
}

// The tests come first and change no item or object; a row that falls to Else is not marked done
// and can be tried again. After them the steps run in a fixed order, with the line said after any
// close-up is opened.
void GimmicTable::Do(GameManager& gm, GimmicRow& r) {
  if (r.once && done_once_[&r]) return;
  if (!r.needs.empty()) {
    bool have = false;
    // Any one of the needed items being selected is enough; they are not all required.
    for (const auto& i : r.needs) have |= gm.Selected(i);
    if (!have) {
      Else(gm, r);
      return;
    }
  }
  // One item lies out at a time; with one already there (or none of the items selected) the
  // else steps run instead.
  int chosen = -1;
  if (!r.lay.empty()) {
    if (Laid(r.name) == 0)
      for (size_t i = 0; i < r.lay.size() && chosen < 0; ++i)
        if (gm.Selected(r.lay[i].item)) chosen = static_cast<int>(i);
    if (chosen < 0) {
      Else(gm, r);
      return;
    }
  }
  // Marked before the steps, so a once row reached again through its own done or then chain
  // returns at once. The key is the row's address, so rows must not be added or moved after play
  // begins.
  done_once_[&r] = true;
  if (r.text_close) gm.TextClose();
  for (const auto& i : r.use) gm.ItemUse(i);
  for (Object* o : r.hide)
    if (o) o->SetActive(false);
  for (Object* o : r.show)
    if (o) o->SetActive(true);
  for (Object* o : r.draw) SetDrawn(o, true);
  for (Object* o : r.undraw) SetDrawn(o, false);
  for (Object* o : r.taps_on) MyExtention::SetCollider(o, true);
  for (Object* o : r.taps_off) MyExtention::SetCollider(o, false);
  if (r.pref.size() == 2) gm.prefs().SetString(r.pref[0], r.pref[1]);
  if (!r.toggle.empty()) SetToggle(gm, r.toggle, r.toggle_to == "open", true);
  if (chosen >= 0) {
    const LayOption& o = r.lay[static_cast<size_t>(chosen)];
    // Stored as option number plus one, because 0 means nothing is laid: the second option, index
    // 1, is kept as 2, and Back subtracts one again.
    laid_[r.name] = chosen + 1;
    gm.ItemUse(o.item);
    for (Object* s : o.show)
      if (s) s->SetActive(true);
  }
  if (!r.sound.empty()) gm.audio().Play(r.sound);
  for (const auto& i : r.give) gm.ItemGet(i, false);
  if (!r.take.empty()) {
    gm.ItemGet(r.take, true);
    // Closes whatever is open, text included, before the item's close-up appears. This must come
    // before SayLine, since UpscreenClose also closes the message window.
    gm.UpscreenClose();
    gm.UpscreenShow(r.take, "item");
  } else if (!r.open.empty()) {
    gm.UpscreenShow(r.open, "upscreen");
  }
  SayLine(gm, r.say);
  // Location 0 is a valid target, so only a negative value means no fade. LocationFade waits a
  // frame before it moves the screen, so the steps below run with the old location still in place.
  if (r.fade >= 0) gm.Run(gm.LocationFade(r.fade, 0.6f, true), "LocationFade");
  // Fires only when the count lands exactly on 'of': with of = 3 the third pass runs done, and a
  // fourth, making 4, does not. Rows naming the same counter add to one total.
  if (!r.count.empty() && ++counts_[r.count] == r.of) {
    // A row of this table takes precedence over a controller operation with the same name.
    if (!RunRow(gm, r.done)) gm.RunOp(r.done, 0);
  }
  if (!r.then.empty()) RunRow(gm, r.then);
  if (!r.run.empty()) gm.RunOp(r.run, r.arg);
}

// Open toggles marked back_closes are shut silently first. Laid items are taken up only when no
// close-up is in view, so going back from a close-up leaves them lying.
void GimmicTable::Back(GameManager& gm) {
  for (const GimmicToggle& t : toggles)
    if (t.back_closes && Shown(t.open)) SetToggle(gm, t.name, false, false);
  if (gm.up_screen && !gm.up_screen->now_up.empty()) return;
  for (GimmicRow& r : rows) {
    auto it = laid_.find(r.name);
    if (it == laid_.end() || it->second == 0) continue;
    const LayOption& o = r.lay[static_cast<size_t>(it->second - 1)];
    // Cleared so that Laid gives 0 and Do can lay an item on this row again. The item returns to
    // the inventory without the pick-up sound.
    it->second = 0;
    gm.ItemGet(o.item, false);
    for (Object* s : o.show)
      if (s) s->SetActive(false);
  }
}

// Gives 0 when nothing lies out, otherwise the option's position counted from 1. A row never laid
// on has no entry and also gives 0.
int GimmicTable::Laid(std::string_view row_name) const {
  auto it = laid_.find(row_name);
  return it == laid_.end() ? 0 : it->second;
}

// Uses find, not [], so that asking about an unknown counter adds no entry that Describe would
// then list.
int GimmicTable::Count(std::string_view counter) const {
  auto it = counts_.find(counter);
  return it == counts_.end() ? 0 : it->second;
}

void RegisterGimmicTable(ComponentRegistry& r) {
  r.Register<GimmicTable>(std::string(GimmicTable::kTypeName));
}

}  // namespace qm
