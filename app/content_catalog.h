// The names the content check looks up outside the scene files: the sound banks' entries (effects
// and music), the picture book's pictures and the video clips, read from the content folder; and
// the packaged hint lines every stage needs. Used by --check-content and the shipped-content tests.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "loader/binder.h"
#include "loader/problems.h"
#include "pictures/picture.h"

namespace qm {

class ContentCatalog : public NameCatalog {
 public:
  // Reads the banks and the pictures; what cannot be read is appended to `out`.
  ContentCatalog(const std::filesystem::path& content_dir, Problems& out);
  bool Has(NameKind kind, std::string_view name) const override;
  // The picture book it read, for the checks of sprites against pictures.
  const PictureBook& pictures() const { return book_; }

 private:
  std::set<std::string, std::less<>> sounds_, music_, videos_;
  PictureBook book_;
};

// Every stage scene ("StageNN", NN from 1) needs its first hint, second hint and answer in the
// packaged hint files (hint_NN in hint01.txt and hint02.txt, answer_NN in answer.txt).
Problems CheckHintEntries(const std::filesystem::path& content_dir,
                          const std::vector<std::string>& scene_names);

}  // namespace qm
