// The opening scene as it ships, run headless on the fixed clock: its creation (both bars out at
// once), the text it starts with, the hooks that do nothing, and the back button's sequence:
// started once however often back is pressed, the video and the warp, the move to stage 1.
#include "flow/opening_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/upscreen_manager.h"
#include "engine/video_player.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class OpeningScene : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_opening_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::ostringstream out, err;
  std::unique_ptr<App> app;
  OpeningManager* gm = nullptr;

  void SetUp() override {
    fs::remove_all(dir);
    AppOptions o;
    o.headless = true;
    o.save_dir = dir;
    o.content_dir = QM_CONTENT_DIR;
    o.scene = "Opening";
    o.lang = "en";
    app = std::make_unique<App>(o, out, err);
    ASSERT_TRUE(app->Init()) << err.str();
    ASSERT_TRUE(app->StartScene()) << err.str();
    gm = dynamic_cast<OpeningManager*>(GameManager::Current());
    ASSERT_NE(gm, nullptr);
  }
  void TearDown() override {
    app.reset();
    fs::remove_all(dir);
  }
  void Seconds(double s) { app->Step(static_cast<int>(std::lround(s * 60))); }
  std::string Message() const {
    return gm->ui && gm->ui->text && gm->ui->text->text_labels
               ? gm->ui->text->text_labels->PlainText()
               : "";
  }
  int Played(const std::string& name) const {
    const auto& p = app->audio().played();
    return static_cast<int>(std::count(p.begin(), p.end(), name));
  }
  // Runs up to the end of the opening text, where the back button shows.
  void ReadToTheEnd() {
    Seconds(4);
    for (int i = 0; i < 6; ++i) {
      gm->TextChange();  // what the tap button does
      Seconds(2);
    }
    ASSERT_NE(Message().find("Race you down to the cafe"), std::string::npos) << Message();
  }
};

TEST_F(OpeningScene, StartsBlackWithBothBarsOutThenTellsTheOpeningText) {
  app->Step(1);
  ASSERT_NE(gm->top_fade, nullptr);
  ASSERT_NE(gm->bottom_fade, nullptr);
  EXPECT_FLOAT_EQ(gm->top_fade->widget().alpha, 0);
  EXPECT_FLOAT_EQ(gm->bottom_fade->widget().alpha, 0);
  EXPECT_EQ(gm->stage_num, -1);
  EXPECT_FALSE(gm->ads_limiter);
  // The shared user interface's top bar, item row and move buttons are left out.
  for (Object* o : gm->unused) EXPECT_FALSE(o->active_self()) << o->name();
  ASSERT_EQ(gm->unused.size(), 3u);

  // A second in, the cover fades out over two; then the bottom bar and the text.
  Seconds(2.9);
  EXPECT_TRUE(Message().empty()) << Message();
  Seconds(1.2);
  EXPECT_TRUE(gm->ads_limiter);
  EXPECT_FLOAT_EQ(gm->bottom_fade->widget().alpha, 1);
  EXPECT_FLOAT_EQ(gm->top_fade->widget().alpha, 0);
  ASSERT_NE(gm->up_screen, nullptr);
  EXPECT_EQ(gm->up_screen->now_up, "TextUp");
  EXPECT_EQ(Message().rfind("Wake up!", 0), 0u) << Message();
  EXPECT_EQ(gm->opening_movie->clip, "opening");
  gm->opening_movie->WaitForClip();  // decoded on a worker thread from the scene's start
  EXPECT_TRUE(gm->opening_movie->loaded());
  EXPECT_FALSE(gm->opening_movie->shown());
}

TEST_F(OpeningScene, TapsTheTapButtonsHookAndMovesDoNothing) {
  Seconds(4.5);
  const std::string before = Message();
  gm->Gimmic(app->engine().Find("Sc00"), nullptr);
  gm->Gimmic(nullptr, app->engine().Find("OpeningBackdrop"));
  gm->TapBtnAction();
  gm->LocationEvent(3);
  Seconds(1);
  EXPECT_EQ(Message(), before);
  EXPECT_EQ(gm->up_screen->now_up, "TextUp");
  EXPECT_EQ(gm->intro_flg, 0);
  EXPECT_FALSE(gm->opening_movie->shown());
  EXPECT_EQ(app->engine().last_requested_scene(), "Opening");
}

TEST_F(OpeningScene, BackStartsTheVideoOnceAndStageOneFollowsFiveAndAHalfSecondsLater) {
  ReadToTheEnd();
  gm->BackBtnAction();
  EXPECT_EQ(gm->intro_flg, 1);
  EXPECT_TRUE(gm->event_mode());
  EXPECT_TRUE(gm->opening_movie->playing());
  gm->BackBtnAction();  // pressed again: nothing more starts
  gm->BackBtnAction();
  EXPECT_EQ(gm->intro_flg, 1);

  Seconds(0.45);
  EXPECT_EQ(Played("warp_01"), 0);
  Seconds(0.1);
  EXPECT_EQ(Played("warp_01"), 1);
  // The middle cover went up black at 0.5 s and fades away over half a second.
  const Object& mid = gm->ui->mid_fade->widget();
  EXPECT_GT(mid.Get<Sprite>()->color.a, 0.5f);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(mid.Get<Sprite>()->color.a, 0);
  EXPECT_NEAR(gm->opening_movie->time(), 1.05, 1e-6);

  Seconds(4.3);  // 5.35 s after the press
  EXPECT_EQ(app->engine().last_requested_scene(), "Opening");
  Seconds(0.25);  // 5.6 s
  EXPECT_EQ(app->engine().last_requested_scene(), "Stage01");
  EXPECT_EQ(Played("warp_01"), 1);
  app->Step(1);
  EXPECT_EQ(app->engine().ActiveSceneName(), "Stage01");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qm
