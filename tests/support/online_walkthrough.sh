#!/usr/bin/env bash
# Plays one walkthrough against the reference server: copies the server's answers to a temporary
# folder, lays the script's own answers over them (the folder NAME.data beside NAME.txt, same
# paths), starts the server on a free port of 127.0.0.1 with the script's faults (NAME.faults.json,
# if any), points the game at it with a servers file and plays the script (pass --headless, or
# run it under a display to watch). A script that needs more of the service configuration (the
# store, social and mail addresses) has it in NAME.services.yaml, handed to the game as
# QUENMORA_SERVICES. The server stops and the folder goes when the script ends.
#
# usage: online_walkthrough.sh GAME SERVER DATA_DIR GAME_ARGUMENTS... (among them --script FILE)
set -euo pipefail
if [ $# -lt 5 ]; then
  echo "usage: $0 GAME SERVER DATA_DIR GAME_ARGUMENTS... (among them --script FILE)" >&2
  exit 2
fi
game=$1 server=$2 data=$3
shift 3
script=""
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  [ "${args[i]}" = --script ] && script=${args[i + 1]}
done
if [ -z "$script" ]; then
  echo "$0: no --script FILE among the game's arguments" >&2
  exit 2
fi

run=$(mktemp -d)
# shellcheck source=../../scripts/reference-server.sh
source "$(dirname "$0")/../../scripts/reference-server.sh"
finish() {
  stop_reference_server
  rm -rf "$run"
}
trap finish EXIT

cp -r "$data" "$run/data"
overlay="${script%.txt}.data"
[ -d "$overlay" ] && cp -r "$overlay/." "$run/data/"
faults=()
[ -f "${script%.txt}.faults.json" ] && faults=(--faults "${script%.txt}.faults.json")
start_reference_server "$server" "$run/data" "$run" "${faults[@]}" || exit 1

services="${script%.txt}.services.yaml"
[ -f "$services" ] && export QUENMORA_SERVICES="$services"

status=0
"$game" --servers "$run/servers.yaml" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "requests the reference server answered ($run/requests.jsonl):" >&2
  cat "$run/requests.jsonl" >&2 || true
fi
exit "$status"
