/*
 * Keeps a book of SVG pictures by sprite name and compares it with the names the scene files use.
 * LoadDir and Add take each picture through ParseSvg, which supplies its design box, then hash the
 * bytes and put them in the pictures_ map; what goes wrong is appended to the caller's list and
 * does not stop the load. UsedSpriteNames parses the YAML files, lets Collect gather names into a
 * set and returns them sorted. MissingPictures and UnusedPictures compare that list with the book,
 * one in each direction. The map has no lock, so fill the book before other threads read it.
 */
#include "pictures/picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "loader/value.h"
#include "pictures/svg_render.h"

namespace qm {

std::string PictureProblem::ToString() const {
  if (line <= 0) return fmt::format("{}: {}", file, message);
  return fmt::format("{}:{}: {}", file, line, message);
}

// The bytes are taken as unsigned char: a signed one would spread its sign bit over the high half
// for values from 0x80 up and give another hash. The product wraps modulo 2^64, which is well
// defined for uint64_t. A change here makes existing cache entries unreachable.
uint64_t SvgHash(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The cheap checks come before the parse, and the map is touched only once all of them have
// passed, so a refused picture leaves the book as it was.
bool PictureBook::Add(const std::string& name, std::string svg, const std::string& file,
                      std::vector<PictureProblem>& problems) {
  if (const Picture* old = Find(name)) {
    problems.push_back(
        {file, 0, fmt::format("picture \"{}\" is there twice (also {})", name, old->file)});
    return false;
  }
  if (svg.size() > kMaxFileBytes) {
    problems.push_back(
        {file, 0,
         fmt::format("the file has {} bytes; at most {} are read", svg.size(), kMaxFileBytes)});
    return false;
  }
  Picture p;
  p.name = name;
  p.file = file;
  std::string error;
  int line = 0;
  if (!ParseSvg(svg, &p.size.x, &p.size.y, &error, &line)) {
    problems.push_back({file, line, error});
    return false;
  }
  // Hash before the move below, which takes the bytes out of `svg`.
  p.hash = SvgHash(svg);
  p.svg = std::move(svg);
  pictures_.emplace(name, std::move(p));
  return true;
}

// True says only that the folder was found: single files may still have failed, so a caller must
// look at `problems` as well.
bool PictureBook::LoadDir(const std::filesystem::path& content_dir,
                          std::vector<PictureProblem>& problems) {
  const auto dir = content_dir / "pictures";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    problems.push_back({"pictures", 0, "no pictures folder in " + content_dir.string()});
    return false;
  }
  // One file's work record: the bytes go in, and a worker writes the parse results beside them.
  struct File {
    std::string name, rel, bytes, error;
    float w = 0, h = 0;
    int line = 0;
    bool ok = false;
  };
  std::vector<File> files;
  std::vector<std::filesystem::path> themes;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.is_directory(ec))
      themes.push_back(e.path());
    else
      problems.push_back({"pictures/" + e.path().filename().string(), 0,
                          "pictures are SVG files in a theme folder: "
                          "pictures/<theme>/<sprite name>.svg"});
  }
  // Directory order is unspecified. Sorting themes and files makes the problem list repeatable and
  // decides which duplicate wins: with a/x.svg and b/x.svg, the one in a is kept and the one in b
  // is reported.
  std::sort(themes.begin(), themes.end());
  for (const auto& theme : themes) {
    std::vector<std::filesystem::path> svgs;
    for (const auto& e : std::filesystem::directory_iterator(theme, ec)) {
      const std::string rel =
          "pictures/" + theme.filename().string() + "/" + e.path().filename().string();
      // The extension must match exactly, so "x.SVG" is reported too.
      if (e.path().extension() == ".svg" && e.is_regular_file(ec))
        svgs.push_back(e.path());
      else
        problems.push_back({rel, 0, "not a picture: a theme folder holds <sprite name>.svg files"});
    }
    std::sort(svgs.begin(), svgs.end());
    for (const auto& f : svgs) {
      File file;
      file.name = f.stem().string();
      file.rel = "pictures/" + theme.filename().string() + "/" + f.filename().string();
      // The size is checked before reading, so an oversized file never gets loaded; `bytes` means
      // nothing when `ec` is set, hence the order of the tests.
      const auto bytes = std::filesystem::file_size(f, ec);
      if (ec || bytes > kMaxFileBytes) {
        problems.push_back(
            {file.rel, 0,
             ec ? "cannot read the file"
                : fmt::format("the file has {} bytes; at most {} are read", bytes, kMaxFileBytes)});
        continue;
      }
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      file.bytes = ss.str();
      files.push_back(std::move(file));
    }
  }
  // Parsing is most of the time: the files are parsed on several threads, then added in order.
  const size_t threads =
      std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::min<size_t>(8, files.size()));
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t)
    workers.emplace_back([&files, t, threads] {
      // Each worker takes every `threads`-th file: of 8 files on 3 threads, worker 1 parses 1, 4
      // and 7. No element is shared and the vector does not grow meanwhile, so no lock is needed.
      for (size_t i = t; i < files.size(); i += threads) {
        File& f = files[i];
        f.ok = ParseSvg(f.bytes, &f.w, &f.h, &f.error, &f.line);
      }
    });
  // All workers must be done before their results are read below; destroying a thread that was not
  // joined would end the program.
  for (std::thread& w : workers) w.join();
  for (File& f : files) {
    if (!f.ok) {
      problems.push_back({f.rel, f.line, f.error});
      continue;
    }
    if (const Picture* old = Find(f.name)) {
      problems.push_back(
          {f.rel, 0, fmt::format("picture \"{}\" is there twice (also {})", f.name, old->file)});
      continue;
    }
    Picture p;
    p.name = f.name;
    p.file = f.rel;
    p.size = {f.w, f.h};
    p.hash = SvgHash(f.bytes);
    p.svg = std::move(f.bytes);
    // The key is copied from p.name before p is moved from, because a pair builds its first member
    // before its second.
    pictures_.emplace(p.name, std::move(p));
  }
  return true;
}

// The pointer leads into the map. Later additions do not move map nodes, so it stays valid as long
// as the book keeps that entry.
const Picture* PictureBook::Find(const std::string& name) const {
  auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}

// Sorted, since the map is ordered by name.
std::vector<std::string> PictureBook::Names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : pictures_) out.push_back(k);
  return out;
}

// --- the check of the scene files ---

namespace {

// item_<letters and digits>_<two digits>, e.g. item_key_01.
bool IsItemName(std::string_view s) {
  constexpr std::string_view head = "item_";
  // Five characters of head plus at least one letter or digit, '_' and two digits: "item_a_01" (9)
  // is the shortest match, "item__01" (8) is too short. This also keeps the indexes from the end
  // in range.
  if (s.size() < head.size() + 4 || !s.starts_with(head)) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const size_t n = s.size();
  if (s[n - 3] != '_' || !digit(s[n - 2]) || !digit(s[n - 1])) return false;
  return std::all_of(s.begin() + head.size(), s.end() - 3,
                     [&](char c) { return (c >= 'a' && c <= 'z') || digit(c); });
}

// Component fields that hold sprite names, one per window mode (UIManager's button and message
// window pictures).
bool IsSpriteListField(std::string_view key) {
  return key == "event_tap" || key == "event_anchor";
}

// Walks the whole tree. Names are picked up by the key they stand under, while an item name counts
// wherever it is a scalar value; map keys are not tested as item names. The set drops repeats.
void Collect(const Value& n, std::set<std::string>& out) {
  if (n.IsMap()) {
    for (const Value::Entry& kv : n.entries) {
      const std::string& k = kv.key;
      const Value& v = kv.value;
      const Value* name = k == "sprite" ? v.Get("name") : nullptr;
      if (name && name->IsScalar()) {
        if (!name->text.empty()) out.insert(name->text);
      } else if (k == "sprites") {
        // The list stands directly under `sprites` or one map deeper, under a second `sprites`
        // key.
        const Value* list = v.IsMap() ? v.Get("sprites") : &v;
        if (list && list->IsSeq())
          for (const Value& e : list->items)
            if (e.IsScalar() && !e.text.empty()) out.insert(e.text);
      } else if ((k.ends_with(".SetSprite") || k.ends_with("SpriteController.Change")) &&
                 v.IsScalar()) {
        out.insert(v.text);
      } else if (IsSpriteListField(k) && v.IsSeq()) {
        for (const Value& e : v.items)
          if (e.IsScalar() && !e.text.empty()) out.insert(e.text);
      }
      // Descend whichever branch matched, as a value can hold further sprite fields at any depth.
      Collect(v, out);
    }
  } else if (n.IsSeq()) {
    for (const Value& e : n.items) Collect(e, out);
  } else if (n.IsScalar() && IsItemName(n.text)) {
    out.insert(n.text);
  }
}

}  // namespace

// A file that cannot be opened or parsed adds no names, so pictures used only there count as
// unused.
std::vector<std::string> UsedSpriteNames(const std::filesystem::path& content_dir) {
  std::set<std::string> names;
  for (const char* sub : {"scenes", "shared"}) {
    std::error_code ec;
    const auto dir = content_dir / sub;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
      if (e.path().extension() != ".yaml") continue;
      std::ifstream in(e.path(), std::ios::binary);
      if (!in) continue;
      std::stringstream text;
      text << in.rdbuf();
      Value root;
      Problems problems;  // malformed scene files are the content check's business
      if (ParseYaml(text.str(), e.path().string(), &root, problems, RepeatedKeys::Keep))
        Collect(root, names);
    }
  }
  // A piece's "${item}" is a placeholder; what an include puts in for it is an item name, which
  // is collected where the include writes it.
  std::erase_if(names, [](const std::string& n) { return n.find("${") != std::string::npos; });
  // The set's order makes the result sorted and free of repeats; UnusedPictures needs that for its
  // binary search.
  return {names.begin(), names.end()};
}

// Reads and parses all scene files again on each call, as does UnusedPictures.
std::vector<std::string> MissingPictures(const PictureBook& book,
                                         const std::filesystem::path& content_dir) {
  std::vector<std::string> out;
  for (const std::string& n : UsedSpriteNames(content_dir))
    if (!book.Find(n)) out.push_back(n);
  return out;
}

std::vector<std::string> UnusedPictures(const PictureBook& book,
                                        const std::filesystem::path& content_dir) {
  const std::vector<std::string> used = UsedSpriteNames(content_dir);
  std::vector<std::string> out;
  for (const std::string& n : book.Names())
    if (!std::binary_search(used.begin(), used.end(), n)) out.push_back(n);
  return out;
}

}  // namespace qm
