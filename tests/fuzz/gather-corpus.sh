#!/usr/bin/env bash
# Gathers the seed corpus of every harness from the shipped content, the reference server's
# answers and the walkthroughs into OUT/<harness>/ (the build tree; the repository holds no
# copies). Run again at will: each folder is filled anew.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:?usage: gather-corpus.sh OUT_DIR}"

# seed HARNESS FILE...: copies the files (missing globs are skipped) under flattened names.
seed() {
  local name="$1"
  shift
  mkdir -p "$out/$name"
  local f
  for f in "$@"; do
    [ -f "$f" ] || continue
    local rel="${f#"$root"/}"
    cp "$f" "$out/$name/${rel//\//_}"
  done
}

rm -rf "$out"
mkdir -p "$out"
shopt -s nullglob globstar
c="$root/content"
s="$root/server/data"
seed yaml_scene "$c"/scenes/*.yaml "$c"/shared/*.yaml
seed text "$c"/text/*/*.yaml
seed picture "$c"/pictures/**/*.svg "$s"/**/*.svg
seed sound "$c"/sounds/*.yaml
seed script "$root"/tests/walkthroughs/**/*.txt
seed base64 "$c"/hint/*.txt "$c"/json/*
seed cipher "$c"/hint/*.txt "$c"/StageData.txt
seed data_file "$c"/StageData.txt "$c"/myresources/**/*.txt
seed settings_asset "$c"/Data/*.yaml
seed hint "$c"/hint/*.txt
seed boot_answer "$s"/app/quenmora/init.php
seed settings_xml "$s"/velmarisk/init_and.php
seed json_list "$s"/velmarisk/json/*.php "$c"/json/json_files.data
seed questionnaire "$s"/tovelkar/questionnaire.txt
seed share_text "$s"/velmarisk/share/str.php* "$s"/velmarisk/twitter/str.php "$s"/velmarisk/line/str.php
# No shipped file holds a preference index: a small one in the save's own form.
mkdir -p "$out/prefs_index"
printf 'Volume_f,Name_s,Count_i,Seen_b\nVolume=0.5\nName=quenmora\nCount=3\nSeen=True\n' \
  >"$out/prefs_index/seed.txt"
# Inputs that once broke a parser (tests/fuzz/regressions/, named after their harness): every
# run starts from them, so a fault that comes back is found at once.
for f in "$root"/tests/fuzz/regressions/*; do
  name="${f##*/}"
  [ "$name" = README.md ] && continue
  seed "${name%%-*}" "$f"
done
# Base64 text and cipher text of the shipped files, so the decoders start past the alphabet check.
for f in "$out"/base64/*; do base64 -w0 "$f" >"$f.b64"; done
