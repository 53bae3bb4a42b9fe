// The banner and medium rectangle against the simulated ad network, and the banner anchor's
// distance and placement.
#include "ads/ad_banner.h"

#include <gtest/gtest.h>

#include "ads/banner_anchor.h"
#include "ads_fixture.h"
#include "engine/graphics.h"
#include "net/device_info.h"
#include "net/main_controller.h"

namespace qm::test {
namespace {

// These match the third and fourth entries of android_units in AdUnits(), in the order banner,
// then rectangle. Changing the fixture's list or its order breaks the lookups below.
constexpr const char* kBanner = "00112233445566aa";
constexpr const char* kMrec = "ffeeddccbbaa9988";

// The wrapper as a scene carries it, started by the scene's first frame.
struct Banners {
  AdWorld w;
  AdBanner* banner = nullptr;
  Banners() {
    banner = &w.engine.active_scene()->Create("Ads").Add<AdBanner>();
    banner->Awake();
    w.Frames(1);
  }
};

TEST(AdBannerTest, StartCreatesAnAdaptiveBannerHiddenAndTheRectangle) {
  Banners b;
  EXPECT_TRUE(b.banner->created());
  EXPECT_EQ(b.banner->bannerAdUnitId, kBanner);
  EXPECT_EQ(b.banner->mrec_bannerAdUnitId, kMrec);
  // The network keeps banner parameters as text, hence the comparison with "true" and not with a
  // bool.
  EXPECT_EQ(b.w.sim.banner_parameters(kBanner).at("adaptive_banner"), "true");
  EXPECT_FALSE(b.w.sim.banner_visible());
  b.banner->RectBannerShow();
  EXPECT_TRUE(b.w.sim.mrec_visible()) << "the rectangle was created";
  EXPECT_EQ(b.w.sim.LastShown(), "rectangle");
}

TEST(AdBannerTest, ShowAndHideAreIdempotentAndShowsWaitForTheApplyCheck) {
  struct Case {
    const char* name;
    bool apply_check;
    bool shown_after_show;
  };
  // APPLY_CHECK holds back both kinds of show but neither hide. While it is set, a show is
  // dropped, so both views stay invisible through the whole sequence.
  for (const Case& c : {Case{"normal", false, true}, Case{"while applying", true, false}}) {
    SCOPED_TRACE(c.name);
    Banners b;
    MainController::Instance(b.w.engine).APPLY_CHECK = c.apply_check;
    b.banner->BannerShow();
    // A second show in a row must leave the state as it was, so the single hide further down is
    // enough to undo both.
    b.banner->BannerShow();
    EXPECT_EQ(b.w.sim.banner_visible(), c.shown_after_show);
    b.banner->RectBannerShow();
    EXPECT_EQ(b.w.sim.mrec_visible(), c.shown_after_show);
    b.banner->BannerHide();
    EXPECT_FALSE(b.w.sim.banner_visible());
    // Hiding what is already hidden must be harmless, and must not stop the later show from
    // working.
    b.banner->BannerHide();
    EXPECT_FALSE(b.w.sim.banner_visible());
    b.banner->RectBannerHide();
    EXPECT_FALSE(b.w.sim.mrec_visible());
    b.banner->BannerShow();
    EXPECT_EQ(b.w.sim.banner_visible(), c.shown_after_show) << "shown again after a hide";
    MainController::Instance(b.w.engine).APPLY_CHECK = false;
  }
}

TEST(AdBannerTest, AnInstanceMadeOnFirstUseCreatesItsViewsWhenFirstShown) {
  AdWorld w;
  // No component is added and no frame is run here, so the static call itself has to make the
  // instance and create its views before it returns.
  AdBanner::Show(w.engine);
  EXPECT_TRUE(AdBanner::Instance(w.engine).created());
  EXPECT_TRUE(w.sim.banner_visible());
  EXPECT_EQ(w.sim.banner_parameters(kBanner).at("adaptive_banner"), "true");
  AdBanner::Hide(w.engine);
  EXPECT_FALSE(w.sim.banner_visible());
}

TEST(AdBannerTest, WithoutAnSdkTheShortcutsMakeNothing) {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  // The platform has no ad_mediation, which is how the wrapper sees that there is no SDK.
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  engine.AdoptScene(std::make_unique<Scene>(engine, "Test"));
  AdBanner::Show(engine);
  AdBanner::Hide(engine);
  // Recorded() is asked because Instance() would make a wrapper on first use and so hide the
  // result being tested.
  EXPECT_EQ(AdBanner::Recorded(), nullptr);
}

TEST(BannerAnchorTest, TheDistanceFollowsTheWebDensityRatioAndToolPos) {
  struct Case {
    float ratio;
    int tool_pos;
    float expected;
  };
  // Ratios 2, 3 and 0.75 follow 50 * ratio + tool_pos: 0.75 gives 37.5, and 2 with a ToolPos of 24
  // gives 124. Ratios 0.5 and 0.25 do not scale down but use the distance of ratio 2, so 0.5 with
  // -10 gives 100 - 10 = 90.
  for (const Case& c : {Case{2, 0, 100}, Case{0.5f, 0, 100}, Case{0.25f, 0, 100}, Case{3, 0, 150},
                        Case{0.75f, 0, 37.5f}, Case{2, 24, 124}, Case{0.5f, -10, 90}}) {
    SCOPED_TRACE(testing::Message() << c.ratio << " + " << c.tool_pos);
    EXPECT_FLOAT_EQ(BannerAnchor::Offset(c.ratio, c.tool_pos), c.expected);
  }
}

// A scene with a camera object and an anchored object, started by its first frame.
struct Anchored {
  AdWorld w;
  Object* camera = nullptr;
  Object* target = nullptr;
  BannerAnchor* anchor = nullptr;
  Anchored(BannerAnchor::Type type, BannerAnchor::Point point, bool timing, int density = 0,
           int tool_pos = 0) {
    // DeviceInfo is reset without naming an engine, so its state can outlast one world. Clearing
    // it here and in the destructor keeps a density set by one case out of the next.
    DeviceInfo::Reset();
    if (tool_pos) w.prefs.SetInt("ToolPos", tool_pos);
    // The density has to be applied before the first frame, when the anchor works out its
    // distance. Zero leaves the device's default in place.
    if (density) DeviceInfo::GetAndroidRatio(w.engine, density);
    Scene& s = *w.engine.active_scene();
    camera = &s.Create("Main Camera");
    Object& ui_camera = s.Create("UI Camera", Space::UI);
    // A widget is measured in the UI camera's space and a sprite in the world's, so the object is
    // created in the space that fits its type.
    target = &s.Create("Anchored", type == BannerAnchor::Type::WidgetUI ? Space::UI : Space::World);
    // x and z are not zero so that a placement which overwrote them would show up in the checks.
    target->local_position = {3, 0, 5};
    anchor = &target->Add<BannerAnchor>();
    anchor->type = type;
    anchor->point = point;
    anchor->timing = timing;
    anchor->main_camera = camera;
    anchor->ui_camera = &ui_camera;
    anchor->banner_point = {540, 0, 0};
  }
  ~Anchored() { DeviceInfo::Reset(); }
};

TEST(BannerAnchorTest, PlacesTheObjectAtTheDistanceFromItsEdgeAndChangesOnlyItsHeight) {
  using T = BannerAnchor::Type;
  using P = BannerAnchor::Point;
  struct Case {
    const char* name;
    T type;
    P point;
    int density;  // 0: the device's default (web ratio 2)
    int tool_pos;
    // Widgets count in screen pixels from the centre, so the edges are at -960 and 960; a ToolPos
    // of 40 adds to the 100 of ratio 2 and gives 960 - 140 = 820. Sprites count in world units,
    // 100 pixels to the unit: ratio 2 at the bottom is -9.6 + 1.0 = -8.6, and ratio 3 at the top
    // is 9.6 - 1.5 = 8.1.
    float y;
  };
  // The reference screen is 1920 high; the town's camera shows 19.2 units of it at (0, 0).
  for (const Case& c : {
           Case{"widget, bottom, ratio 2", T::WidgetUI, P::BottomCenter, 0, 0, -960 + 100},
           Case{"widget, top, ratio 2", T::WidgetUI, P::TopCenter, 0, 0, 960 - 100},
           Case{"widget, bottom, ratio 3", T::WidgetUI, P::BottomCenter, 480, 0, -960 + 150},
           Case{"widget, top, ratio 2, ToolPos 40", T::WidgetUI, P::TopCenter, 0, 40, 960 - 140},
           Case{"sprite, bottom, ratio 2", T::Sprite2D, P::BottomCenter, 0, 0, -8.6f},
           Case{"sprite, top, ratio 3", T::Sprite2D, P::TopCenter, 480, 0, 8.1f},
       }) {
    SCOPED_TRACE(c.name);
    Anchored a(c.type, c.point, true, c.density, c.tool_pos);
    a.w.Frame();
    EXPECT_NEAR(a.target->WorldPosition().y, c.y, 1e-3);
    EXPECT_FLOAT_EQ(a.target->WorldPosition().x, 3);
    EXPECT_FLOAT_EQ(a.target->WorldPosition().z, 5);
    EXPECT_FLOAT_EQ(a.anchor->banner_point.x, 540) << "the configured point stays";
  }
}

TEST(BannerAnchorTest, AnEveryFrameAnchorHoldsItsHeightAfterOtherUpdatesMoveIt) {
  for (bool timing : {false, true}) {
    SCOPED_TRACE(timing ? "placed once" : "every frame");
    Anchored a(BannerAnchor::Type::WidgetUI, BannerAnchor::Point::TopCenter, timing);
    a.w.Frame();
    const float placed = a.target->WorldPosition().y;
    // The top edge at 960 less the 100 of the default ratio 2.
    EXPECT_FLOAT_EQ(placed, 860);
    // The height is worked out from the edge and not from the present position, so further frames
    // must not add the distance again.
    for (int i = 0; i < 3; ++i) {
      a.w.Frame();
      EXPECT_FLOAT_EQ(a.target->WorldPosition().y, placed);
    }
    // Something else moves it during the frame (a tween, a layout): an every-frame anchor puts
    // it back before the frame is drawn.
    a.target->local_position.y = 0;
    a.w.Frame();
    // The anchor placed once has done its work and leaves the object at 0; the other returns it to
    // 860.
    EXPECT_FLOAT_EQ(a.target->WorldPosition().y, timing ? 0.f : placed);
  }
}

TEST(BannerAnchorTest, WithoutTheCamerasItNeedsNothingMoves) {
  struct Case {
    const char* name;
    BannerAnchor::Type type;
    bool main, ui;
  };
  // Each type lacks just the camera it depends on while the other one is present, so a null check
  // on the wrong camera would not pass.
  for (const Case& c :
       {Case{"no main camera", BannerAnchor::Type::Sprite2D, false, true},
        Case{"widget without a UI camera", BannerAnchor::Type::WidgetUI, true, false}}) {
    SCOPED_TRACE(c.name);
    // With timing false the anchor runs in each frame, so the missing camera is met more than
    // once.
    Anchored a(c.type, BannerAnchor::Point::BottomCenter, false);
    if (!c.main) a.anchor->main_camera = nullptr;
    if (!c.ui) a.anchor->ui_camera = nullptr;
    a.w.Frames(2);
    EXPECT_FLOAT_EQ(a.target->WorldPosition().y, 0);
  }
}

TEST(BannerAnchorTest, AnAnchorThatGoesStopsBeingPlaced) {
  Anchored a(BannerAnchor::Type::WidgetUI, BannerAnchor::Point::BottomCenter, false);
  a.w.Frame();
  // From here on neither target nor anchor may be read through the fixture. The test has no
  // expectation of its own: it passes if the frames run without touching the destroyed component.
  a.target->Destroy();
  a.w.Frames(3);  // its late update is gone with it (ASan would see a stale one)
}

}  // namespace
}  // namespace qm::test
