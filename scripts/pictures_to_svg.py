#!/usr/bin/env python3
"""One-time converter of the old picture definitions (content/pictures/<theme>.yaml: shapes,
gradients, glyphs and uses of other pictures) into one SVG file per picture,
content/pictures/<theme>/<name>.svg, drawn the way the old rasteriser drew them.

Usage: scripts/pictures_to_svg.py [content_dir]   (default: content)

The YAML files were deleted once converted; to run it again, restore them from the commit before
that deletion (git log -- content/pictures/town.yaml) into a scratch content folder.

Needs Python 3 with PyYAML, and SDL2_ttf with the Noto fonts: texts and emoji were fitted into
their boxes by the size SDL_ttf gave them, so the converter asks SDL_ttf for the same sizes and
writes the font size and baseline that put the text where it was.
"""

import base64
import ctypes
import os
import struct
import sys
import zlib
from xml.sax.saxutils import escape, quoteattr

import yaml

SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SANS_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SANS_FAMILY = "Noto Sans CJK JP"
EMOJI_FAMILY = "Noto Color Emoji"
TEXT_PX = 96    # the old glyph source rendered texts at 96 px ...
EMOJI_PX = 109  # ... and emoji at the colour font's own 109 px
MAX_USE_DEPTH = 8


class Metrics:
    """Text sizes as SDL_ttf measures them (width of the run, font height, ascent)."""

    def __init__(self):
        self.ttf = ctypes.CDLL("libSDL2_ttf-2.0.so.0")
        self.ttf.TTF_OpenFontIndex.restype = ctypes.c_void_p
        self.ttf.TTF_OpenFontIndex.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_long]
        for f in ("TTF_FontHeight", "TTF_FontAscent"):
            getattr(self.ttf, f).argtypes = [ctypes.c_void_p]
        self.ttf.TTF_RenderUTF8_Blended.restype = ctypes.c_void_p
        self.ttf.TTF_RenderUTF8_Blended.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32]
        self.sdl = ctypes.CDLL("libSDL2-2.0.so.0")
        self.sdl.SDL_FreeSurface.argtypes = [ctypes.c_void_p]
        self.ttf.TTF_SizeUTF8.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                          ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
        if self.ttf.TTF_Init() != 0:
            sys.exit("pictures_to_svg: SDL_ttf does not start")
        self.fonts = {}

    def font(self, emoji, bold):
        key = (emoji, bold)
        if key not in self.fonts:
            path, px = (EMOJI, EMOJI_PX) if emoji else (SANS_BOLD if bold else SANS, TEXT_PX)
            f = self.ttf.TTF_OpenFontIndex(path.encode(), px, 0)
            if not f:
                sys.exit(f"pictures_to_svg: cannot open {path}")
            self.fonts[key] = f
        return self.fonts[key]

    def measure(self, text, emoji, bold):
        f = self.font(emoji, bold)
        w, h = ctypes.c_int(), ctypes.c_int()
        self.ttf.TTF_SizeUTF8(f, text.encode(), ctypes.byref(w), ctypes.byref(h))
        return w.value, self.ttf.TTF_FontHeight(f), self.ttf.TTF_FontAscent(f)

    def emoji_png(self, text, alpha=1.0):
        """The emoji as SDL_ttf draws it from the colour font, its alpha times `alpha`, as PNG
        bytes, and its size."""
        s = self.ttf.TTF_RenderUTF8_Blended(self.font(True, False), text.encode(), 0xFFFFFFFF)
        if not s:
            return None, 0, 0
        # SDL_Surface: flags, format, w, h, pitch, pixels (ARGB8888 from the blended renderer).
        w, h, pitch = struct.unpack_from("iii", ctypes.string_at(s + 16, 12))
        pixels = ctypes.c_void_p.from_address(s + 32).value
        data = ctypes.string_at(pixels, pitch * h)
        self.sdl.SDL_FreeSurface(s)
        rows = b""
        for y in range(h):
            row = data[y * pitch:y * pitch + w * 4]
            px = bytearray(row[i + k] for i in range(0, w * 4, 4) for k in (2, 1, 0, 3))
            if alpha < 1:
                for i in range(3, len(px), 4):
                    px[i] = round(px[i] * alpha)
            rows += b"\0" + bytes(px)

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
               chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
        return png, w, h


def num(v):
    s = f"{float(v):.4f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def colour(text):
    """"#RRGGBB" / "#RRGGBBAA" -> ("#rrggbb", opacity)."""
    t = str(text).strip()
    if not (t.startswith("#") and len(t) in (7, 9)):
        raise ValueError(f"not a colour: {text!r}")
    a = int(t[7:9], 16) / 255 if len(t) == 9 else 1.0
    return t[:7].upper(), a


def shape_box(kind, pts):
    """The box a gradient's defaults come from, as the old reader computed it."""
    if kind == "circle":
        cx, cy, r = pts
        return cx - r, cy - r, 2 * r, 2 * r
    if kind == "ellipse":
        cx, cy, rx, ry = pts
        return cx - rx, cy - ry, 2 * rx, 2 * ry
    if kind in ("polygon", "line"):
        xs, ys = pts[0::2], pts[1::2]
        return min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)
    x, y, w, h = pts
    return x, y, w, h


class Writer:
    def __init__(self, pictures, metrics):
        self.pictures = pictures
        self.metrics = metrics

    def convert(self, name):
        self.ids = 0
        self.out = []
        p = self.pictures[name]
        w, h = p["size"]
        self.out.append(
            f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{num(w)}" height="{num(h)}" viewBox="0 0 {num(w)} {num(h)}" '
            f'preserveAspectRatio="none">')
        self.picture(name, name, 1)
        self.out.append("</svg>")
        return "\n".join(self.out) + "\n"

    def new_id(self, kind):
        self.ids += 1
        return f"{kind}{self.ids}"

    def paint(self, fill, box, indent):
        """A fill value as (attribute value, opacity); gradients are written before the shape."""
        if not isinstance(fill, dict):
            return colour(fill)
        bx, by, bw, bh = box
        if "linear" in fill:
            stops = fill["linear"]
            x1, y1 = fill.get("from", [bx + bw / 2, by])
            x2, y2 = fill.get("to", [bx + bw / 2, by + bh])
            gid = self.new_id("g")
            head = (f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" x1="{num(x1)}" '
                    f'y1="{num(y1)}" x2="{num(x2)}" y2="{num(y2)}">')
            tail = "</linearGradient>"
        else:
            stops = fill["radial"]
            cx, cy = fill.get("center", [bx + bw / 2, by + bh / 2])
            r = fill.get("radius", max(bw, bh) / 2)
            gid = self.new_id("g")
            head = (f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{num(cx)}" '
                    f'cy="{num(cy)}" r="{num(max(r, 1e-3))}">')
            tail = "</radialGradient>"
        self.out.append(indent + head)
        n = len(stops)
        for i, s in enumerate(stops):
            c, a = colour(s)
            op = "" if a >= 1 else f' stop-opacity="{num(a)}"'
            self.out.append(f'{indent}  <stop offset="{num(i / (n - 1))}" stop-color="{c}"{op}/>')
        self.out.append(indent + tail)
        return f"url(#{gid})", 1.0

    def picture(self, root, name, depth):
        p = self.pictures[name]
        shapes = list(p.get("shapes") or [])
        if "base" in p:
            shapes.insert(0, {"use": p["base"]})
        for s in shapes:
            self.shape(root, name, s, depth)

    def shape(self, root, owner, s, depth):
        indent = "  " * depth
        nx, ny, dx, dy = s.get("repeat", [1, 1, 0, 0])
        nx, ny = int(nx), int(ny)
        if nx * ny > 1:
            gid = self.new_id("r")
            self.out.append(f'{indent}<g id="{gid}">')
            self.one(root, owner, s, depth + 1)
            self.out.append(f"{indent}</g>")
            for iy in range(ny):
                for ix in range(nx):
                    if ix or iy:
                        self.out.append(f'{indent}<use xlink:href="#{gid}" '
                                        f'x="{num(ix * dx)}" y="{num(iy * dy)}"/>')
        else:
            self.one(root, owner, s, depth)

    def one(self, root, owner, s, depth):
        indent = "  " * depth
        kind = next(k for k in ("rect", "circle", "ellipse", "polygon", "line", "glyph", "text",
                                "use") if k in s)
        alpha = float(s.get("alpha", 1))
        sw = float(s.get("width", s.get("stroke_width", 2)))
        if "stroke_width" in s and "width" not in s:
            sw = float(s["stroke_width"])
        # Every element written below has one paint (a fill or a stroke), so the shape's alpha is
        # folded into its fill or stroke opacity, or into an emoji image's pixels: the same
        # picture, where `opacity` would make librsvg draw the element through a layer of the
        # whole picture's size.

        def opacity(attr, a):
            a *= alpha
            return "" if a >= 1 else f' {attr}="{num(a)}"'

        if kind == "use":
            other = s["use"]
            x, y, w, h = s.get("box", [0, 0] + list(self.pictures[owner]["size"]))
            if other not in self.pictures or other == owner or depth > MAX_USE_DEPTH:
                return  # the old renderer drew nothing for these
            ow, oh = self.pictures[other]["size"]
            self.out.append(f'{indent}<g transform="translate({num(x)} {num(y)}) '
                            f'scale({num(w / ow)} {num(h / oh)})">')
            self.picture(root, other, depth + 1)
            self.out.append(f"{indent}</g>")
            return

        if kind in ("glyph", "text"):
            emoji = kind == "glyph"
            text = str(s[kind])
            bold = bool(s.get("bold", False))
            x, y, bw, bh = s["box"]
            fill = s.get("fill", None if emoji else "#000000")
            c, a = ("#FFFFFF", 1.0) if fill is None else (
                colour(fill["linear" if "linear" in fill else "radial"][0])
                if isinstance(fill, dict) else colour(fill))
            if emoji:
                # librsvg draws text as outlines, so a colour emoji would lose its colours: the
                # emoji goes in as the picture the colour font gives, fitted as before.
                png, gw, gh = self.metrics.emoji_png(text, min(alpha, 1.0))
                if not png or gw <= 0 or gh <= 0:
                    return
                fit = min(bw / gw, bh / gh)
                data = base64.b64encode(png).decode()
                self.out.append(f"{indent}<!-- emoji {escape(text)} ({EMOJI_FAMILY}) -->")
                self.out.append(
                    f'{indent}<image x="{num(x + (bw - gw * fit) / 2)}" '
                    f'y="{num(y + (bh - gh * fit) / 2)}" width="{num(gw * fit)}" '
                    f'height="{num(gh * fit)}" preserveAspectRatio="none" '
                    f'xlink:href="data:image/png;base64,{data}"/>')
                return
            gw, gh, asc = self.metrics.measure(text, emoji, bold)
            if gw <= 0 or gh <= 0:
                return
            fit = min(bw / gw, bh / gh)
            size = (EMOJI_PX if emoji else TEXT_PX) * fit
            baseline = y + (bh - gh * fit) / 2 + asc * fit
            family = EMOJI_FAMILY if emoji else SANS_FAMILY
            weight = ' font-weight="bold"' if bold else ""
            self.out.append(
                f'{indent}<text x="{num(x + bw / 2)}" y="{num(baseline)}" text-anchor="middle" '
                f'font-family={quoteattr(family)} font-size="{num(size)}"{weight} fill="{c}"'
                f'{opacity("fill-opacity", a)}>{escape(text)}</text>')
            return

        pts = [float(v) for v in s[kind]]
        box = shape_box(kind, pts)
        fill = s.get("fill")
        stroke = s.get("stroke")

        if kind == "line":
            if fill is not None:
                paint, a = self.paint(fill, box, indent)
            else:
                paint, a = colour(stroke)
            self.out.append(f'{indent}<line x1="{num(pts[0])}" y1="{num(pts[1])}" '
                            f'x2="{num(pts[2])}" y2="{num(pts[3])}" stroke="{paint}"'
                            f'{opacity("stroke-opacity", a)} '
                            f'stroke-width="{num(sw)}" stroke-linecap="round"/>')
            return

        def geometry(inset):
            """The shape's own attributes, shrunk by `inset` (strokes were drawn inside)."""
            if kind == "rect":
                x, y, w, h = pts
                r = max(0.0, float(s.get("radius", 0)) - inset)
                w, h = w - 2 * inset, h - 2 * inset
                if w <= 0 or h <= 0:
                    return None
                rx = f' rx="{num(r)}"' if r > 0 else ""
                return (f'rect x="{num(x + inset)}" y="{num(y + inset)}" width="{num(w)}" '
                        f'height="{num(h)}"{rx}')
            if kind == "circle":
                cx, cy, r = pts
                if r - inset <= 0:
                    return None
                return f'circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r - inset)}"'
            if kind == "ellipse":
                cx, cy, rx, ry = pts
                if rx - inset <= 0 or ry - inset <= 0:
                    return None
                return (f'ellipse cx="{num(cx)}" cy="{num(cy)}" rx="{num(rx - inset)}" '
                        f'ry="{num(ry - inset)}"')
            return 'polygon points="' + " ".join(num(v) for v in pts) + '"'

        if fill is not None:
            g = geometry(0)
            paint, a = self.paint(fill, box, indent)
            rule = ' fill-rule="evenodd"' if kind == "polygon" else ""
            if g:
                self.out.append(f'{indent}<{g} fill="{paint}"{opacity("fill-opacity", a)}{rule}/>')
        if stroke is not None:
            g = geometry(0 if kind == "polygon" else sw / 2)
            c, a = colour(stroke)
            join = ' stroke-linejoin="round"' if kind == "polygon" else ""
            if g:
                self.out.append(f'{indent}<{g} fill="none" stroke="{c}"'
                                f'{opacity("stroke-opacity", a)} stroke-width="{num(sw)}"{join}/>')


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else "content"
    folder = os.path.join(content, "pictures")
    themes = {}
    pictures = {}
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".yaml"):
            continue
        with open(os.path.join(folder, f), encoding="utf-8") as fh:
            data = yaml.safe_load(fh) or {}
        for name, p in (data.get("pictures") or {}).items():
            if name in pictures:
                sys.exit(f"pictures_to_svg: {name} is defined twice")
            pictures[name] = p
            themes[name] = f[:-len(".yaml")]
    writer = Writer(pictures, Metrics())
    for name in sorted(pictures):
        out_dir = os.path.join(folder, themes[name])
        os.makedirs(out_dir, exist_ok=True)
        with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as fh:
            fh.write(writer.convert(name))
    print(f"pictures_to_svg: {len(pictures)} pictures written under {folder}/<theme>/")


if __name__ == "__main__":
    main()
