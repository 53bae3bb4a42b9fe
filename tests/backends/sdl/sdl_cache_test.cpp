// The renderer's picture cache: bounded in bytes (what was drawn longest ago goes first), stale
// pictures dropped, pictures rasterised at the size they are drawn at once that size holds (each
// size of a shared picture on its own), pictures of one colour kept without a texture, sprites off
// the target never rasterised.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "backends/sdl/sdl_renderer.h"

namespace qm {
namespace {

// Two colours, so no picture here is "solid" unless it says so.
std::string TwoColours(const char* colour) {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">") +
         "<rect width=\"100\" height=\"100\" fill=\"" + colour +
         "\"/><rect width=\"50\" height=\"50\" fill=\"#00FF00\"/></svg>";
}

class SdlCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    std::vector<PictureProblem> problems;
    ASSERT_TRUE(book_.Add("a", TwoColours("#FF0000"), "pictures/t/a.svg", problems));
    ASSERT_TRUE(book_.Add("b", TwoColours("#0000FF"), "pictures/t/b.svg", problems));
    ASSERT_TRUE(book_.Add("c", TwoColours("#FFFF00"), "pictures/t/c.svg", problems));
    ASSERT_TRUE(book_.Add("flat",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                          "<rect width=\"100\" height=\"100\" fill=\"#202020\"/></svg>",
                          "pictures/t/flat.svg", problems));
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr);
  }
  void TearDown() override {
    r_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    TTF_Quit();
  }
  void Make(CacheLimits limits) {
    r_ = std::make_unique<SdlRenderer>(sdl_, book_, Vec2{200, 200}, FontFiles{}, limits);
    std::string why;
    ASSERT_TRUE(r_->Init(&why)) << why;
  }
  static DrawItem Sprite(const char* name, Vec2 center = {50, 50}, Vec2 size = {100, 100}) {
    DrawItem d;
    d.name = name;
    d.center = center;
    d.size = size;
    d.color = Color::White();
    return d;
  }

  PictureBook book_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> r_;
};

constexpr size_t kOne = 100 * 100 * 4;  // one 100x100 picture's texture

TEST_F(SdlCache, OverItsBytesTheLeastRecentlyDrawnPictureGoes) {
  CacheLimits l;
  l.picture_bytes = 2 * kOne;
  Make(l);
  r_->Draw({Sprite("a")});
  r_->Draw({Sprite("b")});
  EXPECT_EQ(r_->stats.picture_bytes, 2 * kOne);
  r_->Draw({Sprite("c")});
  EXPECT_EQ(r_->stats.picture_bytes, 2 * kOne);
  EXPECT_EQ(r_->stats.pictures_evicted, 1u);
  // "b" is still there, "a" went: drawing b rasterises nothing, drawing a does.
  const size_t before = r_->stats.pictures_rasterised;
  r_->Draw({Sprite("b")});
  EXPECT_EQ(r_->stats.pictures_rasterised, before);
  r_->Draw({Sprite("a")});
  EXPECT_EQ(r_->stats.pictures_rasterised, before + 1);
}

TEST_F(SdlCache, PicturesDrawnInTheSameFrameAreKeptEvenOverTheLimit) {
  CacheLimits l;
  l.picture_bytes = kOne;
  Make(l);
  r_->Draw({Sprite("a"), Sprite("b", {150, 150}), Sprite("c", {50, 150})});
  EXPECT_EQ(r_->stats.pictures_cached, 3u);
  EXPECT_EQ(r_->stats.pictures_evicted, 0u);
}

TEST_F(SdlCache, APictureNotDrawnForAWhileGoes) {
  CacheLimits l;
  l.stale_draws = 10;
  Make(l);
  r_->Draw({Sprite("a")});
  for (int i = 0; i < 70; ++i) r_->Draw({});
  EXPECT_EQ(r_->stats.pictures_cached, 0u);
  EXPECT_EQ(r_->stats.picture_bytes, 0u);
}

TEST_F(SdlCache, ASizeThatHoldsIsRasterisedAtThatSizeAndASizeThatMovesIsStretched) {
  Make({});
  r_->Draw({Sprite("a")});
  EXPECT_EQ(r_->stats.pictures_rasterised, 1u);
  // A scale tween: a new size every frame is drawn from the texture there is.
  for (int i = 0; i < 10; ++i) r_->Draw({Sprite("a", {50, 50}, {40.f + i, 40.f + i})});
  EXPECT_EQ(r_->stats.pictures_rasterised, 1u);
  EXPECT_EQ(r_->stats.pictures_stretched, 1u);
  // The tween ends at 50x50: a few frames later the picture is rasterised at 50x50.
  for (int i = 0; i < 4; ++i) r_->Draw({Sprite("a", {50, 50}, {50, 50})});
  EXPECT_EQ(r_->stats.pictures_rasterised, 2u);
  EXPECT_EQ(r_->stats.picture_bytes, kOne + 50 * 50 * 4);
}

TEST_F(SdlCache, SpritesSharingAPictureAtTwoNewSizesAreEachRasterisedAtTheirOwn) {
  Make({});
  r_->Draw({Sprite("a")});
  // Two buttons of one picture appear at sizes it has no texture of: both are stretched at first,
  // then both are rendered at their sizes (neither size keeps the other from settling).
  const std::vector<DrawItem> two = {Sprite("a", {40, 40}, {60, 30}),
                                     Sprite("a", {140, 140}, {80, 50})};
  r_->Draw(two);
  EXPECT_EQ(r_->stats.pictures_stretched, 2u);
  for (int i = 0; i < 4; ++i) r_->Draw(two);
  EXPECT_EQ(r_->stats.pictures_stretched, 0u);
  EXPECT_EQ(r_->stats.pictures_rasterised, 3u);
  EXPECT_EQ(r_->stats.picture_bytes, kOne + (60 * 30 + 80 * 50) * 4);
}

TEST_F(SdlCache, APictureOfOneColourHasNoTextureAndStillDraws) {
  Make({});
  r_->Draw({Sprite("flat", {100, 100}, {200, 200})});
  EXPECT_EQ(r_->stats.pictures_cached, 1u);
  EXPECT_EQ(r_->stats.picture_bytes, 0u);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r_->ReadPixels(&px, &w, &h));
  EXPECT_EQ(px[size_t(100) * w + 100] & 0xFFFFFFu, 0x202020u);
}

// A picture rendered once is read back from the disk cache by a later renderer, the same pixels
// on screen; a damaged entry is never shown but rendered again and rewritten.
TEST_F(SdlCache, RenderedPicturesAreKeptOnDiskForLaterRuns) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qm_sdl_disk_" + std::to_string(getpid()));
  fs::remove_all(dir);
  auto frame = [&](size_t* rendered, size_t* from_disk) {
    Make({});
    r_->SetDiskCache(dir);
    r_->Draw({Sprite("a"), Sprite("b", {150, 150})});
    *rendered = r_->stats.pictures_rendered;
    *from_disk = r_->stats.pictures_from_disk;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(r_->ReadPixels(&px, &w, &h));
    return px;
  };
  size_t rendered = 0, from_disk = 0;
  const std::vector<uint32_t> first = frame(&rendered, &from_disk);
  EXPECT_EQ(rendered, 2u);
  EXPECT_EQ(from_disk, 0u);
  EXPECT_EQ(first[size_t(75) * 200 + 75], 0xFFFF0000u);    // a's red
  EXPECT_EQ(first[size_t(175) * 200 + 175], 0xFF0000FFu);  // b's blue
  EXPECT_EQ(frame(&rendered, &from_disk), first);
  EXPECT_EQ(rendered, 0u);
  EXPECT_EQ(from_disk, 2u);
  // Damage a's entry: its pixels are garbage now, with the right length.
  const PictureCache disk(dir);
  const fs::path entry = disk.EntryPath(SdlRenderer::CacheKey(*book_.Find("a")), 100, 100);
  ASSERT_TRUE(fs::exists(entry));
  {
    std::fstream f(entry, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.write("garbage!", 8);
  }
  EXPECT_EQ(frame(&rendered, &from_disk), first);
  EXPECT_EQ(rendered, 1u);
  EXPECT_EQ(from_disk, 1u);
  EXPECT_TRUE(
      disk.Load(SdlRenderer::CacheKey(*book_.Find("a")), 100, 100).has_value());  // rewritten
  fs::remove_all(dir);
}

// A picture librsvg reads but refuses to draw (a pattern tile of 1e9) shows the placeholder, is
// reported among the unknown sprites, and is not tried again every frame.
TEST_F(SdlCache, APictureThatCannotBeDrawnShowsThePlaceholderOnce) {
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book_.Add("fan",
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                        "<pattern id=\"p\" width=\"1e9\" height=\"1e9\" "
                        "patternUnits=\"userSpaceOnUse\"><rect width=\"1\" height=\"1\"/>"
                        "</pattern><rect width=\"10\" height=\"10\" fill=\"url(#p)\"/></svg>",
                        "pictures/t/fan.svg", problems));
  Make({});
  r_->Draw({Sprite("fan")});
  EXPECT_EQ(r_->unknown_sprites(), std::set<std::string>{"fan"});
  EXPECT_EQ(r_->stats.pictures_rendered, 0u);
  EXPECT_EQ(r_->stats.pictures_rasterised, 1u);  // the placeholder
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r_->ReadPixels(&px, &w, &h));
  EXPECT_TRUE(std::count(px.begin(), px.end(), 0xFFFF00FFu) > 0);  // its magenta stripes
  for (int i = 0; i < 5; ++i) r_->Draw({Sprite("fan")});
  EXPECT_EQ(r_->stats.pictures_rasterised, 1u);
}

TEST_F(SdlCache, SpritesOffTheTargetAreNotRasterised) {
  Make({});
  r_->Draw({Sprite("a", {-300, 50}), Sprite("b", {50, 900})});
  EXPECT_EQ(r_->stats.pictures_rasterised, 0u);
}

}  // namespace
}  // namespace qm
