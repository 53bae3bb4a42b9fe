/*
 * Indexes the content folder, parses scenes on demand and builds them on an engine. Load fills the
 * scene index, the texts and the strings and empties the caches, so the lookups find nothing until
 * it has run. Record parses a scene once, fetching shared pieces through a second cache, and Build
 * passes the record on to BuildScene only when it carries no problems. CheckAll sends the indexed
 * scenes down the same path and then compares the other languages with this one. Exceptions raised
 * on the way are caught and turned into problems.
 */
#include "loader/content_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "loader/scene_builder.h"
#include "loader/scene_records.h"
#include "loader/text_files.h"

namespace qm {

namespace {

// Two problems are equal when file, line and message all match. Repeats inside from are dropped as
// well, because into grows while the loop runs.
void AppendUnique(Problems& into, const Problems& from) {
  for (const Problem& p : from) {
    const bool dup = std::any_of(into.begin(), into.end(), [&](const Problem& q) {
      return q.file == p.file && q.line == p.line && q.message == p.message;
    });
    if (!dup) into.push_back(p);
  }
}

}  // namespace

// The registry is held by reference and must outlive the library.
ContentLibrary::ContentLibrary(const ComponentRegistry& registry, std::filesystem::path dir,
                               std::string lang)
    : registry_(registry), dir_(std::move(dir)), lang_(std::move(lang)) {}

ContentLibrary::~ContentLibrary() = default;
ContentLibrary::ContentLibrary(ContentLibrary&&) noexcept = default;

bool ContentLibrary::Load(Problems& out) {
  // Collected apart from out, which may already hold entries, so the result speaks for this call
  // alone.
  Problems found;
  texts_.clear();
  strings_.clear();
  scene_files_.clear();
  // Clearing the caches sends the next Record back to disk. Records already handed out live on
  // through their shared_ptr.
  parsed_.clear();
  pieces_.clear();
  try {
    std::error_code ec;
    const auto scenes = dir_ / "scenes";
    if (!std::filesystem::is_directory(scenes, ec)) {
      found.push_back({"scenes", 0, "no scenes folder in the content folder"});
    } else {
      // With ec, a folder that cannot be opened gives an empty loop instead of an exception. The
      // file scenes/Intro.yaml is indexed as Intro.
      for (const auto& f : std::filesystem::directory_iterator(scenes, ec))
        if (f.path().extension() == ".yaml") scene_files_[f.path().stem().string()] = f.path();
    }
    LanguageTexts t = LoadLanguage(dir_, lang_, found);
    texts_ = std::move(t.events);
    strings_ = std::move(t.strings);
  } catch (const std::exception& e) {
    found.push_back(
        {dir_.string(), 0, fmt::format("cannot read the content folder: {}", e.what())});
  }
  load_problems_ = found;
  out.insert(out.end(), found.begin(), found.end());
  return found.empty();
}

std::vector<std::string> ContentLibrary::SceneNames() const {
  std::vector<std::string> names;
  for (const auto& [n, p] : scene_files_) names.push_back(n);
  return names;
}

bool ContentLibrary::HasScene(const std::string& name) const {
  return scene_files_.count(name) > 0;
}

// The result points into texts_, so the next Load invalidates it.
const TextEvent* ContentLibrary::FindText(std::string_view name) const {
  for (const auto& t : texts_)
    if (t.event_name == name) return &t;
  return nullptr;
}

std::shared_ptr<const SceneRecord> ContentLibrary::Record(const std::string& name) const {
  if (auto it = parsed_.find(name); it != parsed_.end()) return it->second;
  auto file = scene_files_.find(name);
  if (file == scene_files_.end()) return nullptr;

  auto rec = std::make_shared<SceneRecord>();
  rec->name = name;
  const auto rel =
      std::make_shared<const std::string>("scenes/" + file->second.filename().string());
  rec->file = *rel;
  try {
    Value root;
    std::vector<ObjectRecord> raw;
    if (ParseYamlFile(file->second, *rel, &root, rec->problems))
      ParseSceneHeader(root, rel, registry_, *rec, raw);
    PieceSource pieces = [this](const std::string& inc) -> std::shared_ptr<const PieceRecord> {
      if (auto it = pieces_.find(inc); it != pieces_.end()) return it->second;
      const auto path = dir_ / inc;
      std::error_code ec;
      // Null is returned without being cached, so a later include of the same name looks at the
      // disk again.
      if (inc.find("..") != std::string::npos || !std::filesystem::is_regular_file(path, ec))
        return nullptr;
      auto piece_file = std::make_shared<const std::string>(inc);
      Value v;
      Problems parse;
      std::shared_ptr<PieceRecord> p;
      if (ParseYamlFile(path, inc, &v, parse)) {
        p = std::make_shared<PieceRecord>(ParsePiece(v, piece_file, registry_));
      } else {
        // A piece that fails to parse becomes an empty record that carries its problems, and is
        // cached like a good one.
        p = std::make_shared<PieceRecord>();
      }
      p->problems.insert(p->problems.begin(), parse.begin(), parse.end());
      pieces_[inc] = p;
      return p;
    };
    std::vector<std::string> stack{*rel};
    Problems expand;
    rec->objects = ExpandIncludes(raw, pieces, stack, expand, &rec->object_count);
    AppendUnique(rec->problems, expand);
  } catch (const std::exception& e) {
    rec->problems.push_back({*rel, 0, fmt::format("cannot read the scene: {}", e.what())});
  }
  // Scenes with problems are cached too, so building one again repeats its problems without
  // rereading the file, until the next Load.
  parsed_[name] = rec;
  return rec;
}

std::unique_ptr<Scene> ContentLibrary::Build(Engine& engine, const std::string& name,
                                             Problems& out) const {
  auto rec = Record(name);
  if (!rec) {
    out.push_back({"scenes", 0, fmt::format("no scene '{}' (no file scenes/{}.yaml)", name, name)});
    return nullptr;
  }
  if (!rec->problems.empty()) {
    out.insert(out.end(), rec->problems.begin(), rec->problems.end());
    return nullptr;
  }
  BuildInputs in{registry_, strings_, texts_, lang_, catalog_};
  Problems found;
  auto scene = BuildScene(engine, *rec, in, found);
  // A problem already in out is not added again, so a caller has to test the returned pointer and
  // not whether out has grown.
  AppendUnique(out, found);
  return scene;
}

Problems ContentLibrary::CheckAll() const {
  Problems all = load_problems_;
  try {
    Engine scratch(Platform{});  // builds scenes only: they never wake, so no service is reached
    for (const auto& [name, path] : scene_files_) {
      Problems found;
      auto scene = Build(scratch, name, found);
      AppendUnique(all, found);
    }
    // Every other language against this one.
    std::error_code ec;
    std::vector<std::string> langs;
    for (const auto& d : std::filesystem::directory_iterator(dir_ / "text", ec))
      if (d.is_directory() && d.path().filename() != lang_)
        langs.push_back(d.path().filename().string());
    // Directory order is unspecified; sorting keeps the report order stable.
    std::sort(langs.begin(), langs.end());
    if (!langs.empty()) {
      Problems ignored;  // this language's own problems are already in `all`
      const LanguageTexts ref = LoadLanguage(dir_, lang_, ignored);
      for (const auto& l : langs) {
        Problems found;
        const LanguageTexts other = LoadLanguage(dir_, l, found);
        CompareLanguages(ref, lang_, other, l, found);
        AppendUnique(all, found);
      }
    }
  } catch (const std::exception& e) {
    all.push_back({dir_.string(), 0, fmt::format("check failed: {}", e.what())});
  }
  return all;
}

}  // namespace qm
