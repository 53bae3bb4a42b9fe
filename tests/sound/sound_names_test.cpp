// Every sound and music name the game uses has a definition: names found in the code (Play("..."),
// PlayMusic("..."), Stop/IsPlaying, scene buttons, the sound manager's calls), in content and
// walkthrough files, and the entries the design text names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "sound/sound_shortcuts.h"
#include "sound/synth.h"

namespace qm::synth {
namespace {

// Compares the sound names used across the source tree with the names defined in the se and bgm
// packages. Defined parses a package into a set of names, and Scan runs a regular expression over
// the files of a folder and returns each captured name with the file it came from. The tests pair
// the two: one set of patterns for code, others for content and walkthrough files, and fixed lists
// for names the design requires. A pattern sees names written as literals; a name passed in a
// variable is not found.
const std::filesystem::path kContent = QM_CONTENT_DIR;
// Must stay below kContent: within one source file, such objects are initialised in the order they
// are defined.
const std::filesystem::path kSource = kContent.parent_path();

std::set<std::string> Defined(std::string_view package) {
  std::set<std::string> names;
  for (const SoundDef& d : ParseFile(PackagePath(kContent, package)).sounds) names.insert(d.name);
  return names;
}

// The text is read whole, not line by line, so a pattern can match a call whose first argument
// stands on the next line. A file that cannot be opened gives empty text and thus no uses.
std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Use {
  std::string name;
  std::string where;
};

// Scans files under `dir` with the given extensions for the first capture of `pattern`.
std::vector<Use> Scan(const std::filesystem::path& dir, const std::set<std::string>& exts,
                      const std::regex& pattern) {
  std::vector<Use> uses;
  // The directory iterator throws on a folder that does not exist; returning early makes it count
  // as having no uses.
  if (!std::filesystem::is_directory(dir)) return uses;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || !exts.contains(e.path().extension().string())) continue;
    const std::string text = Read(e.path());
    // The iterator refers to text and pattern without copying them, so both must live as long as
    // the loop. A pattern needs one capture group, and a name used twice is returned twice.
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
      uses.push_back({(*it)[1].str(), std::filesystem::relative(e.path(), kSource).string()});
  }
  return uses;
}

const std::set<std::string> kCode = {".cpp", ".h"};
const std::vector<std::string> kCodeDirs = {"core", "stages", "flow",  "app",
                                            "ads",  "social", "fades", "questionnaire"};

TEST(SoundNames, EverySoundTheCodePlaysIsDefined) {
  const std::set<std::string> se = Defined("se");
  // The quote must follow the parenthesis, so Play("btn_tap") gives btn_tap while
  // PlayMusic("stage") is left to the music test. The re delimiter is needed because the pattern
  // itself contains a parenthesis followed by a quote.
  const std::regex sound(R"re(\b(?:Play|Stop|IsPlaying|playSE|stopSE)\(\s*"([A-Za-z0-9_]+)")re");
  // Takes the second argument of SceneButton, provided that the first contains no comma.
  const std::regex button(R"re(SceneButton\([^,]+,\s*"([A-Za-z0-9_]+)")re");
  size_t found = 0;
  for (const std::string& dir : kCodeDirs)
    for (const std::regex* re : {&sound, &button})
      for (const Use& u : Scan(kSource / dir, kCode, *re)) {
        ++found;
        EXPECT_TRUE(se.contains(u.name))
            << "\"" << u.name << "\" (" << u.where << ") has no definition in se.yaml";
      }
  // Without a lower bound the test would pass on an empty scan, for instance after a folder is
  // renamed.
  EXPECT_GT(found, 20u) << "the scan found too little; has the code moved?";
}

TEST(SoundNames, EveryMusicTheCodePlaysIsDefined) {
  const std::set<std::string> bgm = Defined("bgm");
  const std::regex music(R"re(\b(?:PlayMusic|playBGM|playFadeBGM)\(\s*"([A-Za-z0-9_]+)")re");
  size_t found = 0;
  for (const std::string& dir : kCodeDirs)
    for (const Use& u : Scan(kSource / dir, kCode, music)) {
      ++found;
      EXPECT_TRUE(bgm.contains(u.name))
          << "music \"" << u.name << "\" (" << u.where << ") has no definition in bgm.yaml";
    }
  EXPECT_GT(found, 0u);
}

TEST(SoundNames, EverySoundContentAndWalkthroughsNameIsDefined) {
  const std::set<std::string> se = Defined("se"), bgm = Defined("bgm");
  const std::regex in_content(R"re((?:playSE|stopSE|Play|PlaySound)"?\s*:\s*"?([A-Za-z0-9_]+))re");
  for (const Use& u : Scan(kContent / "scenes", {".yaml"}, in_content))
    EXPECT_TRUE(se.contains(u.name)) << u.name << " (" << u.where << ")";
  for (const Use& u : Scan(kContent / "shared", {".yaml"}, in_content))
    EXPECT_TRUE(se.contains(u.name)) << u.name << " (" << u.where << ")";
  const std::regex expect(R"re(expect sound ([A-Za-z0-9_:]+))re");
  for (const Use& u : Scan(kSource / "tests" / "walkthroughs", {".txt"}, expect)) {
    // The pattern lets a colon into the name, so "music:stage" arrives whole; cutting the 6
    // characters of the prefix leaves "stage" to look up among the music.
    if (u.name.starts_with("music:"))
      EXPECT_TRUE(bgm.contains(u.name.substr(6))) << u.name << " (" << u.where << ")";
    else
      EXPECT_TRUE(se.contains(u.name)) << u.name << " (" << u.where << ")";
  }
}

// Keeps these names required even when no scanned file mentions them.
TEST(SoundNames, EveryEntryTheDesignNamesIsDefined) {
  const std::set<std::string> se = Defined("se"), bgm = Defined("bgm");
  // Every stage and scene: the sound entries and music entries played by name.
  const char* kSounds[] = {
      "btn_move",    "btn_tap",   "btn_close", "btn_menu",  "btn_hint",    "btn_cancel",
      "btn_clear",   "btn_title", "btn_start", "btn_item",  "upscreen",    "item_get",
      "drawer_01",   "open_01",   "open_02",   "open_03",   "open_04",     "open_05",
      "open_06",     "open_07",   "put_01",    "put_02",    "put_03",      "set_01",
      "switch_01",   "switch_02", "ludder_01", "unlock_01", "stage_clear", "input_01",
      "input_02",    "input_03",  "paper_01",  "paper_02",  "rope_01",     "coffee_01",
      "handle_01",   "wipe_01",   "bender_01", "bender_02", "bender_03",   "bender_04",
      "drink_01",    "gacha_01",  "gacha_02",  "driver_01", "scissors_01", "crossing_01",
      "crossing_02", "water_01",  "shovel_01", "gasa_01",   "shutter_01",  "cutter_01",
      "draw_01",     "train_01",  "train_02",  "steam_01",  "walk_01",     "warp_01"};
  for (const char* s : kSounds) EXPECT_TRUE(se.contains(s)) << s;
  for (const char* m :
       {"stage", "crossing_03", "opening", "bgs", "ending_01", "ending_02", "ending_stage"})
    EXPECT_TRUE(bgm.contains(m)) << m;
}

// The scanned folders do not include sound, so the shortcut table is checked directly.
TEST(SoundNames, EveryShortcutEffectIsInTheSePackage) {
  const std::set<std::string> se = Defined("se");
  for (const SoundShortcut& s : kSoundShortcuts)
    EXPECT_TRUE(se.contains(std::string(s.effect))) << s.operation;
}

}  // namespace
}  // namespace qm::synth
