// The loading screen against the reference server: the settings step, the percentage with two
// decimals every frame while the refresh runs, the bar following the progress, and the end.
#include <gtest/gtest.h>

#include <algorithm>

#include "addata/ad_test.h"
#include "engine/graphics.h"
#include "tests/addata/ad_rig.h"

namespace qm {
namespace {

TEST(AdTestScreen, PercentTextHasTwoDecimals) {
  EXPECT_EQ(AdTest::PercentText(0), "0.00%");
  EXPECT_EQ(AdTest::PercentText(25), "25.00%");
  EXPECT_EQ(AdTest::PercentText(33.3333f), "33.33%");
  EXPECT_EQ(AdTest::PercentText(100), "100.00%");
}

TEST(AdTestScreen, ShowsEachStepAndTheProgressUntilCompleted) {
  test::AdRig rig;
  Scene& scene = *rig.engine->active_scene();
  Object& label_object = scene.Create("MessageLabel", Space::UI);
  Label& label = label_object.Add<Label>();
  Object& fill = scene.Create("ProgressFill", Space::UI);
  fill.local_position.x = 100;
  Sprite& bar = fill.Add<Sprite>();
  bar.size = {600, 20};
  AdTest& screen = scene.Create("AdTestController").Add<AdTest>();
  screen.text = &label;
  screen.bar = &bar;
  screen.Awake();
  EXPECT_FLOAT_EQ(bar.size.x, 0);
  EXPECT_EQ(screen.Describe(), "text=\"\"");

  std::vector<std::string> texts;
  std::vector<float> widths;
  // The scene's first frame starts the screen, as a loaded scene does.
  ASSERT_TRUE(test::PumpUntil(
      *rig.engine,
      [&] {
        if (!label.text.empty() && (texts.empty() || texts.back() != label.text))
          texts.push_back(label.text);
        widths.push_back(bar.size.x);
        // The fill grows from the bar's left end (at 100 - 300).
        EXPECT_FLOAT_EQ(fill.local_position.x - bar.size.x / 2, -200);
        return label.text == "Completed!";
      },
      30));
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "Load XML...");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Load XML Finish"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "50.00%"), texts.end());
  EXPECT_EQ(texts[texts.size() - 2], "100.00%");
  EXPECT_EQ(texts.back(), "Completed!");
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end())) << ::testing::PrintToString(widths);
  EXPECT_FLOAT_EQ(bar.size.x, 600);
  EXPECT_EQ(screen.Describe(), "text=\"Completed!\" completed");
  // The first start on this save downloaded the files of the server's version.
  EXPECT_EQ(rig.prefs.GetInt("adcode_version"), 1);
  EXPECT_EQ(rig.Asked("/velmarisk/init_and.php"), 1u);
}

}  // namespace
}  // namespace qm
