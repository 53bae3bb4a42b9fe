#!/usr/bin/env bash
# How long a player waits for the title: from starting build/release/quenmora --scene Title to the
# first frame in its window that shows a picture, read off a virtual screen's pixels from outside
# the game. (The game starts in the start-up scene, whose light loading view shows first and adds
# the title a frame later; naming the title times the title's pictures, as before. Pass
# `-- --scene ServerCheck` to time the loading view instead; a later --scene wins.)
# (bench/first_frame_probe.cpp), over several starts with the picture cache emptied before each
# (cold) and kept (warm). Options: --runs N (default 7), --screen WxH (default 1080x1920, a
# phone's portrait screen; e.g. 1920x1080 for a landscape one). Extra arguments after -- go to the
# game.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
screen=1080x1920
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --screen) screen="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "measure-first-frame.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target quenmora first_frame_probe >/dev/null
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
echo "screen ${screen}, ${runs} starts each, save ${save}"
# -br: a black root window, so only the game's pictures count as content.
xvfb-run -a -s "-screen 0 ${screen}x24 -br -nolisten tcp" \
  build/release/bench/first_frame_probe --runs "$runs" -- \
  "$PWD/build/release/quenmora" --scene Title --save "$save" "$@"
