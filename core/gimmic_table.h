// A tap table written as content: rows that say what a tap on a named thing does (pick an item
// up, say a line, need an item or else say or show something, lay an item out for viewing, run a
// controller operation) and the two-form open/close toggles. The shared gimmicks of the town are
// one such table; every stage adds its own. It owns the rows and their small state (rows run
// once, items laid out, counters); what a row does it asks of the stage controller.
#pragma once

#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "loader/binder.h"

namespace qm {

class GameManager;

// A line of a text event, written "Event.label" (or "Event.3" for an entry by number) and
// resolved to an entry index when the scene is built.
struct LineRef {
  std::string written;  // as in the file; empty for none
  std::string event;
  int index = -1;
  int line = 0;  // where it is written
  bool empty() const { return written.empty(); }
};

// One item that a row lays out for viewing, and what is shown while it lies there.
struct LayOption {
  std::string item;
  std::vector<Object*> show;
};

struct GimmicRow {
  int line = 0;
  std::string tap;   // the tapped object's name; empty for a row that is only run by name
  std::string name;  // the operation's name (GetCoffee, UseBottles ...); rows may run it by name
  int stage_min = INT_MIN;  // the row applies from this stage number ...
  int stage_max = INT_MAX;  // ... up to this one (the test stage and other scenes are below 1)
  bool once = false;        // the row does its work on the first tap only
  bool optional = false;    // the tapped object may be missing (a shared row for a stage's thing)

  // Needs one of these items selected; otherwise the else steps run and nothing else.
  std::vector<std::string> needs;
  LineRef else_say;
  std::string else_open;  // a close-up
  std::string else_run;   // a controller operation

  // The steps, in this order.
  bool text_close = false;
  std::vector<std::string> use;  // items used up
  std::vector<Object*> hide, show, draw, undraw, taps_on, taps_off;
  std::vector<std::string> pref;  // [key, value]: written to the preference store
  std::string sound;
  std::string toggle;     // a toggle's name ...
  std::string toggle_to;  // ... set "open" or "closed" (with its sound)
  std::vector<LayOption> lay;
  std::vector<std::string> give;  // items put in silently, not selected
  std::string take;               // the item pattern: taken selected, its close-up, `say`
  std::string open;               // a close-up opened (situation "upscreen")
  LineRef say;
  int fade = -1;      // a location faded to (0.6 s, music restarted)
  std::string count;  // a counter raised by one ...
  int of = 0;         // ... which, reaching this, runs `done`
  std::string done;   // a row or operation
  std::string then;   // another row, by name
  std::string run;    // a controller operation ...
  int arg = 0;        // ... and its argument
};

// A two-form thing: tapping the closed form opens it (closing the message window), tapping the
// open form closes it, and the back button closes it silently.
struct GimmicToggle {
  int line = 0;
  std::string name;  // the operation's name, e.g. "St01_Box_Open"
  Object* open = nullptr;
  Object* closed = nullptr;
  std::string sound;
  bool tap_closes = true;   // whether a tap on the open form closes it
  bool back_closes = true;  // whether the back button closes it
};

class GimmicTable : public Component {
 public:
  static constexpr std::string_view kTypeName = "GimmicTable";

  bool common = false;  // the town's shared table (run by every controller's base)
  std::vector<GimmicRow> rows;
  std::vector<GimmicToggle> toggles;

  static void Bind(GimmicTable& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Runs what a tap on `name` does on `gm`: the toggles, then the first row whose tap and stage
  // condition match. True if something matched.
  bool Tap(GameManager& gm, std::string_view name);
  // Runs the row named `name` (its conditions and steps). False when there is none.
  bool RunRow(GameManager& gm, std::string_view name);
  bool HasRow(std::string_view name) const;
  // Sets the toggle `name` open or closed; `sound` plays its sound. False when there is none.
  bool SetToggle(GameManager& gm, std::string_view name, bool open, bool sound);
  // The back button: closes the toggles shown open silently and, when no close-up is open,
  // returns the items laid out for viewing.
  void Back(GameManager& gm);
  // Which option of a laying row lies out now: 1-based, 0 for none.
  int Laid(std::string_view row_name) const;
  int Count(std::string_view counter) const;

 private:
  void Do(GameManager& gm, GimmicRow& row);
  // What a row does when its item is not selected (or nothing can be laid out).
  static void Else(GameManager& gm, const GimmicRow& row);
  const GimmicToggle* FindToggle(std::string_view name) const;
  void VerifyNames(SceneCheck& check);

  std::map<std::string, int, std::less<>> laid_;    // row name -> option + 1
  std::map<std::string, int, std::less<>> counts_;  // counter -> count
  std::map<const GimmicRow*, bool> done_once_;
};

// Resolves `ref` against the controller's texts: the event must be among them and the label (or
// number) must name an entry a text can start at. Reports at the reference's line.
void ResolveLine(const GameManager& gm, LineRef& ref, SceneCheck& check, std::string_view what);
// Reads "Event.label" into `ref` (parsing only); empty text gives an empty reference.
void ParseLineRef(const std::string& text, int line, LineRef& ref);

// Checks shared by every component that names things of the scene: whether `name` is a
// close-up (a child of the close-up manager or of its "Common" group), and whether it is an item
// of the scene's inventory (its item_setting).
bool IsCloseup(const SceneCheck& check, std::string_view name);
bool IsItem(const SceneCheck& check, std::string_view name);

// Registers GimmicTable.
class ComponentRegistry;
void RegisterGimmicTable(ComponentRegistry& r);

}  // namespace qm
