// Scene and include files: the value reader, then the scene header and object records, with an
// include of the input itself (a cycle the records must report). Every problem names its file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "loader/scene_records.h"
#include "loader/value.h"

namespace {

const char* const kFile = "scenes/Fuzz.yaml";
const char* const kPiece = "shared/fuzz.yaml";

void CheckNamed(const qm::Problems& problems, const std::string& file) {
  for (const auto& p : problems) QM_FUZZ_CHECK(p.file == file || p.file == kPiece, p.ToString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qm::ComponentRegistry* registry = [] {
    auto* r = new qm::ComponentRegistry;
    qm::RegisterEngineComponents(*r);
    return r;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  qm::Value root;
  qm::Problems problems;
  const bool ok = qm::ParseYaml(text, kFile, &root, problems);
  QM_FUZZ_CHECK(ok || !problems.empty(), "a refused file gave no reason");
  CheckNamed(problems, kFile);
  if (!ok) return 0;

  auto file = std::make_shared<const std::string>(kFile);
  qm::SceneRecord scene;
  std::vector<qm::ObjectRecord> raw;
  qm::ParseSceneHeader(root, file, *registry, scene, raw);
  CheckNamed(scene.problems, kFile);

  // The input read again as a shared piece: an include of kPiece names the input itself.
  auto piece_file = std::make_shared<const std::string>(kPiece);
  auto piece = std::make_shared<qm::PieceRecord>(qm::ParsePiece(root, piece_file, *registry));
  CheckNamed(piece->problems, kPiece);
  qm::Problems include_problems;
  qm::PieceSource source = [&](const std::string& rel) -> std::shared_ptr<const qm::PieceRecord> {
    if (rel == kPiece) return piece;
    include_problems.push_back({kFile, 0, "missing include " + rel});
    return nullptr;
  };
  std::vector<std::string> stack{kFile};
  size_t count = 0;
  qm::ExpandIncludes(raw, source, stack, include_problems, &count);
  CheckNamed(include_problems, kFile);
  return 0;
}
