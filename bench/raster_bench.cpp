// The picture rasteriser's costs at the size of a 972x1728 window (0.9 of the 1080x1920 design):
// a plain full-screen white picture, each town location's backdrop (glyph shapes left out: they
// come from the font, not the rasteriser), and the conversion of a finished image to ARGB pixels.
// Every case includes the ToArgb the renderer does before it makes a texture.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pictures/picture.h"
#include "pictures/raster.h"

namespace qm {
namespace {

constexpr int kW = 972, kH = 1728;

const PictureBook& Book() {
  static const PictureBook book = [] {
    PictureBook b;
    std::vector<PictureProblem> problems;
    b.LoadDir(QM_CONTENT_DIR, problems);
    return b;
  }();
  return book;
}

void Rasterise(benchmark::State& state, const std::string& name) {
  const Picture* p = Book().Find(name);
  if (!p) {
    state.SkipWithError(("no picture " + name).c_str());
    return;
  }
  for (auto _ : state) {
    const Image img = Book().RasteriseTo(*p, kW, kH, nullptr);
    std::vector<uint32_t> argb = img.ToArgb();
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetLabel(name);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_RasterFullScreenRect(benchmark::State& state) {
  Rasterise(state, "white");
}
BENCHMARK(BM_RasterFullScreenRect)->Unit(benchmark::kMillisecond);

// The start-up backdrop (the cafe) first, then the other locations.
void BM_RasterBackground(benchmark::State& state) {
  static const char* const kNames[] = {"sc00_cafe",     "sc01_street",    "sc02_crossing",
                                       "sc03_seaside",  "sc04_square",    "sc05_alley",
                                       "sc06_hillfoot", "sc07_hill",      "sc08_riverside",
                                       "sc09_harbour",  "sc10_storehouse"};
  Rasterise(state, kNames[state.range(0)]);
}
BENCHMARK(BM_RasterBackground)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// The start-up backdrop as the renderer draws it: in bands on as many threads as it likes.
void BM_RasterBackgroundBanded(benchmark::State& state) {
  const Picture* p = Book().Find("sc00_cafe");
  if (!p) {
    state.SkipWithError("no picture sc00_cafe");
    return;
  }
  for (auto _ : state) {
    std::vector<uint32_t> argb = Book().RasteriseArgb(*p, kW, kH, nullptr, 0);
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_RasterBackgroundBanded)->Unit(benchmark::kMillisecond)->UseRealTime();

// ToArgb alone, on an image with opaque, translucent and empty pixels.
void BM_RasterToArgb(benchmark::State& state) {
  Image img(kW, kH);
  Paint p;
  p.stops = {Color{0.2f, 0.6f, 0.9f, 1}};
  FillRoundRect(img, 0, 0, kW, kH / 2.f, 0, p, 1);
  p.stops = {Color{0.9f, 0.3f, 0.1f, 0.5f}};
  FillEllipse(img, kW / 2.f, kH / 2.f, kW / 2.f, kH / 4.f, p, 1);
  for (auto _ : state) {
    std::vector<uint32_t> argb = img.ToArgb();
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_RasterToArgb)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
