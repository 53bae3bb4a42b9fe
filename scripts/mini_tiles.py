#!/usr/bin/env python3
"""Cuts the bonus scene's puzzle picture into its nine tiles.

content/pictures/mini/mini_festival.svg is drawn on a 900 x 900 viewBox; each tile
mini_tile_<n>.svg (n = 1..9 in reading order) is the same drawing with its viewBox on one
300 x 300 part and a thin frame drawn along that part's edge, so the tiles stay as crisp as the
picture at any size. Run it again after editing the picture:

    scripts/mini_tiles.py
"""
import pathlib
import re
import sys

FOLDER = pathlib.Path(__file__).resolve().parent.parent / "content" / "pictures" / "mini"
SOURCE = FOLDER / "mini_festival.svg"
SIDE = 3
PART = 300
FRAME = ('  <rect x="{x}" y="{y}" width="{w}" height="{w}" fill="none" stroke="#FFF3D6" '
         'stroke-opacity="0.6" stroke-width="4"/>\n'
         '  <rect x="{x2}" y="{y2}" width="{w2}" height="{w2}" fill="none" stroke="#140E24" '
         'stroke-opacity="0.7" stroke-width="4"/>\n')


def main() -> int:
    text = SOURCE.read_text(encoding="utf-8")
    head = re.search(r"<svg\b[^>]*>", text)
    if not head or 'viewBox="0 0 900 900"' not in head.group(0):
        print(f"{SOURCE}: expected an <svg> with viewBox=\"0 0 900 900\"", file=sys.stderr)
        return 1
    body = text[head.end():text.rindex("</svg>")]
    # The picture's own comment describes the whole picture, not a tile.
    body = re.sub(r"\s*<!--.*?-->", "", body, count=1, flags=re.S)
    for n in range(1, SIDE * SIDE + 1):
        x, y = (n - 1) % SIDE * PART, (n - 1) // SIDE * PART
        svg = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
               f'width="{PART}" height="{PART}" viewBox="{x} {y} {PART} {PART}" '
               f'preserveAspectRatio="none">\n'
               f"  <!-- Tile {n} of 9 of mini_festival.svg, made by scripts/mini_tiles.py: "
               f"edit the picture, not this file. -->"
               f"{body}"
               + FRAME.format(x=x + 6, y=y + 6, w=PART - 12, x2=x + 2, y2=y + 2, w2=PART - 4)
               + "</svg>\n")
        (FOLDER / f"mini_tile_{n}.svg").write_text(svg, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
