# Sourced by the scripts that play against the reference server (scripts/play.sh,
# tests/support/online_walkthrough.sh): starts it and writes the game's servers file for it.
#
#   start_reference_server SERVER DATA_DIR RUN_DIR [server arguments...]
#
# starts SERVER on a free port of 127.0.0.1 with its answers from DATA_DIR and its state, request
# log (requests.jsonl) and output in RUN_DIR, waits until it says where it listens, and writes
# RUN_DIR/servers.yaml (every host that one server, its CA as the CA file). Sets `server_pid` and
# `server_address`; on failure says why and returns 1. `stop_reference_server` stops it.

start_reference_server() {
  local server=$1 data=$2 run=$3
  shift 3
  mkdir -p "$run/state"
  "$server" --data "$data" --state "$run/state" --port 0 --log "$run/requests.jsonl" "$@" \
    >"$run/server.out" 2>"$run/server.err" &
  server_pid=$!
  server_address=""
  local _
  for _ in $(seq 200); do
    server_address=$(sed -n 's/^listening on //p' "$run/server.out" | head -n 1)
    [ -n "$server_address" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "the reference server did not start:" >&2
      cat "$run/server.err" >&2
      return 1
    fi
    sleep 0.05
  done
  if [ -z "$server_address" ]; then
    echo "the reference server did not say where it listens within 10 s" >&2
    return 1
  fi
  local ca="$run/state/ca.pem"  # server/certs.h: the CA the server made into its state folder
  if [ ! -f "$ca" ]; then
    echo "the reference server made no CA at $ca" >&2
    return 1
  fi
  cat >"$run/servers.yaml" <<YAML
# Every server is the reference server on this machine.
app_host: "$server_address"
content_host: "$server_address"
fallback_host: "$server_address"
ca_file: "$ca"
YAML
}

stop_reference_server() {
  if [ -n "${server_pid:-}" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
