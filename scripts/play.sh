#!/usr/bin/env bash
# Builds the game and the reference server, starts the server on a free port of 127.0.0.1 (its
# state and request log in a temporary folder), and starts the game in a window at the title,
# talking to that server (--servers). Extra arguments go to the game. Without a display the game
# is played headless instead: from the title by the stage select into stage 1, then stage 1's own
# walkthrough, each with its result printed. The server stops when the game quits; the temporary
# folder goes with it unless QUENMORA_KEEP_SERVER=1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target quenmora quenmora-server

run=$(mktemp -d)
# shellcheck source=scripts/reference-server.sh
source scripts/reference-server.sh
stop_server() {
  stop_reference_server
  if [ "${QUENMORA_KEEP_SERVER:-}" = 1 ]; then
    echo "the server's state and request log are kept in $run"
  else
    rm -rf "$run"
  fi
}
trap stop_server EXIT
start_reference_server build/release/quenmora-server server/data "$run"
servers="$run/servers.yaml"
address=$server_address
echo "reference server on $address (requests logged to $run/requests.jsonl)"

status=0
if [ $# -gt 0 ]; then
  build/release/quenmora --servers "$servers" "$@" || status=$?
  exit "$status"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/release/quenmora --servers "$servers" || status=$?
  exit "$status"
fi
echo "no display: playing headless (build/release/quenmora opens a window where there is one)"
save="$run/saves"
echo "the title, the stage select, into stage 1:"
build/release/quenmora --headless --servers "$servers" --scene Title --save "$save/start" \
  --script tests/walkthroughs/title_to_stage01.txt || status=$?
[ "$status" -eq 0 ] || exit "$status"
echo "stage 1:"
build/release/quenmora --headless --servers "$servers" --scene Stage01 --save "$save/stage01" \
  --script tests/walkthroughs/stage01.txt || status=$?
exit "$status"
