#!/usr/bin/env bash
# Builds the game and starts it in a window, at the title. Extra arguments go to the game. Without
# a display the game is played headless instead: from the title by the stage select into stage 1,
# then stage 1's own walkthrough, each with its result printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target quenmora
if [ $# -gt 0 ]; then
  exec build/release/quenmora "$@"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/quenmora
fi
echo "no display: playing headless (build/release/quenmora opens a window where there is one)"
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
echo "the title, the stage select, into stage 1:"
build/release/quenmora --headless --scene Title --save "$save/start" \
  --script tests/walkthroughs/title_to_stage01.txt
echo "stage 1:"
build/release/quenmora --headless --scene Stage01 --save "$save/stage01" \
  --script tests/walkthroughs/stage01.txt
