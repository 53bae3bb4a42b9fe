// Sound banks: the definition reader, then synthesis of every definition it accepts that is at
// most two seconds long (a cap on the time one input may take). Problems name the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sound/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = "sounds/fuzz.yaml";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qm::synth::ParsedFile parsed = qm::synth::ParseText(text, file);
  for (const auto& p : parsed.problems) QM_FUZZ_CHECK(p.file == file, p.ToString());
  for (const auto& def : parsed.sounds) {
    const double length = def.Length();
    QM_FUZZ_CHECK(std::isfinite(length) && length >= 0,
                  def.name + " accepted with length " + std::to_string(length));
    if (length > 2.0) continue;
    const qm::synth::Pcm pcm = qm::synth::Render(def);
    QM_FUZZ_CHECK(pcm.samples.size() <= static_cast<size_t>(3 * qm::synth::kSampleRate),
                  def.name + ": " + std::to_string(pcm.samples.size()) + " samples for " +
                      std::to_string(length) + " s");
  }
  return 0;
}
