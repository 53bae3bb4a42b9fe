#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer),
# gathers the seed corpora from the shipped content and runs the harnesses of tests/fuzz/.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]   every harness (or the named ones), SECONDS each
#                                            (default 30); e.g. scripts/fuzz.sh 600 sound
#   scripts/fuzz.sh --ci                     the CI step: the harnesses listed in CI_HARNESSES,
#                                            briefly each (the whole step within five minutes),
#                                            from a fixed seed and the seed corpus alone, so that
#                                            a run here repeats what CI ran
# QM_FUZZ_SEED sets the seed of the CI step (default 1); the other runs take a random one and keep
# what they found in build/fuzz/work/ for the next run.
# A finding (crash, sanitizer report, failed check, time-out, memory over the limit) fails the
# run; its input is kept as build/fuzz/findings/<harness>-crash-... (or -timeout-, -oom-).
set -euo pipefail
cd "$(dirname "$0")/.."

# Every harness (tests/fuzz/<name>_fuzz.cpp).
ALL_HARNESSES=(yaml_scene text picture sound script base64 cipher data_file settings_asset
               prefs_index hint boot_answer settings_xml json_list questionnaire share_text)
# The harnesses CI runs: every one (a harness whose parser has a known fault, kept in
# tests/fuzz/findings/, stays off this list until the fault is mended).
CI_HARNESSES=("${ALL_HARNESSES[@]}")
CI_SECONDS=10

seconds=30
harnesses=()
ci=0
if [ "${1:-}" = "--ci" ]; then
  ci=1
  seconds="$CI_SECONDS"
  harnesses=("${CI_HARNESSES[@]}")
else
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
  fi
  harnesses=("$@")
  [ ${#harnesses[@]} -eq 0 ] && harnesses=("${ALL_HARNESSES[@]}")
fi
for h in "${harnesses[@]}"; do
  [ -f "tests/fuzz/${h}_fuzz.cpp" ] || { echo "fuzz: no harness \"$h\" (tests/fuzz/${h}_fuzz.cpp)" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${QM_FUZZ_JOBS:-$(nproc)}"
build=build/fuzz
tests/fuzz/gather-corpus.sh "$build/corpus"
mkdir -p "$build/findings"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
failed=()
for h in "${harnesses[@]}"; do
  echo "== fuzz_$h: ${seconds}s =="
  work="$build/work/$h"  # inputs the run found interesting; kept between runs
  seed=()
  if [ "$ci" = 1 ]; then
    # The same start every time: a finding in CI is found again by the same command here.
    work="$build/work-ci/$h"
    rm -rf "$work"
    seed=(-seed="${QM_FUZZ_SEED:-1}")
  fi
  mkdir -p "$work"
  if ! "$build/tests/fuzz/fuzz_$h" "$work" "$build/corpus/$h" "${seed[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$build/findings/$h-" -print_final_stats=1 >"$build/fuzz_$h.log" 2>&1; then
    failed+=("$h")
    tail -n 40 "$build/fuzz_$h.log"
  fi
  grep -E "^stat::number_of_executed_units" "$build/fuzz_$h.log" || true
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/findings/, logs in $build/fuzz_*.log)" >&2
  exit 1
fi
echo "fuzz: no findings in ${harnesses[*]}"
