#!/usr/bin/env bash
# Makes the game's video clips from SVG frames drawn by scripts/clip_frames.py: renders each frame
# with rsvg-convert at 540x960 and encodes it with ffmpeg as VP9 in WebM at 24 frames a second.
#   content/video/opening.webm       the opening (6 s)
#   content/video/ending_train.webm  the night train at the crossing (8.5 s)
#   content/pictures/ui/opening_dawn.svg  the opening text's backdrop (the opening's first picture)
#   tests/data/video/*.webm          the decoder tests' small clips
# Needs python3, rsvg-convert (librsvg2-bin) and ffmpeg. The outputs are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for clip in opening ending_train; do
  python3 scripts/clip_frames.py "$clip" "$work/$clip"
  ls "$work/$clip"/*.svg | xargs -P 4 -I{} sh -c 'rsvg-convert -w 540 -h 960 "$1" -o "${1%.svg}.png"' _ {}
  ffmpeg -v error -y -framerate 24 -i "$work/$clip/f%04d.png" -c:v libvpx-vp9 -pix_fmt yuv420p \
    -b:v 0 -crf 36 -row-mt 1 -g 48 -an "content/video/$clip.webm"
  echo "content/video/$clip.webm: $(stat -c %s "content/video/$clip.webm") bytes"
done
python3 scripts/clip_frames.py backdrop content/pictures/ui/opening_dawn.svg

# The decoder tests' clips: 64x48 at 12 frames a second, three red, three green and six blue
# frames; 37x23 at 12 frames a second, six pictures of a moving test pattern each held for two
# frames (lossless, so that the held frames decode the same); the first clip cut after 120 bytes;
# a text file named like a clip.
t=tests/data/video
ffmpeg -v error -y -f lavfi -i color=c=red:s=64x48:r=12:d=0.25 -f lavfi -i color=c=lime:s=64x48:r=12:d=0.25 \
  -f lavfi -i color=c=blue:s=64x48:r=12:d=0.5 -filter_complex "[0][1][2]concat=n=3:v=1:a=0" \
  -c:v libvpx-vp9 -pix_fmt yuv420p -b:v 0 -crf 4 -g 12 "$t/colours.webm"
ffmpeg -v error -y -f lavfi -i testsrc2=s=37x23:r=6:d=1 -vf fps=12 -c:v libvpx-vp9 -pix_fmt yuv420p \
  -lossless 1 -g 12 "$t/odd.webm"
head -c 120 "$t/colours.webm" > "$t/broken.webm"
echo "not a video" > "$t/text.webm"
