#!/usr/bin/env bash
# Checks the formatting, then builds everything twice (optimised, and with AddressSanitizer +
# UndefinedBehaviorSanitizer; warnings are errors in both) and runs every unit test and
# walkthrough in both builds, then runs the fuzz harnesses CI lists briefly on their corpora
# (scripts/fuzz.sh --ci). Fails on the first failing step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/check-format.sh
jobs="$(nproc)"
for preset in release asan; do
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
echo "== fuzz =="
scripts/fuzz.sh --ci
