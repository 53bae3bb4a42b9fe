// The preference index ("KeysInfo"): the input's first line is the index, the other lines are
// stored "key=value" texts. The table read from it never names the index itself, and after a
// write and a fresh read it is the same table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backends/headless/memory_prefs.h"
#include "fuzz_check.h"
#include "persistence/my_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::MemoryPrefs store;
  const size_t nl = text.find('\n');
  store.SetString("KeysInfo", text.substr(0, nl));
  if (nl != std::string_view::npos) {
    text.remove_prefix(nl + 1);
    while (!text.empty()) {
      const size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      const size_t eq = line.find('=');
      if (eq != std::string_view::npos) store.SetString(line.substr(0, eq), line.substr(eq + 1));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  qm::MyPrefs::Attach(&store);
  const std::string first = qm::MyPrefs::ShowTable();
  QM_FUZZ_CHECK(!qm::MyPrefs::HasKey("KeysInfo"), "the index names itself: " + first);
  // A change and its undoing, so Flush writes the whole table back; on a key the input does not
  // hold, so the undoing takes nothing of the input's.
  std::string probe = "fuzz probe";
  while (qm::MyPrefs::HasKey(probe)) probe += '_';
  qm::MyPrefs::SetString(probe, "x");
  qm::MyPrefs::DeleteKey(probe);
  qm::MyPrefs::Flush();
  qm::MyPrefs::Attach(&store);
  const std::string second = qm::MyPrefs::ShowTable();
  QM_FUZZ_CHECK(second == first, "before:\n" + first + "\nafter:\n" + second);
  qm::MyPrefs::Attach(nullptr);
  return 0;
}
