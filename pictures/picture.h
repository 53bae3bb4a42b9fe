// The picture book: one SVG file per sprite name, content/pictures/<theme>/<name>.svg, each held
// as bytes with its design box (viewBox) and hash, checked by librsvg as it is read. Drawing is
// svg_render.h's and caching picture_cache.h's; no SDL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/math.h"

namespace qm {

struct PictureProblem {
  std::string file;  // relative to the content folder, e.g. "pictures/town/sc00_cafe.svg"
  int line = 0;      // 1-based; 0 when the problem has no line
  std::string message;
  std::string ToString() const;
};

struct Picture {
  std::string name;   // the sprite name: the file name without ".svg"
  std::string file;   // relative to the content folder
  Vec2 size;          // the viewBox's width and height: the design box
  std::string svg;    // the file's bytes
  uint64_t hash = 0;  // of the bytes (SvgHash)
};

// The hash the disk cache keys a picture's renderings on (64-bit FNV-1a of the bytes).
uint64_t SvgHash(const std::string& bytes);

class PictureBook {
 public:
  // The largest SVG file read.
  static constexpr size_t kMaxFileBytes = size_t(8) << 20;

  // Reads every content_dir/pictures/<theme>/*.svg. Problems (with file and, where the SVG parser
  // gives one, line) are appended; malformed pictures are left out, the rest kept. False when the
  // folder cannot be read.
  bool LoadDir(const std::filesystem::path& content_dir, std::vector<PictureProblem>& problems);
  // Adds one picture from its SVG text; `file` names it in problems. False (with a problem) when
  // the SVG does not parse, has no usable viewBox, or the name is taken.
  bool Add(const std::string& name, std::string svg, const std::string& file,
           std::vector<PictureProblem>& problems);

  const Picture* Find(const std::string& name) const;
  size_t size() const { return pictures_.size(); }
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Picture> pictures_;
};

// Sprite names used by the scene files under content_dir (scenes/ and shared/: sprite names,
// `sprites` lists, SetSprite/Change arguments and item names) that have no picture in `book`,
// sorted. This is the --check-content style check of the pictures.
std::vector<std::string> MissingPictures(const PictureBook& book,
                                         const std::filesystem::path& content_dir);
// Pictures of `book` that no scene file uses (as above), sorted.
std::vector<std::string> UnusedPictures(const PictureBook& book,
                                        const std::filesystem::path& content_dir);
// Every sprite name the scene files use (as above), sorted.
std::vector<std::string> UsedSpriteNames(const std::filesystem::path& content_dir);

}  // namespace qm
