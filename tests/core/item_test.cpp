// The inventory: filling boxes, the selection cycle of a box, the item close-up with its
// description, and taking items out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug.h"
#include "tests/core/town_fixture.h"

namespace qm {
namespace {

using test::TownFixture;
using Strings = std::vector<std::string>;

// Capture is a free function, so it reaches the list of the living LogCapture through this
// pointer. It is null while no capture lives.
std::vector<std::string>* g_log = nullptr;
// The first argument is ignored, so lines of every kind land in one list. The text is copied
// because a string_view does not own its characters.
void Capture(std::string_view, std::string_view text) {
  if (g_log) g_log->emplace_back(text);
}

// Captures what reaches the log (informational lines included) while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  // Member initialisers run before the constructor's body, so this holds the setting from before
  // the body turns verbose on, and the destructor can put it back.
  bool was_verbose = Debug::Verbose();
  LogCapture() {
    // The list is set before the sink goes in, so the first line logged already has a place to go.
    g_log = &lines;
    Debug::SetVerbose(true);
    Debug::SetSink(&Capture);
  }
  // The sink and the pointer are cleared, not put back to earlier values, so two captures must not
  // live at once: the inner one's end would also stop the outer one. The sink goes first, while
  // the list still exists.
  ~LogCapture() {
    Debug::SetSink(nullptr);
    Debug::SetVerbose(was_verbose);
    g_log = nullptr;
  }
  // Matches a whole line exactly. A longer line that merely contains the text does not count.
  bool Has(std::string_view text) const {
    for (const auto& l : lines)
      if (l == text) return true;
    return false;
  }
};

// Each test gets a fresh TownFixture. The helpers read a box's picture, selection frame and tap
// area separately, because these can disagree with box_state, as they do after ItemStateReset.
struct ItemInventory : ::testing::Test {
  TownFixture f;

  Object* Picture(int box) const { return &f.item->item_sprite[box]->owner(); }
  bool Frame(int box) const { return TownFixture::Shown(f.item->item_select[box]); }
  // Reads the tap area's enabled flag, which is separate from whether the picture is shown.
  bool Tappable(int box) const { return f.item->item_box[box]->Get<TapArea2D>()->enabled; }
  std::vector<bool> Frames() const {
    std::vector<bool> v;
    for (size_t i = 0; i < f.item->item_select.size(); ++i) v.push_back(Frame(i));
    return v;
  }
};

// Pins the empty values the other tests rely on: "none" for a box without an item, "" for no
// selection and -1 for no last box.
TEST_F(ItemInventory, StartsWithEveryBoxEmpty) {
  ASSERT_EQ(f.item->item_sprite.size(), 4u);
  EXPECT_EQ(f.item->box_state, Strings(4, "none"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(TownFixture::Shown(Picture(i)));
    EXPECT_FALSE(Frame(i));
    EXPECT_FALSE(Tappable(i));
    EXPECT_FALSE(TownFixture::Shown(f.item->item_blocker[i]));
  }
  EXPECT_EQ(f.item->item_state, "");
  EXPECT_EQ(f.item->pre_item_state, -1);
}

TEST_F(ItemInventory, GetWithUseSelectsAndGetWithoutIsSilent) {
  f.gm->ItemGet("item_money_01", true);
  EXPECT_EQ(f.item->box_state[0], "item_money_01");
  EXPECT_EQ(f.item->item_sprite[0]->sprite_name, "item_money_01");
  EXPECT_TRUE(TownFixture::Shown(Picture(0)));
  EXPECT_TRUE(Tappable(0));
  EXPECT_EQ(f.item->item_state, "item_money_01_use");
  EXPECT_EQ(Frames(), (std::vector<bool>{true, false, false, false}));
  // TakePlayed also empties the list of sounds, so the check after the second get sees only what
  // that get played.
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"item_get"});

  f.gm->ItemGet("item_bottle_01", false);
  EXPECT_EQ(f.item->box_state[1], "item_bottle_01");
  EXPECT_TRUE(Tappable(1));
  EXPECT_EQ(f.item->item_state, "item_money_01_use") << "the selection stays";
  EXPECT_EQ(Frames(), (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(f.audio.TakePlayed().empty());
  EXPECT_TRUE(f.item->ItemHaving("item_bottle_01"));
  // Part of a name is enough: "bottle" finds "item_bottle_01".
  EXPECT_TRUE(f.item->ItemHaving("bottle"));
  EXPECT_FALSE(f.item->ItemHaving("item_coffee_01"));
}

TEST_F(ItemInventory, RepeatedTapsCycleSelectedUpNoneSelected) {
  f.gm->ItemGet("item_money_01", false);
  f.gm->ItemGet("item_bottle_01", false);

  struct Step {
    int box;
    const char* state;
    std::vector<bool> frames;
  };
  // The same box goes from "_use" to "_up" to nothing and back to "_use". Tapping another box
  // starts that box at "_use", whatever state the previous one was in. The steps share one
  // inventory, so their order matters.
  const Step steps[] = {
      {0, "item_money_01_use", {true, false, false, false}},
      {0, "item_money_01_up", {true, false, false, false}},
      {0, "", {false, false, false, false}},
      {0, "item_money_01_use", {true, false, false, false}},
      {1, "item_bottle_01_use", {false, true, false, false}},  // another box: selected at once
      {1, "item_bottle_01_up", {false, true, false, false}},
      {0, "item_money_01_use", {true, false, false, false}},  // not "up": box 0 was not last
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    f.gm->ItemSelect(steps[i].box);
    EXPECT_EQ(f.item->item_state, steps[i].state) << "step " << i;
    EXPECT_EQ(Frames(), steps[i].frames) << "step " << i;
  }
  EXPECT_EQ(f.item->pre_item_state, 0);
}

// Getting the item with use set already counts as selecting it, so a single tap on box 0 moves it
// from "_use" to "_up".
TEST_F(ItemInventory, SecondTapOpensTheItemCloseUpWithItsDescriptionAtOnce) {
  f.gm->ItemGet("item_money_01", true);
  f.audio.TakePlayed();
  // Colour, alignment and the close-up's blocker start at values the tap has to change, so the
  // checks below cannot pass on leftovers.
  f.message->color = {1, 0, 0, 1};
  f.message->alignment = 1;
  f.up->blocker->SetActive(true);

  f.gm->ItemSelect(0);
  EXPECT_EQ(f.item->item_state, "item_money_01_up");
  EXPECT_EQ(f.up->up_data, Strings{"item_money_01"});
  EXPECT_EQ(f.UpsInView(), Strings{"item_money_01"});
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"btn_item"}) << "the close-up opens silently";
  EXPECT_EQ(f.message->text, "Some coins.");
  EXPECT_EQ(f.message->color, Color::White());
  EXPECT_EQ(f.message->alignment, 0);
  // No frame has run since the tap, so the description is complete at once and is not typed out
  // over time.
  EXPECT_TRUE(f.text->text_completed);
  EXPECT_FALSE(TownFixture::Shown(f.up->blocker));
  EXPECT_TRUE(TownFixture::Shown(f.screen->blocker));
  EXPECT_TRUE(TownFixture::Shown(f.tool->bottom.text_frame));
  EXPECT_TRUE(TownFixture::Shown(f.tool->bottom.chara_frame));
  EXPECT_TRUE(TownFixture::Shown(f.tool->action.btn_back));

  f.gm->ItemSelect(0);  // third tap: nothing selected, the close-up stays
  EXPECT_EQ(f.item->item_state, "");
  EXPECT_EQ(f.up->now_up, "item_money_01");
}

TEST_F(ItemInventory, AnItemWithoutDescriptionShowsAnEmptyMessage) {
  f.gm->ItemGet("item_key_01", true);
  // Stale text is put in first, so the empty message proves that the tap cleared it.
  f.message->text = "left over";
  f.gm->ItemSelect(0);
  EXPECT_EQ(f.up->now_up, "item_key_01");
  EXPECT_EQ(f.message->text, "");
}

TEST_F(ItemInventory, ALocationCloseUpClosesButAnItemCloseUpIsReplaced) {
  f.gm->ItemGet("item_money_01", true);
  f.gm->ItemGet("item_bottle_01", false);
  f.gm->UpscreenShow("Sc04_Box", "upscreen");
  f.gm->ItemSelect(0);
  EXPECT_EQ(f.up->up_data, (Strings{"item_money_01"})) << "a location close-up closes first";

  f.gm->UpscreenShow("C", "upscreen");
  f.gm->UpscreenShow("item_money_01", "item");  // as a stage does after handing an item over
  // The first tap on box 1 only selects the bottle and the second opens it. The last entry, the
  // repeated item_money_01, gives way to item_bottle_01, while the earlier item_money_01 and "C"
  // stay in the list.
  f.gm->ItemSelect(1);
  f.gm->ItemSelect(1);
  EXPECT_EQ(f.up->up_data, (Strings{"item_money_01", "C", "item_bottle_01"}))
      << "an item close-up is replaced: back one step, then show";
  EXPECT_EQ(f.UpsInView(), Strings{"item_bottle_01"});
  EXPECT_EQ(f.message->text, "An empty bottle.");
}

TEST_F(ItemInventory, ItemCloseUpAloneIsReplacedByTheNextOne) {
  f.gm->ItemGet("item_money_01", true);
  f.gm->ItemGet("item_bottle_01", false);
  f.gm->ItemSelect(0);
  ASSERT_EQ(f.up->up_data, Strings{"item_money_01"});
  f.gm->ItemSelect(1);
  f.gm->ItemSelect(1);
  EXPECT_EQ(f.up->up_data, Strings{"item_bottle_01"});
  EXPECT_EQ(f.UpsInView(), Strings{"item_bottle_01"});
  EXPECT_EQ(f.message->text, "An empty bottle.");
  EXPECT_TRUE(TownFixture::Shown(f.tool->bottom.text_frame)) << "shown again after the close";
}

// After the use, boxes 0, 2 and 3 are free and box 1 keeps its item: nothing moves up to fill the
// gap. The coffee therefore goes into box 0.
TEST_F(ItemInventory, UseFreesTheBoxAndTheNextGetFillsTheLowestFreeOne) {
  f.gm->ItemGet("item_money_01", true);
  f.gm->ItemGet("item_bottle_01", false);
  f.gm->ItemUse("item_money_01");
  EXPECT_EQ(f.item->box_state, (Strings{"none", "item_bottle_01", "none", "none"}));
  EXPECT_FALSE(TownFixture::Shown(Picture(0)));
  EXPECT_FALSE(Tappable(0));
  EXPECT_EQ(f.item->item_state, "");
  EXPECT_EQ(f.item->pre_item_state, -1);
  EXPECT_EQ(Frames(), (std::vector<bool>{false, false, false, false}));

  f.gm->ItemGet("item_coffee_01", true);
  EXPECT_EQ(f.item->box_state, (Strings{"item_coffee_01", "item_bottle_01", "none", "none"}));
  EXPECT_EQ(f.item->item_state, "item_coffee_01_use");
  EXPECT_EQ(f.item->item_sprite[0]->sprite_name, "item_coffee_01");
}

// The bottle is selected but the money is used. The selection is cleared whichever item leaves,
// and the bottle itself stays in its box.
TEST_F(ItemInventory, UseClearsASelectionOfAnotherItemToo) {
  f.gm->ItemGet("item_money_01", false);
  f.gm->ItemGet("item_bottle_01", true);
  f.gm->ItemUse("item_money_01");
  EXPECT_EQ(f.item->item_state, "");
  EXPECT_EQ(f.item->box_state[1], "item_bottle_01");
}

TEST_F(ItemInventory, FullBoxesLoseTheItemAndAMissingItemIsLogged) {
  LogCapture log;
  for (const char* n : {"item_a_01", "item_b_01", "item_c_01", "item_d_01"})
    f.gm->ItemGet(n, false);
  // The four boxes are full, so the fifth item is dropped and not selected, although use is set.
  // The earlier gets were silent, so the one sound heard is this one's.
  f.gm->ItemGet("item_e_01", true);
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"item_get"}) << "the sound plays all the same";
  EXPECT_FALSE(f.item->ItemHaving("item_e_01"));
  EXPECT_EQ(f.item->item_state, "");
  EXPECT_TRUE(log.Has("その番号のアイテムはデータに存在しません"));

  const Strings before = f.item->box_state;
  f.gm->ItemUse("item_z_01");
  EXPECT_TRUE(log.Has("その番号のアイテムはボックスに存在しません"));
  EXPECT_EQ(f.item->box_state, before);
}

TEST_F(ItemInventory, TapsLogTheBoxContents) {
  f.gm->ItemGet("item_money_01", false);
  // The capture starts after the get, so the line found can only come from the tap.
  LogCapture log;
  f.gm->ItemSelect(0);
  EXPECT_TRUE(log.Has("item_money_01"));
}

TEST_F(ItemInventory, BoxesBlockedAndFreed) {
  f.item->ItemBtnActive(false);
  for (Object* cover : f.item->item_blocker) EXPECT_TRUE(TownFixture::Shown(cover));
  f.item->ItemBtnActive(true);
  for (Object* cover : f.item->item_blocker) EXPECT_FALSE(TownFixture::Shown(cover));
}

TEST_F(ItemInventory, ResetsKeepOrClearThePictures) {
  f.gm->ItemGet("item_money_01", true);
  f.item->ItemStateReset();
  EXPECT_EQ(f.item->box_state, Strings(4, "none"));
  EXPECT_EQ(f.item->item_state, "");
  EXPECT_FALSE(Frame(0));
  EXPECT_TRUE(TownFixture::Shown(Picture(0))) << "the state reset leaves the pictures";
  EXPECT_TRUE(Tappable(0));
  // Box 0 already reads "none", but its picture is still shown, so the search passes over it and
  // the bottle goes into box 1.
  f.gm->ItemGet("item_bottle_01", false);
  EXPECT_EQ(f.item->box_state[1], "item_bottle_01") << "a box is free by its hidden picture";

  f.item->ItemAllReset();
  EXPECT_FALSE(TownFixture::Shown(Picture(0)));
  EXPECT_FALSE(Tappable(0));
}

// The boxes are numbered 0 to 3, so 7 and -1 lie just outside on either side. With the item at
// "_up", a tap wrongly taken for box 0 would show up as a cleared selection.
TEST_F(ItemInventory, ATapOnABoxThatDoesNotExistChangesNothing) {
  f.gm->ItemGet("item_money_01", true);
  f.gm->ItemSelect(0);
  f.gm->ItemSelect(7);
  f.gm->ItemSelect(-1);
  EXPECT_EQ(f.item->item_state, "item_money_01_up");
  EXPECT_EQ(f.up->up_data, Strings{"item_money_01"});
}

}  // namespace
}  // namespace qm
