#!/usr/bin/env bash
# Builds the optimised game and prints every speed and memory figure the README reports:
# the Google Benchmark programs, the headless speed against real time and the peak memory of a
# headless run of the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
# The window benchmarks need a display: without one they run in a virtual one, portrait like a
# phone's, when xvfb-run is there (scripts/deps.sh installs it).
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1080x1920x24")
fi
for b in build/release/bench/*_bench; do
  echo "== $(basename "$b")"
  "${display[@]}" "$b" --benchmark_min_time=0.2 2>&1 | grep -E '^(BM_|Benchmark|-)' || true
done

echo "== headless speed (demo scene, 36,000 frames = 600 s of game time)"
start=$(date +%s.%N)
build/release/quenmora --headless --scene Demo --frames 36000 --save "$(mktemp -d)" >/dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { t = e - s; printf "wall %.3f s for 600 s of game time: %.0fx real time\n", t, 600 / t }'

echo "== peak memory (headless demo walkthrough)"
/usr/bin/time -v build/release/quenmora --headless --save "$(mktemp -d)" \
  --script tests/walkthroughs/demo.txt 2>&1 >/dev/null | grep -E 'Maximum resident set size'
