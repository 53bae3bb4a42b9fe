/*
 * Reads back the game's frame, saves it as a PNG and loads it again as a texture for the preview.
 * The timed methods wait a frame, capture, encode and replace the file, running their action only
 * when every step succeeded. Loading goes through ReadTexture, which returns a blank texture on
 * failure. The button path ties these together: TakeAndShow guards against a second tap,
 * TakeThenShow takes the shot, and ShowPreview reads the saved file. All of it depends on the path
 * set in Awake.
 */
#include "social/screen_shot.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/debug.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "social/png_codec.h"
#include "social/texture_scale.h"

namespace qm {

namespace fs = std::filesystem;

void ScreenShot::Bind(ScreenShot& self, Binder& b) {
  b.Ref("preview", self.preview);
  b.Ref("preview_image", self.preview_image);
}

std::string ScreenShot::Describe() const {
  return fmt::format("file {}{}", filepath_, taking_ ? " (taking)" : "");
}

void ScreenShot::Awake() {
  // Without a file service filepath_ stays empty, which the capture methods and ReadTexture treat
  // as a failure.
  if (const Files* files = engine().platform().files)
    filepath_ = (files->PrivateFolder() / std::string(kFileName)).string();
}

int ScreenShot::WidthAtHeight(int screen_w, int screen_h, int height) {
  if (screen_w <= 0 || screen_h <= 0) return 0;
  // The division is done in double and rounded down: a 1080x1920 screen at height 500 gives
  // 281.25, so 281, and at height 580 gives 326.
  return static_cast<int>(std::floor(static_cast<double>(height) / screen_h * screen_w));
}

Vec2 ScreenShot::ScreenSize() const {
  if (const Host* host = engine().platform().host) return host->Facts().screen_size;
  // With no host to ask, a portrait 1080x1920 screen is assumed, so the loaded width is still
  // positive.
  return {1080, 1920};
}

Seq ScreenShot::ICaptureScreenshot(std::function<void()> action) {
  co_await NextFrame{};
  FrameCapture* capture = engine().platform().frame_capture;
  const std::string path =
      filepath_.empty() ? std::string() : (fs::path(filepath_).parent_path() / kFileName).string();
  RgbImage frame;
  std::string why;
  std::string bytes;
  if (path.empty()) {
    why = "no private data folder";
  } else if (!capture) {
    // The conditions run in order and stop at the first failure, so nothing is written unless
    // capture and encoding worked, and why keeps the reason from the step that failed.
    why = "this run cannot read its frame back";
  } else if (capture->Capture(&frame, &why) && EncodePng(frame, &bytes, &why) &&
             ReplaceFile(path, bytes, &why)) {
    Debug::Log("ScreenshotPath---->" + filepath_);
    if (action) action();
    co_return;
  }
  Debug::LogWarning("ScreenshotPath---->" + filepath_);
  Debug::LogWarning(why);
}

Seq ScreenShot::ITakeScreenShot(std::function<void()> action) {
  // 1-2: the frame as it was drawn at the end of this one.
  co_await NextFrame{};
  FrameCapture* capture = engine().platform().frame_capture;
  RgbImage frame;
  std::string why;
  if (filepath_.empty()) {
    why = "no private data folder to keep the screenshot in";
  } else if (!capture) {
    why = "this run cannot read its frame back; no screenshot taken";
  } else if (capture->Capture(&frame, &why)) {
    // 3: scaled on worker threads.
    const int w = WidthAtHeight(frame.width, frame.height, kSavedHeight);
    // A very narrow frame can round down to width 0 (1x1920 at height 500 gives 0.26), so at least
    // one column is asked for. The scaled picture lives in the coroutine and so survives the wait
    // below.
    RgbImage scaled = TextureScale::Bilinear(frame, std::max(w, 1), kSavedHeight);
    // 4-5: written at the end of the next frame.
    co_await NextFrame{};
    std::string bytes;
    if (EncodePng(scaled, &bytes, &why) && ReplaceFile(filepath_, bytes, &why)) {
      Debug::Log("ScreenshotPath---->" + filepath_);
      if (action) action();
      co_return;
    }
  }
  // 6: the failure, and no action.
  Debug::LogWarning("ScreenshotPath---->" + filepath_);
  Debug::LogWarning(why);
}

Texture ScreenShot::ReadTexture(const std::string& path, int width, int height) {
  Texture t;
  t.image.width = std::max(width, 0);
  t.image.height = std::max(height, 0);
  // The blank black picture is built first, so each failure below can return it at the requested
  // size. Negative sizes count as 0.
  t.image.rgb.assign(size_t(t.image.width) * t.image.height * 3, 0);
  auto fail = [&](const std::string& why) {
    Debug::LogWarning("ScreenshotPath---->" + path);
    Debug::LogWarning(why);
    return t;
  };
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing.
  if (path.empty() || !fs::is_regular_file(path, ec)) return fail("no such file: " + path);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return fail("cannot read " + path);
  std::string why;
  // DecodePng leaves the image untouched on failure, so the blank survives. On success the
  // picture's own size replaces width and height.
  if (!DecodePng(bytes, &t.image, &why)) return fail(fmt::format("{}: {}", path, why));
  t.name = kTextureName;
  t.filter = FilterMode::Bilinear;
  t.wrap = WrapMode::Clamp;
  return t;
}

Texture ScreenShot::LoadScreenShot() const {
  return LoadScreenShot(filepath_);
}

Texture ScreenShot::LoadScreenShot(const std::string& path) const {
  const Vec2 screen = ScreenSize();
  const int w =
      WidthAtHeight(static_cast<int>(screen.x), static_cast<int>(screen.y), kLoadedHeight);
  return ReadTexture(path, w, kLoadedHeight);
}

Texture ScreenShot::LoadScreenShot(int width, int height) const {
  return ReadTexture(filepath_, width, height);
}

Texture ScreenShot::LoadScreenShot(const std::string& path, int width, int height) const {
  return ReadTexture(path, width, height);
}

void ScreenShot::TakeAndShow() {
  if (taking_) return;
  // Set before the sequence is started, so a second tap is turned away even if the first has not
  // yet reached its capture.
  taking_ = true;
  owner().StartSequence(TakeThenShow(), "ScreenShot.ITakeScreenShot");
}

Seq ScreenShot::TakeThenShow() {
  // The guard lives in the coroutine's frame, so the flag is cleared after success, after failure,
  // and also when the sequence is destroyed midway. Without it, one abandoned shot would block the
  // button.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{taking_};
  // ShowPreview is passed as the action, so a failed shot leaves the preview as it was.
  co_await ITakeScreenShot([this] { ShowPreview(); });
}

void ScreenShot::ShowPreview() {
  // Reads the picture back from the file just written; if that fails, the preview shows the blank
  // texture.
  const Texture t = LoadScreenShot();
  if (preview_image) preview_image->SetImage(t.image);
  if (preview) preview->SetActive(true);
}

}  // namespace qm
