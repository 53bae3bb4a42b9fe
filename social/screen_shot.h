// The screenshot: the game's own frame read back, scaled to 500 pixels high and saved as
// "Screenshot.png" in the private data folder, and loaded back as a texture (580 high by default);
// with the preview it fills once a shot is saved. It reads frames through the platform's frame
// capture and draws nothing itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/image_view.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "social/texture.h"

namespace qm {

class ScreenShot : public Component {
 public:
  static constexpr std::string_view kTypeName = "ScreenShot";
  static constexpr std::string_view kFileName = "Screenshot.png";
  static constexpr int kSavedHeight = 500;   // the saved picture's height
  static constexpr int kLoadedHeight = 580;  // LoadScreenShot()'s height
  static constexpr std::string_view kTextureName = "スクショ";

  // Optional scene fields: the preview shown once a shot is saved, and the picture in it.
  Object* preview = nullptr;
  ImageView* preview_image = nullptr;

  static void Bind(ScreenShot& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  // Sets FilePath from the private data folder.
  void Awake() override;

  // The private data folder + "/Screenshot.png" (valid after Awake; empty without a file service).
  const std::string& FilePath() const { return filepath_; }
  static std::string_view FileName() { return kFileName; }
  // The whole part of (height / screen_h x screen_w): the width a picture of the screen has at
  // that height. 0 for an empty screen.
  static int WidthAtHeight(int screen_w, int screen_h, int height);

  // Timed: at the end of this frame, the frame as it is into FileName in the private data folder,
  // at its own size; then `action`.
  Seq ICaptureScreenshot(std::function<void()> action = {});
  // Timed: at the end of this frame the frame is read, scaled to kSavedHeight high (width by
  // WidthAtHeight), and at the end of the next one written to FilePath (created or replaced
  // whole); then `action`. A run that cannot read its frame, or a failed write, logs warnings
  // and does not run `action`.
  Seq ITakeScreenShot(std::function<void()> action = {});

  // FilePath (or `path`) as a texture, asked at kLoadedHeight high with the screen's width for it
  // (or at the size given). See ReadTexture.
  Texture LoadScreenShot() const;
  Texture LoadScreenShot(const std::string& path) const;
  Texture LoadScreenShot(int width, int height) const;
  Texture LoadScreenShot(const std::string& path, int width, int height) const;
  // A blank `width` x `height` texture; when `path` holds a PNG, its picture at its own size,
  // named kTextureName, bilinear and clamped. An unreadable or undecodable file is logged as two
  // warnings and leaves the blank texture.
  static Texture ReadTexture(const std::string& path, int width, int height);

  // Bound to the screenshot button: ITakeScreenShot, then the preview with the saved picture.
  // A tap while a shot is being taken does nothing.
  void TakeAndShow();
  bool taking() const { return taking_; }

 private:
  Seq TakeThenShow();
  void ShowPreview();
  // The screen size the loaded texture's width is worked out from.
  Vec2 ScreenSize() const;
  std::string filepath_;
  bool taking_ = false;
};

}  // namespace qm
