#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to the game (default: the headless demo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target quenmora
if [ $# -eq 0 ]; then
  set -- --headless --script tests/walkthroughs/demo.txt
fi
exec build/release/quenmora "$@"
