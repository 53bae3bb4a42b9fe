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
mkdir -p "$run/state"
build/release/quenmora-server --data server/data --state "$run/state" --port 0 \
  --log "$run/requests.jsonl" >"$run/server.out" 2>"$run/server.err" &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  if [ "${QUENMORA_KEEP_SERVER:-}" = 1 ]; then
    echo "the server's state and request log are kept in $run"
  else
    rm -rf "$run"
  fi
}
trap stop_server EXIT

# The server says where it listens once its certificates are made and its port is open.
address=""
for _ in $(seq 100); do
  address=$(sed -n 's/^listening on //p' "$run/server.out" | head -n 1)
  [ -n "$address" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "the reference server did not start:" >&2
    cat "$run/server.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "the reference server did not say where it listens within 10 s" >&2
  exit 1
fi
ca="$run/state/ca.pem"  # server/certs.h: the CA the server made into its state folder
if [ ! -f "$ca" ]; then
  echo "the reference server made no CA at $ca" >&2
  exit 1
fi
servers="$run/servers.yaml"
cat >"$servers" <<EOF
# Written by scripts/play.sh: every server is the reference server on this machine.
app_host: "$address"
content_host: "$address"
fallback_host: "$address"
ca_file: "$ca"
EOF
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
