#include "kit/blink.h"

namespace qm {

Seq BlinkLoop(std::vector<Object*> lamps, double period, std::function<bool()> keep) {
  if (lamps.empty() || period <= 0) co_return;
  // One lamp blinks against its own dark: on, off, on ...
  const size_t phases = lamps.size() == 1 ? 2 : lamps.size();
  for (size_t phase = 0; keep(); phase = (phase + 1) % phases) {
    for (size_t i = 0; i < lamps.size(); ++i)
      if (lamps[i]) lamps[i]->SetActive(i == phase);
    co_await Wait{period};
  }
}

}  // namespace qm
