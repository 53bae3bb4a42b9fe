// The shipped in-stage layout (content/shared/ui.yaml as stage 1 builds it): the portraits never
// cover the inventory or the message window at any of their places, the bottom bar leaves the
// banner its strip at the screen's bottom with the message window (or the move buttons) filling
// the rest, no button reaches into the strip, the words of a panel
// never overlap one another, and the joint hides the inventory over a dimmed, not black, last
// place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/game_manager.h"
#include "core/stage_controller.h"
#include "core/ui_character.h"
#include "core/ui_manager.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A box on the UI plane (y up), from its centre and size.
struct Box {
  float left, bottom, right, top;
  bool Overlaps(const Box& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << ".." << b.right << " x " << b.bottom << ".." << b.top << "]";
}
Box BoxOf(const Object& o, Vec2 size) {
  const Vec3 p = o.WorldPosition(), s = o.WorldScale();
  const float w = size.x * s.x, h = size.y * s.y;
  return {p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2};
}
Box SpriteBox(Object& o) {
  const Sprite* s = o.Get<Sprite>();
  EXPECT_NE(s, nullptr) << o.name();
  return BoxOf(o, s ? s->size : Vec2{});
}

class UiLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    save_ = fs::temp_directory_path() / ("qm_ui_layout_" + std::to_string(::getpid()));
    fs::remove_all(save_);
    AppOptions o;
    o.headless = true;
    o.scene = "Stage01";
    o.lang = "en";
    o.content_dir = QM_CONTENT_DIR;
    o.save_dir = save_;
    app_ = std::make_unique<App>(o, out_, err_);
    ASSERT_TRUE(app_->Init()) << err_.str();
    ASSERT_TRUE(app_->StartScene()) << err_.str();
    app_->Step(60 * 8);
    gm_ = GameManager::Current();
    ASSERT_NE(gm_, nullptr);
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(save_);
  }
  // The object of that name; a missing one fails the test (gtest reports the exception).
  Object& Find(const char* name) {
    Object* o = app_->engine().Find(name);
    if (!o) throw std::runtime_error(std::string("no object ") + name + " in the scene");
    return *o;
  }
  fs::path save_;
  std::ostringstream out_, err_;
  std::unique_ptr<App> app_;
  GameManager* gm_ = nullptr;
};

TEST_F(UiLayout, PortraitsStandClearOfTheInventoryAndTheMessageWindowAtEveryPlace) {
  Object& chara = Find("CharaFrame");
  auto* ui_chara = chara.Get<UI_Character>();
  ASSERT_NE(ui_chara, nullptr);
  Object& row = Find("ItemRow");
  Object& text = Find("TextFrame");
  const Box row_box = SpriteBox(row), text_box = SpriteBox(text);
  std::vector<Box> boxes{row_box};
  for (const char* name : {"ItemBox0", "ItemBox5"}) boxes.push_back(SpriteBox(Find(name)));
  int checked = 0;
  for (const Character& c : ui_chara->setting) {
    if (!c.chara_obj) continue;
    for (const char* place : {"Left", "Center", "Right"}) {
      ui_chara->CharacterShow(c.tag, place);
      const Box b = SpriteBox(*c.chara_obj);
      for (const Box& inv : boxes)
        EXPECT_FALSE(b.Overlaps(inv)) << c.name << " at " << place << " " << b << " covers " << inv;
      EXPECT_FALSE(b.Overlaps(text_box)) << c.name << " at " << place << " covers the message";
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6);  // the sister and the brother, three places each
}

// The banner's strip: the toolbar's bottom bar is anchored this far above the screen's bottom.
constexpr float kScreenBottom = -960, kBannerStrip = 140;

TEST_F(UiLayout, TheBottomBarLeavesTheBannerItsStripAndTheMessageWindowFillsTheRest) {
  const Box bar = SpriteBox(Find("BottomBarFrame"));
  const Box text = SpriteBox(Find("TextFrame"));
  const Box row = SpriteBox(Find("ItemRow"));
  // The bar's picture runs on under the banner, so a screen without one shows no empty band.
  EXPECT_LE(bar.bottom, kScreenBottom + 0.5f) << bar;
  // The message window stands on the strip with no more than a few pixels between.
  EXPECT_GE(text.bottom, kScreenBottom + kBannerStrip) << text;
  EXPECT_LE(text.bottom, kScreenBottom + kBannerStrip + 24) << text;
  // The message window sits under the boxes, not over them.
  EXPECT_LE(text.top, row.bottom) << text << " " << row;
  // Its words take the window's width, clear of the action button below them.
  Object& msg = Find("MessageLabel");
  const Box words = BoxOf(msg, msg.Get<Label>()->size);
  EXPECT_GT(words.right - words.left, 0.9f * (text.right - text.left)) << words;
  // Two lines of the message font: the longest message is two lines.
  EXPECT_GE(words.top - words.bottom, 2 * msg.Get<Label>()->font_size * 1.25f) << words;
  EXPECT_FALSE(words.Overlaps(SpriteBox(Find("BtnBack")))) << words;
  // While there is no text the move buttons take the same place, off the scene.
  for (const char* name : {"BtnLeft", "BtnRight", "BtnCenter"}) {
    const Box b = SpriteBox(Find(name));
    EXPECT_LE(b.top, row.bottom) << name << " " << b;
    EXPECT_GE(b.bottom, kScreenBottom + kBannerStrip) << name << " " << b;
  }
}

// The banner takes its strip's taps, so nothing the player must tap may reach into it: not the
// message window's buttons, the move buttons, the menu, the hint window nor the clear and joint
// panels (the banner is up with each of them).
TEST_F(UiLayout, NoButtonReachesIntoTheBannersStrip) {
  int buttons = 0;
  std::function<void(Object&)> walk = [&](Object& o) {
    const TapArea2D* tap = o.Get<TapArea2D>();
    // A tap-anywhere catch (the clear panel's) is left out: the banner is down at the clear.
    if (tap && o.Get<Button>() && tap->size.y * o.WorldScale().y < 1920) {
      ++buttons;
      const Box b = BoxOf(o, tap->size);
      EXPECT_GE(b.bottom + tap->offset.y, kScreenBottom + kBannerStrip - 0.5f)
          << o.name() << " " << b;
    }
    for (const auto& c : o.children()) walk(*c);
  };
  for (const auto& scene : app_->engine().scenes()) walk(scene->root());
  EXPECT_GT(buttons, 20) << "the stage's interface was not found";
}

TEST_F(UiLayout, AWordOfAPanelNeverOverlapsAnother) {
  for (const char* panel : {"MenuPanel", "JointPanel", "TopBar", "HintOffer", "HintAdNG"}) {
    std::vector<std::pair<std::string, Box>> words;
    std::function<void(Object&)> walk = [&](Object& o) {
      if (const Label* l = o.Get<Label>()) words.push_back({o.name(), BoxOf(o, l->size)});
      for (const auto& c : o.children()) walk(*c);
    };
    walk(Find(panel));
    ASSERT_GE(words.size(), 2u) << panel;
    for (size_t i = 0; i < words.size(); ++i)
      for (size_t j = i + 1; j < words.size(); ++j)
        EXPECT_FALSE(words[i].second.Overlaps(words[j].second))
            << panel << ": " << words[i].first << " " << words[i].second << " and "
            << words[j].first << " " << words[j].second;
  }
}

TEST_F(UiLayout, TheJointIsToldOverTheDimmedLastPlaceWithoutTheInventory) {
  // The clear chain's back press that starts the joint: the intro long over, the stage's last
  // effect done.
  gm_->intro_flg = 1000;
  gm_->clear_flg = 1;
  gm_->BackBtnAction();
  app_->Step(60 * 4);
  const Sprite* cover = Find("MidCover").Get<Sprite>();
  ASSERT_NE(cover, nullptr);
  EXPECT_NEAR(cover->color.a, StageController::kJointDim, 0.01f);
  EXPECT_LT(cover->color.a, 0.9f) << "the last place is hidden";
  EXPECT_FALSE(Find("ItemRow").active_self());
  EXPECT_TRUE(Find("TextFrame").ActiveInHierarchy());
}

}  // namespace
}  // namespace qm
