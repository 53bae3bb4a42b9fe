#!/usr/bin/env bash
# Builds the game and starts it in a window (stage 1). Extra arguments go to the game. Without a
# display the game is played headless instead: stage 1's walkthrough, and its result printed.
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
echo "no display: playing stage 1 headless (build/release/quenmora opens a window where there is one)"
exec build/release/quenmora --headless --scene Stage01 --save "$(mktemp -d)" \
  --script tests/walkthroughs/stage01.txt
