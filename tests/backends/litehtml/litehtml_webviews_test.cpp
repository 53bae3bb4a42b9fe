// The web views against the reference server: the promotion page fetched, laid out and drawn
// into the game's draw list, its events, its failures and the rule for the links it holds.
#include "backends/litehtml/litehtml_webviews.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/headless/headless_services.h"
#include "engine/tap_area.h"
#include "support/live_server.h"

namespace qm {
namespace {

// In reference-screen pixels: x runs from 40 to 1040 and y from 200 to 1600, which leaves a margin
// where a tap misses the view.
constexpr ScreenRect kRect{40, 200, 1000, 1400};

// Members are built from top to bottom and each borrows from those above it: the views take the
// client and the host, the engine takes all three, and the view comes from the views. Reordering
// them would pass on objects that are not built yet.
struct Rig {
  test::LiveServer server;
  std::unique_ptr<CurlHttp> http = server.Client();
  HeadlessHost host;
  LitehtmlWebViews views{http.get(), &host};
  Engine engine{Platform{.host = &host, .http = http.get(), .webviews = &views}};
  std::unique_ptr<LitehtmlWebView> view = views.CreateView();
  std::vector<std::string> events;

  // The handlers capture this Rig's address, so a Rig has to stay where it was built. Each event
  // becomes one line of text that starts with its kind, which lets a test compare order, code and
  // address together.
  Rig() {
    view->page_started.Subscribe(
        [this](const std::string& u) { events.push_back("started " + u); });
    view->page_finished.Subscribe([this](int code, const std::string& u) {
      events.push_back("finished " + std::to_string(code) + " " + u);
    });
    view->page_error.Subscribe([this](int code, const std::string& m) {
      events.push_back("error " + std::to_string(code) + " " + m);
    });
    view->Attach(kRect);
  }
  std::string Url(const std::string& path) const { return "https://" + server.host() + path; }
  // Loads and steps until the page finished or failed.
  void LoadAndSettle(const std::string& url) {
    view->Load(url);
    // A failed ASSERT leaves just this helper, not the test that called it, so tests still check
    // the recorded events themselves.
    ASSERT_TRUE(test::PumpUntil(
        engine, [&] { return !view->Loading(); }, 10));
  }
  // A tap at a reference-screen point: down one frame, up the next.
  void TapAt(Vec2 at) {
    engine.SetPointer(true, at);
    engine.Step(1.0 / 60);
    engine.SetPointer(false, at);
    engine.Step(1.0 / 60);
  }
};

// True when the item keeps within the left, top and bottom edges, with half a pixel for rounding.
// The right edge is not tested here because a label's box may reach past it; the caller checks
// that edge for the other kinds.
bool Inside(const DrawItem& d, const ScreenRect& r) {
  return d.center.x - d.size.x / 2 >= r.x - 0.5f && d.center.y - d.size.y / 2 >= r.y - 0.5f &&
         d.center.y + d.size.y / 2 <= r.y + r.height + 0.5f;
}

TEST(LitehtmlWebView, PromotionPageIsLaidOutAndDrawnInItsRectangle) {
  Rig rig;
  const std::string url = rig.Url("/app/orvoads.php?appid=1&version=100&os=Android");
  rig.LoadAndSettle(url);
  // Compared as a whole list: the picture the page pulls in must not add an event of its own.
  ASSERT_EQ(rig.events, (std::vector<std::string>{"started " + url, "finished 200 " + url}));
  EXPECT_EQ(rig.view->status(), 200);
  // One request exactly, so layout and drawing share a single fetch of the picture.
  EXPECT_EQ(rig.server.RequestsTo("/app/orvoads/festival.svg").size(), 1u);

  // Not shown: nothing reaches the draw list. Shown: the page is drawn over everything.
  EXPECT_TRUE(rig.engine.BuildDrawList().empty());
  rig.view->Show(0.4f);
  const std::vector<DrawItem> list = rig.engine.BuildDrawList();
  ASSERT_FALSE(list.empty());
  // The engine has no scene here, so the view's items are the whole list.
  EXPECT_EQ(list.size(), rig.view->items().size());
  const DrawItem& canvas = list.front();
  EXPECT_EQ(canvas.kind, DrawItem::Fill);
  EXPECT_EQ(canvas.size.x, kRect.width);

  // The kind has to be tested as well as the word, since the picture's name also contains
  // "festival".
  const auto heading = std::find_if(list.begin(), list.end(), [](const DrawItem& d) {
    return d.kind == DrawItem::Label && d.name.find("festival") != std::string_view::npos;
  });
  ASSERT_NE(heading, list.end()) << "the heading is drawn as text";
  // h1 of 1.5em over a 16 px body, at 2.5 reference pixels a page pixel; its colour #FFD56A.
  EXPECT_FLOAT_EQ(heading->font_size, 24 * rig.views.page_scale);
  // Draw colours run from 0 to 1, so the hex bytes are divided by 255: 0xD5 is 213, about 0.835,
  // and 0x6A is 106, about 0.416.
  EXPECT_NEAR(heading->color.r, 1.0f, 0.01f);
  EXPECT_NEAR(heading->color.g, 0xD5 / 255.f, 0.01f);
  EXPECT_NEAR(heading->color.b, 0x6A / 255.f, 0.01f);
  const bool japanese = std::any_of(list.begin(), list.end(), [](const DrawItem& d) {
    return d.kind == DrawItem::Label && d.name.find("お祭り") != std::string_view::npos;
  });
  EXPECT_TRUE(japanese);
  // The body's background (#2B2350) fills the page.
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const DrawItem& d) {
    return d.kind == DrawItem::Fill && std::abs(d.color.r - 0x2B / 255.f) < 0.01f &&
           std::abs(d.color.b - 0x50 / 255.f) < 0.01f && d.size.x >= kRect.width - 1;
  }));

  const auto picture = std::find_if(list.begin(), list.end(),
                                    [](const DrawItem& d) { return d.kind == DrawItem::Image; });
  ASSERT_NE(picture, list.end()) << "the festival picture is drawn";
  EXPECT_NE(picture->name.find("festival.svg"), std::string_view::npos);
  ASSERT_NE(picture->pixels, nullptr);
  EXPECT_GT(picture->pixels_w, 0);
  // The picture is 100% of the content width at 640:360.
  EXPECT_NEAR(picture->size.x / picture->size.y, 640.0 / 360.0, 0.05);
  // Its pixels hold the picture: not all one colour.
  const uint8_t* px = picture->pixels;
  // There are four bytes to a pixel, hence the scan over n * 4 bytes below.
  const size_t n = size_t(picture->pixels_w) * picture->pixels_h;
  EXPECT_TRUE(std::any_of(px, px + n * 4, [&](uint8_t v) { return v != px[0]; }));

  for (const DrawItem& d : list) {
    EXPECT_TRUE(Inside(d, kRect)) << "item " << d.name << " at " << d.center.x << "," << d.center.y;
    // A label's box is wider than its words (so the renderer never breaks them): only its start.
    if (d.kind != DrawItem::Label) {
      EXPECT_LE(d.center.x + d.size.x / 2, kRect.x + kRect.width + 0.5f);
    }
  }
}

TEST(LitehtmlWebView, DraggingScrollsAndClipsToTheRectangle) {
  Rig rig;
  // A short rectangle: the page is taller than it.
  rig.view->Attach({0, 300, 1080, 600});
  rig.LoadAndSettle(rig.Url("/app/orvoads.php"));
  rig.view->Show(0);
  // Without a page taller than the rectangle there would be nothing to scroll, and the checks
  // below would mean nothing.
  ASSERT_GT(rig.view->page_height() * rig.views.page_scale, 600);
  EXPECT_EQ(rig.view->scroll(), 0);
  // Drag up by 300 reference pixels: the page moves up by 300 / scale page pixels.
  rig.engine.SetPointer(true, {540, 800});
  rig.engine.Step(1.0 / 60);
  for (int i = 1; i <= 10; ++i) {
    // Ten moves of 30 pixels go from 800 to 500, so the release below happens where the last move
    // ended and adds no distance.
    rig.engine.SetPointer(true, {540, 800.f - 30.f * i});
    rig.engine.Step(1.0 / 60);
  }
  rig.engine.SetPointer(false, {540, 500});
  rig.engine.Step(1.0 / 60);
  // 300 reference pixels at a scale of 2.5 are 120 page pixels.
  EXPECT_NEAR(rig.view->scroll(), 300 / rig.views.page_scale, 0.5);
  // After the scroll some content lies across the rectangle's edges, so its items have to be cut
  // to fit, not just moved.
  for (const DrawItem& d : rig.view->items()) EXPECT_TRUE(Inside(d, {0, 300, 1080, 600})) << d.name;
  // Never past the page's end.
  rig.view->ScrollTo(1e6f);
  // The rectangle shows 600 / 2.5 = 240 page pixels, so the furthest scroll is the page height
  // less 240.
  EXPECT_NEAR(rig.view->scroll(), rig.view->page_height() - 600 / rig.views.page_scale, 1);
}

TEST(LitehtmlWebView, FailuresRaisePageError) {
  // Positive codes are HTTP statuses; the negative one stands for a connection that gave no
  // status. Only the prefix is fixed, which leaves the wording of the message free.
  struct Case {
    const char* name;
    nlohmann::json faults;
    std::string expected_prefix;
  } cases[] = {
      {"missing page", nlohmann::json::object(), "error 404 "},
      {"dropped connection", {{"/app/orvoads.php", {{"drop", true}}}}, "error -6 "},
      {"server error", {{"/app/orvoads.php", {{"status", 503}}}}, "error 503 "},
  };
  Rig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server and one view serve all the cases, so the faults are set anew and the events
    // cleared before each load.
    rig.server.SetFaults(c.faults);
    rig.events.clear();
    const std::string url =
        rig.Url(std::string(c.name) == "missing page" ? "/app/nothing.html" : "/app/orvoads.php");
    rig.LoadAndSettle(url);
    // A failed load gives a start and an error, with no page_finished beside them.
    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_EQ(rig.events[0], "started " + url);
    // rfind with position 0 can match only at the start, which makes it a "starts with" test.
    EXPECT_EQ(rig.events[1].rfind(c.expected_prefix, 0), 0u) << rig.events[1];
    // The HTTP code travels in the event alone: even after a 404 the view's own status reads 0.
    EXPECT_EQ(rig.view->status(), 0);
  }
}

TEST(LitehtmlWebView, OnlyHttpsAddressesAreLoaded) {
  Rig rig;
  // The http address names the running server on purpose: a request let through would show up in
  // its log, checked at the end.
  for (const std::string& url : {"http://" + rig.server.host() + "/app/orvoads.php",
                                 std::string("file:///etc/passwd"), std::string("javascript:1")}) {
    rig.events.clear();
    rig.view->Load(url);
    // Nothing is pumped after Load, so the refusal has to be raised before Load returns.
    ASSERT_EQ(rig.events.size(), 2u) << url;
    EXPECT_EQ(rig.events[1].rfind("error -10 ", 0), 0u) << rig.events[1];
  }
  EXPECT_TRUE(rig.server.Requests().empty());
}

// A page in a test copy of the data whose links lead out of the app in every way.
constexpr const char* kHostilePage = R"html(<!DOCTYPE html><html><body style="margin:0">
<a id="intent" style="display:block;height:40px" href="intent://scan/#Intent;scheme=zxing;package=x;end">intent</a>
<a style="display:block;height:40px" href="file:///etc/passwd">file</a>
<a style="display:block;height:40px" href="javascript:alert(document.cookie)">script</a>
<a style="display:block;height:40px" href="https://store.example.org/app?id=1">store</a>
<a style="display:block;height:40px" href="news.html">news</a>
</body></html>)html";

TEST(LitehtmlWebView, LinksOpenOnlyHttpsAddresses) {
  Rig rig;
  // The copy comes before the writes, so the pages added below go into the test's own data.
  rig.server.CopyData();
  rig.server.WriteAnswer("app/hostile.html", kHostilePage);
  rig.server.WriteAnswer("app/news.html", "<html><body><p>News</p></body></html>");
  // With the rectangle at the origin, a page position times the scale is the screen position.
  rig.view->Attach({0, 0, 1000, 1000});
  rig.LoadAndSettle(rig.Url("/app/hostile.html"));
  rig.view->Show(0);
  // At a scale of 2.5 a row is 100 reference pixels high, so row 3 is tapped at y = 350 and all
  // five rows fit in the rectangle.
  const float row = 40 * rig.views.page_scale;  // each link is a 40 page-pixel row
  auto tap_row = [&](int i) { rig.TapAt({20, row * i + row / 2}); };
  for (int i = 0; i < 3; ++i) tap_row(i);  // intent:, file:, javascript:
  EXPECT_TRUE(rig.host.opened.empty());
  EXPECT_EQ(rig.view->url(), rig.Url("/app/hostile.html"));
  tap_row(3);
  EXPECT_EQ(rig.host.opened, (std::vector<std::string>{"https://store.example.org/app?id=1"}));
  // In the view, the same links load nothing either.
  rig.view->open_links_externally = false;
  rig.events.clear();
  for (int i = 0; i < 3; ++i) tap_row(i);
  EXPECT_TRUE(rig.events.empty());
  EXPECT_EQ(rig.view->url(), rig.Url("/app/hostile.html"));
  // A relative link resolves against the page and loads there.
  tap_row(4);
  // The address changes with the tap itself, before the new page has arrived.
  EXPECT_EQ(rig.view->url(), rig.Url("/app/news.html"));
  ASSERT_TRUE(test::PumpUntil(
      rig.engine, [&] { return !rig.view->Loading(); }, 10));
  EXPECT_EQ(rig.events.back(), "finished 200 " + rig.Url("/app/news.html"));
  // Still just the store link from before: the relative link stayed in the view and was not handed
  // to the host.
  EXPECT_EQ(rig.host.opened.size(), 1u);
}

// Counts the presses that reach a scene object.
struct PressCounter : Component {
  // Points at the test's own counter and is followed without a null check, so it must be set
  // before the first press.
  int* presses = nullptr;
  void OnPointerDown(const PointerEvent&) override { ++*presses; }
  std::string_view TypeName() const override { return "PressCounter"; }
};

TEST(LitehtmlWebView, APressOnAShownViewIsNotTheScenes) {
  Rig rig;
  Scene& scene = rig.engine.AdoptScene(std::make_unique<Scene>(rig.engine, "Test"));
  Object& under = scene.Create("Under", Space::UI);
  under.Add<TapArea2D>().size = {1080, 1920};
  int presses = 0;
  under.Add<PressCounter>().presses = &presses;
  rig.LoadAndSettle(rig.Url("/app/orvoads.php"));
  struct Case {
    bool shown;
    Vec2 at;
    int reaches;  // presses the scene object gets
  } cases[] = {
      {false, {500, 500}, 1},  // hidden: the scene's
      {true, {500, 500}, 0},   // on the shown view: the view's
      {true, {10, 10}, 1},     // outside its rectangle: the scene's
  };
  for (const Case& c : cases) {
    presses = 0;
    if (c.shown)
      rig.view->Show(0);
    else
      rig.view->Hide();
    rig.TapAt(c.at);
    EXPECT_EQ(presses, c.reaches) << c.at.x << "," << c.at.y << (c.shown ? " shown" : " hidden");
    // A loaded but hidden view does not count as the front one.
    EXPECT_EQ(rig.views.FrontView(), c.shown ? rig.view.get() : nullptr);
  }
}

TEST(LitehtmlWebView, CostlyPagesAreRefused) {
  // The 200 elements are left unclosed, so each one nests inside the one before.
  std::string deep = "<html><body>";
  for (int i = 0; i < 200; ++i) deep += "<div>";
  deep += "deep";
  std::string many = "<html><body>";
  for (int i = 0; i < 40; ++i) many += "<img src=\"p" + std::to_string(i) + ".png\">";
  struct Case {
    const char* name;
    std::string body;
    std::string message_part;
  } cases[] = {
      {"oversized", "<html><body><p>" + std::string(600 << 10, 'x') + "</p></body></html>",
       "bytes, more than"},
      {"nested too deep", deep, "nests elements"},
      {"too many pictures", many, "pictures, more than"},
      {"not text", std::string("<html>\xff\xfe</html>", 16), "not UTF-8"},
      {"no markup", "just words", "no HTML elements"},
  };
  Rig rig;
  rig.server.CopyData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is served from the same address, so each load has to fetch the body again.
    rig.server.WriteAnswer("app/costly.html", c.body);
    rig.events.clear();
    rig.LoadAndSettle(rig.Url("/app/costly.html"));
    ASSERT_EQ(rig.events.size(), 2u);
    // All the refusals share code -13; the message part shows that the intended rule was the one
    // that fired.
    EXPECT_EQ(rig.events[1].rfind("error -13 ", 0), 0u) << rig.events[1];
    EXPECT_NE(rig.events[1].find(c.message_part), std::string::npos) << rig.events[1];
  }
}

TEST(LitehtmlWebView, ABrokenPictureLeavesThePageStanding) {
  Rig rig;
  rig.server.CopyData();
  rig.server.WriteAnswer("app/pics.html",
                         "<html><body><img src=\"missing.png\"><img src=\"bad.png\"><p>words</p>"
                         "</body></html>");
  // Starts with the real PNG signature, so the file is recognised as a picture and fails only when
  // decoded.
  rig.server.WriteAnswer("app/bad.png", "\x89PNG\r\n\x1a\nnot really");
  rig.LoadAndSettle(rig.Url("/app/pics.html"));
  EXPECT_EQ(rig.events.back(), "finished 200 " + rig.Url("/app/pics.html"));
  rig.view->Show(0);
  const auto& items = rig.view->items();
  EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                           [](const DrawItem& d) { return d.kind == DrawItem::Image; }));
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const DrawItem& d) {
    return d.kind == DrawItem::Label && d.name == "words";
  }));
}

TEST(LitehtmlWebView, AViewDestroyedByItsOwnEventIsLetGo) {
  Rig rig;
  auto doomed = rig.views.CreateView();
  doomed->Attach(kRect);
  // A local flag, because the wait below cannot ask the view whether it is loading once the view
  // is gone.
  bool finished = false;
  doomed->page_finished.Subscribe([&](int, const std::string&) {
    finished = true;
    // Destroys the view while it is still raising this event, so nothing that runs after the
    // handlers may touch the view's members.
    doomed.reset();
  });
  doomed->Load(rig.Url("/app/orvoads.php"));
  ASSERT_TRUE(test::PumpUntil(
      rig.engine, [&] { return finished; }, 10));
  // One more frame after the destruction: the views must have dropped their pointer to it by now.
  rig.engine.Step(1.0 / 60);
  EXPECT_EQ(doomed, nullptr);
}

}  // namespace
}  // namespace qm
