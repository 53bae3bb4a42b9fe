/*
 * Collects the names a content folder offers, so that a name used elsewhere can be checked against
 * them. The constructor does all the reading, filling three name sets and the picture book once,
 * and Has then answers from those alone. CheckHintEntries stands apart: it reads the hint files
 * itself and returns its own list of problems.
 */
#include "app/content_catalog.h"

#include <fmt/format.h>

#include "engine/video_player.h"
#include "platform/files.h"
#include "sound/synth.h"

namespace qm {

ContentCatalog::ContentCatalog(const std::filesystem::path& content_dir, Problems& out) {
  for (auto [package, into] : {std::pair{"se", &sounds_}, std::pair{"bgm", &music_}}) {
    const synth::ParsedFile f = synth::ParseFile(synth::PackagePath(content_dir, package));
    for (const synth::SoundDef& d : f.sounds) into->insert(d.name);
    // A definition the bank leaves out (out of range, malformed) is a problem of the content.
    for (const synth::Problem& p : f.problems) out.push_back({p.file, p.line, p.message});
  }
  std::error_code ec;
  // With the error_code form a folder that cannot be opened gives an empty listing, so content
  // without videos adds no problem here.
  for (const auto& f : std::filesystem::directory_iterator(content_dir / VideoPlayer::kFolder, ec))
    if (f.path().extension() == VideoPlayer::kExtension) videos_.insert(f.path().stem().string());
  std::vector<PictureProblem> problems;
  book_.LoadDir(content_dir, problems);
  for (const PictureProblem& p : problems) out.push_back({p.file, p.line, p.message});
}

bool ContentCatalog::Has(NameKind kind, std::string_view name) const {
  switch (kind) {
    case NameKind::Sound:
      return sounds_.count(name) > 0;
    case NameKind::Music:
      return music_.count(name) > 0;
    case NameKind::Picture:
      return book_.Find(std::string(name)) != nullptr;
    case NameKind::Video:
      return videos_.count(name) > 0;
  }
  return false;
}

Problems CheckHintEntries(const std::filesystem::path& content_dir,
                          const std::vector<std::string>& scene_names) {
  Problems out;
  for (const std::string& scene : scene_names) {
    if (scene.size() != 7 || scene.rfind("Stage", 0) != 0) continue;
    // "Stage07" gives "07", so the lines wanted below begin with hint_07 and answer_07.
    const std::string nn = scene.substr(5);
    if (nn == "00") continue;
    for (auto [file, key] : {std::pair{"hint01", "hint_"}, std::pair{"hint02", "hint_"},
                             std::pair{"answer", "answer_"}}) {
      const std::string rel = fmt::format("hint/{}.txt", file);
      const std::string want = key + nn + "\xef\xbc\x9d";  // the key and its full-width "="
      const auto text = ReadText(content_dir / rel);
      // The key counts only at the start of a line, that is at the start of the text or right
      // after a newline. A file that cannot be read is reported like a missing line, once for each
      // stage.
      if (!text || (text->rfind(want, 0) != 0 && text->find("\n" + want) == std::string::npos))
        out.push_back({rel, 0, fmt::format("no line '{}{}' for scene {}", key, nn, scene)});
    }
  }
  return out;
}

}  // namespace qm
