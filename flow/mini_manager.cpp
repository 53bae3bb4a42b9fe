/*
 * Runs a sliding-tile puzzle whose board is kept by a SlidePuzzle, with the tile objects following
 * it. Awake shuffles and places the tiles; TapTile asks the puzzle first and moves the picture
 * only when it agrees; the solving move sets solved_ and starts Celebrate, after which
 * BtnPlayAgain shuffles a new board. Positions on screen derive from the puzzle and are not read
 * back into it, so a change to the board must be followed by MoveTile and ShowCounts.
 */
#include "flow/mini_manager.h"

#include <fmt/format.h>

#include <charconv>
#include <random>

#include "core/btn_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "engine/graphics.h"
#include "engine/tween.h"
#include "loader/component_registry.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {

// The sound entries of the scene (content/sounds/se.yaml).
constexpr std::string_view kSlideSound = "put_02";  // a tile slides
constexpr std::string_view kPlaceSound = "set_01";  // the ninth tile clicks into place
constexpr std::string_view kCheerSound = "stage_clear";
constexpr std::string_view kAgainSound = "btn_tap";
// The cheer's text and its two lines: a plain solve and a new best.
constexpr std::string_view kCheerText = "Cheer";
constexpr std::string_view kCheerLine = "cheer";
constexpr std::string_view kBestLine = "best";
// How the ninth tile comes in: from half a cell to the right of its place (fading in, when it has
// an alpha tween), over this time.
constexpr float kNinthTime = 0.45f;
constexpr float kShuffleTime = 0.3f;
constexpr float kFadeInTime = 1;

void PlayAllTweens(Object& o) {
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<Tween*>(c.get())) t->PlayFromStart(true);
}

// The object's first tween of `kind`, or null.
Tween* TweenOf(const Object& o, TweenKind kind) {
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->kind() == kind) return t;
  return nullptr;
}

}  // namespace

void MiniManager::Bind(MiniManager& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("tiles", self.tiles);
  b.Field("pitch", self.pitch);
  b.Field("slide_time", self.slide_time);
  b.Field("seed", self.seed);
  b.Field("shuffle_moves", self.shuffle_moves);
  b.Ref("moves_label", self.moves_label);
  b.Ref("best_label", self.best_label);
  b.Ref("again", self.again);
  b.Ref("title_button", self.title_button);
  b.Ref("cheer", self.cheer);
  b.Ref("sparkles", self.sparkles);
  b.Field("music", self.music);
  const int line = b.Line();
  // Holds self by reference and reads its lists when it runs, so the component must still exist
  // then.
  b.Verify([&self, line](SceneCheck& check) {
    if (self.tiles.size() != static_cast<size_t>(SlidePuzzle::kCells))
      check.Report(line, fmt::format("MiniManager: tiles names {} objects; the board needs {}",
                                     self.tiles.size(), SlidePuzzle::kCells));
    // MoveTile can do without the tween, but the tile would then jump instead of sliding.
    for (Object* t : self.tiles)
      if (t && !TweenOf(*t, TweenKind::Position))
        check.Report(line, fmt::format("MiniManager: tile {} has no position tween", t->name()));
    if (self.pitch <= 0 || self.slide_time < 0 || self.shuffle_moves < 1)
      check.Report(line,
                   "MiniManager: pitch and shuffle_moves must be above 0, slide_time not "
                   "below 0");
    if (!self.music.empty() && !check.Known(NameKind::Music, self.music))
      check.Report(line, fmt::format("MiniManager: no music entry '{}'", self.music));
    const TextEvent* cheer = nullptr;
    for (const TextEvent& t : self.stage_text)
      if (t.event_name == kCheerText) cheer = &t;
    // Celebrate shows one line or the other, so both must exist and be able to start a text.
    for (std::string_view l : {kCheerLine, kBestLine})
      if (!cheer || !cheer->Startable(cheer->IndexOf(l)))
        check.Report(
            line, fmt::format("MiniManager: the scene's texts have no line {}.{}", kCheerText, l));
  });
}

std::string MiniManager::Describe() const {
  // The board row by row, the gap as '.': "825/6.1/372".
  std::string board;
  for (int cell = 0; cell < SlidePuzzle::kCells; ++cell) {
    if (cell > 0 && cell % SlidePuzzle::kSide == 0) board += '/';
    const int t = puzzle_.TileAt(cell);
    board += t == SlidePuzzle::kGap ? '.' : static_cast<char>('0' + t);
  }
  return fmt::format("{} seed={} board={} moves={}{}", GameManager::Describe(), seed_, board,
                     puzzle_.moves(), solved_ ? " solved" : "");
}

void MiniManager::Awake() {
  GameManager::Awake();
  // The scene leaves the banner alone; it is a bonus after the game.
  ads_limiter = true;
  PreferenceStore* store = engine().platform().prefs;
  // A stored seed wins, even 0; then a scene seed other than 0; then a random one. Describe prints
  // the seed in use, so a random board can be had again by storing its seed.
  if (const auto fixed = store ? keys::ReadIfPresent(*store, keys::kMiniSeed) : std::nullopt)
    seed_ = static_cast<uint32_t>(*fixed);
  else if (seed != 0)
    seed_ = static_cast<uint32_t>(seed);
  else
    seed_ = std::random_device{}();
  puzzle_.Shuffle(seed_, shuffle_moves);
  // Tiles 1 to 8 are put on their shuffled cells with no slide, which needs the Shuffle above. The
  // ninth is left out and stays hidden until the board is solved.
  for (int tile = 1; tile < SlidePuzzle::kCells; ++tile) MoveTile(tile, 0);
  if (tiles.size() == static_cast<size_t>(SlidePuzzle::kCells) && tiles.back())
    tiles.back()->SetActive(false);
  for (Object* s : sparkles)
    if (s) s->SetActive(false);
  if (again) again->SetActive(false);
  if (title_button) title_button->local_position.x = 0;
  if (cheer) cheer->SetActive(false);
  ShowCounts();
}

Seq MiniManager::Start() {
  if (ui) ui->InitUI();
  if (!music.empty()) audio().PlayMusic(music, 1);
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(kFadeInTime, 1);
}

Vec3 MiniManager::CellPosition(int cell) const {
  // Cells count row by row from the top left, and the board is centred on the local origin: with
  // three a side mid is 1, so cell 0 lies at (-pitch, pitch), cell 5 at (pitch, 0) and cell 8 at
  // (pitch, -pitch).
  const float mid = (SlidePuzzle::kSide - 1) / 2.0f;
  const int row = cell / SlidePuzzle::kSide, col = cell % SlidePuzzle::kSide;
  return {(col - mid) * pitch, (mid - row) * pitch, 0};
}

void MiniManager::MoveTile(int tile, float time) {
  // tile counts from 1, the list from 0.
  if (tile < 1 || static_cast<size_t>(tile) > tiles.size() || !tiles[tile - 1]) return;
  Object& o = *tiles[tile - 1];
  // The ninth part is not on the board: its place is the last cell's.
  const int cell = tile == SlidePuzzle::kCells ? SlidePuzzle::kCells - 1 : puzzle_.CellOf(tile);
  const Vec3 to = CellPosition(cell);
  Tween* tween = TweenOf(o, TweenKind::Position);
  if (!tween || time <= 0) {
    // A slide still running is stopped, or it would go on setting the position after the jump.
    if (tween) tween->Stop();
    o.local_position = to;
    return;
  }
  // Starts from where the tile is now, so one that is moved again in mid-slide does not jump back.
  tween->SetFrom(o.local_position);
  tween->SetTo(to);
  tween->duration = time;
  tween->PlayFromStart(true);
}

// 0 stands for no best yet and is also the answer without a store; ShowCounts prints it as a dash.
int MiniManager::StoredBest() const {
  const PreferenceStore* store = engine().platform().prefs;
  return store ? keys::Read(*store, keys::kMiniBest) : 0;
}

void MiniManager::ShowCounts() {
  if (moves_label) moves_label->text = std::to_string(puzzle_.moves());
  if (best_label) {
    const int best = StoredBest();
    best_label->text = best > 0 ? std::to_string(best) : "-";
  }
}

void MiniManager::TapTile(int tile) {
  // solved_ is tested first: it shuts the board at once after the solving move, while Celebrate is
  // still running.
  if (solved_ || !puzzle_.Slide(tile)) return;
  audio().Play(kSlideSound);
  MoveTile(tile, slide_time);
  ShowCounts();
  if (puzzle_.solved()) {
    solved_ = true;
    Run(Celebrate(), "Celebrate");
  }
}

Seq MiniManager::Celebrate() {
  EventMode(true);
  // Lets the tile of the solving move land before the ninth comes in.
  co_await Wait{slide_time};
  // 1. The ninth part slides into the gap.
  if (tiles.size() == static_cast<size_t>(SlidePuzzle::kCells) && tiles.back()) {
    Object& ninth = *tiles.back();
    // Placed before MoveTile, which starts from the current position: the tile goes from 1.5 to 1
    // pitch right of the centre.
    ninth.local_position = CellPosition(SlidePuzzle::kCells - 1) + Vec3{pitch / 2, 0, 0};
    ninth.SetActive(true);
    if (Tween* fade = TweenOf(ninth, TweenKind::Alpha)) {
      fade->duration = kNinthTime;
      fade->PlayFromStart(true);
    }
    MoveTile(SlidePuzzle::kCells, kNinthTime);
    co_await Wait{kNinthTime};
  }
  audio().Play(kPlaceSound);
  co_await Wait{0.3};
  // 2. Sparkles and the fanfare.
  for (Object* s : sparkles)
    if (s) {
      s->SetActive(true);
      PlayAllTweens(*s);
    }
  audio().Play(kCheerSound);
  // 3. The best count, kept only when this solve took fewer moves.
  const int before = StoredBest();
  const int best = BestAfter(before, puzzle_.moves());
  // A solve that only equals the old best changes nothing and gets the plain line.
  const bool new_best = best != before;
  if (PreferenceStore* store = engine().platform().prefs; store && new_best)
    keys::Write(*store, keys::kMiniBest, best);
  // After the write, because the label reads the stored best.
  ShowCounts();
  co_await Wait{0.5};
  // 4. The cheer, and the way on.
  if (cheer) cheer->SetActive(true);
  if (const TextEvent* t = FindText(kCheerText))
    TextShow(std::string(kCheerText), t->IndexOf(new_best ? kBestLine : kCheerLine));
  if (again) again->SetActive(true);
  // The title button makes room beside it.
  if (again && title_button) title_button->local_position.x = -again->local_position.x;
  // Lifted last: BtnPlayAgain refuses a press while event mode is on, so the celebration cannot be
  // cut short.
  EventMode(false);
}

void MiniManager::BtnPlayAgain() {
  if (!solved_ || (btn && btn->system_limiter) || event_mode()) return;
  audio().Play(kAgainSound);
  TextClose();
  if (cheer) cheer->SetActive(false);
  if (again) again->SetActive(false);
  if (title_button) title_button->local_position.x = 0;
  for (Object* s : sparkles)
    if (s) s->SetActive(false);
  if (tiles.size() == static_cast<size_t>(SlidePuzzle::kCells) && tiles.back())
    tiles.back()->SetActive(false);
  // Counting up gives each round its own seed, while a fixed first seed still gives a repeatable
  // series: 7, then 8, then 9.
  ++seed_;
  puzzle_.Shuffle(seed_, shuffle_moves);
  // Here the tiles glide to their new cells in 0.3 seconds, where Awake sets them at once.
  for (int tile = 1; tile < SlidePuzzle::kCells; ++tile) MoveTile(tile, kShuffleTime);
  solved_ = false;
  ShowCounts();
  if (btn)
    btn->owner().StartSequence(btn->SystemButtonLimiter(BtnManager::kLimitTime),
                               "SystemButtonLimiter");
}

void RegisterMini(ComponentRegistry& r) {
  const std::string name(MiniManager::kTypeName);
  r.Register<MiniManager>(name);
  r.Method<MiniManager>(
      name, "TapTile", [](MiniManager& m, const std::string& arg) { m.TapTile(std::stoi(arg)); },
      [](const std::string& arg) -> std::string {
        // An empty result accepts the argument. The whole text must be a number in range, so "3"
        // passes while "3a", "0" and "9" are refused, and what passes is text that std::stoi can
        // read.
        int n = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
        if (ec != std::errc() || end != arg.data() + arg.size() || n < 1 ||
            n >= SlidePuzzle::kCells)
          return fmt::format("takes a tile number from 1 to {}", SlidePuzzle::kCells - 1);
        return {};
      });
  r.Method<MiniManager>(
      name, "BtnPlayAgain", [](MiniManager& m, const std::string&) { m.BtnPlayAgain(); },
      [](const std::string& arg) -> std::string { return arg.empty() ? "" : "takes no argument"; });
}

}  // namespace qm
