#!/usr/bin/env bash
# Builds the optimised game and prints every speed and memory figure the README reports:
# the Google Benchmark programs, the headless speed against real time and the peak memory of a
# headless run of the demo walkthrough. Any step that fails stops the script with its output and
# a line saying which step it was, and a non-zero exit status.
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "bench.sh: $*" >&2
  exit 1
}

# Runs a command with its output kept in $tmp/out; on failure prints that output and stops.
run() {
  local status=0
  "$@" >"$tmp/out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$tmp/out" >&2
    fail "failed (exit status $status): $*"
  fi
}

scripts/deps.sh || fail "installing the packages failed"
cmake --preset release >/dev/null || fail "configuring the release build failed"
cmake --build --preset release -j"$(nproc)" || fail "the release build failed"

# The window benchmarks need a display: without one they run in a virtual one, portrait like a
# phone's, when xvfb-run is there (scripts/deps.sh installs it).
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1080x1920x24")
fi
benches=(build/release/bench/*_bench)
[ -x "${benches[0]}" ] || fail "no benchmark programs in build/release/bench"
for b in "${benches[@]}"; do
  echo "== $(basename "$b")"
  run "${display[@]}" "$b" --benchmark_min_time=0.2
  if grep -q "ERROR OCCURRED" "$tmp/out"; then
    cat "$tmp/out" >&2
    fail "$(basename "$b") reported an error"
  fi
  grep -E '^(BM_|Benchmark|-)' "$tmp/out" || fail "$(basename "$b") printed no results"
done

echo "== the title's first frame with content, read off a virtual screen (scripts/measure-first-frame.sh)"
if command -v xvfb-run >/dev/null; then
  run scripts/measure-first-frame.sh --runs 10
  grep -E 'median' "$tmp/out" || fail "measure-first-frame.sh printed no medians"
else
  echo "skipped: no xvfb-run"
fi

echo "== headless speed (demo scene, 36,000 frames = 600 s of game time)"
start=$(date +%s.%N)
run build/release/quenmora --headless --scene Demo --frames 36000 --save "$tmp/speed_save"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { t = e - s; printf "wall %.3f s for 600 s of game time: %.0fx real time\n", t, 600 / t }'

echo "== peak memory (headless demo walkthrough)"
run /usr/bin/time -v -o "$tmp/time" build/release/quenmora --headless --scene Demo \
  --save "$tmp/memory_save" --script tests/walkthroughs/demo.txt
grep -q "steps passed" "$tmp/out" || fail "the demo walkthrough did not pass: $(cat "$tmp/out")"
kb=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time")
[ -n "$kb" ] || fail "no peak memory in /usr/bin/time's report"
awk -v kb="$kb" 'BEGIN { printf "Maximum resident set size: %d kB (%.1f MB)\n", kb, kb / 1024 }'
