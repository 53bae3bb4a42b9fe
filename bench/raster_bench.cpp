// The picture renderer's costs at the size of a 972x1728 window (0.9 of the 1080x1920 design): a
// plain full-screen white picture and each town location's backdrop drawn from its SVG by librsvg
// on one thread (parse included: every render parses its own handle), the start-up backdrop in
// bands on 2, 4 and 8 threads (the renderer does not use bands: they cost more than they save),
// a read of the same rendering from the disk cache, and the reading of the whole book.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictures/picture.h"
#include "pictures/picture_cache.h"
#include "pictures/svg_render.h"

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

void Render(benchmark::State& state, const std::string& name, unsigned threads) {
  const Picture* p = Book().Find(name);
  if (!p) {
    state.SkipWithError(("no picture " + name).c_str());
    return;
  }
  std::vector<uint32_t> argb;
  std::string error;
  for (auto _ : state) {
    if (!RenderSvg(p->svg, kW, kH, &argb, &error, threads)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetLabel(name);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_RasterFullScreenRect(benchmark::State& state) {
  Render(state, "white", 1);
}
BENCHMARK(BM_RasterFullScreenRect)->Unit(benchmark::kMillisecond);

// The start-up backdrop (the cafe) first, then the other locations.
void BM_RasterBackground(benchmark::State& state) {
  static const char* const kNames[] = {"sc00_cafe",     "sc01_street",    "sc02_crossing",
                                       "sc03_seaside",  "sc04_square",    "sc05_alley",
                                       "sc06_hillfoot", "sc07_hill",      "sc08_riverside",
                                       "sc09_harbour",  "sc10_storehouse"};
  Render(state, kNames[state.range(0)], 1);
}
BENCHMARK(BM_RasterBackground)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// The pictures of the title's first frame, each at the size it is drawn at in a 972x1728 window:
// the frame waits for the slowest of them.
void BM_RasterTitle(benchmark::State& state) {
  struct P {
    const char* name;
    int w, h;
  };
  static const P kTitle[] = {{"title_crossing", 972, 1728},
                             {"title_logo", 846, 297},
                             {"title_signal", 216, 576},
                             {"title_boy", 207, 414},
                             {"title_btn_start", 540, 135}};
  const P& p = kTitle[state.range(0)];
  const Picture* pic = Book().Find(p.name);
  if (!pic) {
    state.SkipWithError("no such picture");
    return;
  }
  std::vector<uint32_t> argb;
  std::string error;
  for (auto _ : state) {
    if (!RenderSvg(pic->svg, p.w, p.h, &argb, &error, 1)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetLabel(p.name);
}
BENCHMARK(BM_RasterTitle)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The start-up backdrop as the renderer draws it alone: in bands on up to 2, 4 or 8 threads.
void BM_RasterBackgroundBanded(benchmark::State& state) {
  Render(state, "sc00_cafe", static_cast<unsigned>(state.range(0)));
}
BENCHMARK(BM_RasterBackgroundBanded)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The start-up backdrop read back from the disk cache (a later start).
void BM_RasterFromDiskCache(benchmark::State& state) {
  const Picture* p = Book().Find("sc00_cafe");
  std::vector<uint32_t> argb;
  std::string error;
  if (!p || !RenderSvg(p->svg, kW, kH, &argb, &error, 8)) {
    state.SkipWithError("cannot render sc00_cafe");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / "quenmora_raster_bench";
  const PictureCache cache(dir);
  cache.Store(p->hash, kW, kH, argb);
  for (auto _ : state) {
    auto px = cache.Load(p->hash, kW, kH);
    if (!px) {
      state.SkipWithError("the cache entry did not read back");
      break;
    }
    benchmark::DoNotOptimize(px->data());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_RasterFromDiskCache)->Unit(benchmark::kMillisecond);

// Reading, hashing and parsing every picture of the content, as the start does.
void BM_LoadPictureBook(benchmark::State& state) {
  for (auto _ : state) {
    PictureBook b;
    std::vector<PictureProblem> problems;
    b.LoadDir(QM_CONTENT_DIR, problems);
    benchmark::DoNotOptimize(b.size());
  }
}
BENCHMARK(BM_LoadPictureBook)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
