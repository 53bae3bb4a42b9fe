#!/usr/bin/env python3
"""Draws the frames of the game's two video clips as SVG files, in the town's flat style.

  clip_frames.py opening OUT_DIR       the festival morning: dawn over the town, the lanterns
                                       lighting up, a swirl that carries into the cafe (6 s)
  clip_frames.py ending_train OUT_DIR  the night train passing the railway crossing, its windows
                                       lit and the crossing lamps blinking (8.5 s)
  clip_frames.py backdrop FILE         the opening text's backdrop: the opening's first picture

Frames are 1080x1920 (the reference screen) at FPS frames a second, named f0000.svg, f0001.svg ...
scripts/make-clips.sh renders and encodes them.
"""
import math
import os
import random
import re
import sys

FPS = 24
W, H = 1080, 1920


def mix(a, b, t):
    """Mixes two colours '#RRGGBB' by t in [0, 1]."""
    t = max(0.0, min(1.0, t))
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return '#' + ''.join('%02X' % round(x + (y - x) * t) for x, y in zip(ca, cb))


def ramp(t, t0, t1):
    """0 before t0, 1 after t1, smooth in between."""
    if t1 <= t0:
        return 1.0 if t >= t1 else 0.0
    x = max(0.0, min(1.0, (t - t0) / (t1 - t0)))
    return x * x * (3 - 2 * x)


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'preserveAspectRatio="none">\n%s\n</svg>\n' % (W, H, W, H, '\n'.join(body)))


def poly(points, fill, extra=''):
    pts = ' '.join('%.1f %.1f' % p for p in points)
    return '<polygon points="%s" fill="%s"%s/>' % (pts, fill, extra)


def glow(gid, cx, cy, r, colour, strength):
    """A soft round light: a radial gradient from `colour` at `strength` to nothing."""
    return ('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%.1f" cy="%.1f" r="%.1f">'
            '<stop offset="0" stop-color="%s" stop-opacity="%.3f"/>'
            '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>'
            '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="url(#%s)"/>'
            % (gid, cx, cy, r, colour, strength, colour, cx, cy, r, gid))


def sky(gid, top, middle, bottom, y1=1100):
    return ('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="%d">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>'
            '<rect x="0" y="0" width="%d" height="%d" fill="url(#%s)"/>'
            % (gid, y1, top, middle, bottom, W, y1 + 10, gid))


# --- the opening -----------------------------------------------------------------------------

STARS = [(random.Random(300 + i).uniform(0, W), random.Random(100 + i).uniform(40, 760),
          random.Random(200 + i).uniform(2.5, 5)) for i in range(46)]

# The town's houses along the street: x, width, wall height, wall colour, roof colour, windows.
HOUSES = [
    (-20, 210, 330, '#E8D9C0', '#5B7FA8', [(40, 70), (120, 70), (40, 180), (120, 180)]),
    (170, 170, 260, '#F0C9A8', '#C8553D', [(50, 80), (50, 170)]),
    (720, 190, 300, '#E7D3B5', '#6B8F5E', [(40, 70), (110, 70), (40, 180), (110, 180)]),
    (890, 210, 360, '#D9E2EC', '#5B7FA8', [(40, 70), (120, 70), (40, 170), (120, 170),
                                           (40, 270), (120, 270)]),
]
STREET_Y = 1480  # where the houses stand

# The lantern strings: (x0, y0, x1, y1, sag, lanterns), lit one after the other.
STRINGS = [(-40, 640, 1120, 600, 110, 8), (-40, 800, 1120, 840, 100, 9)]


def catenary(x0, y0, x1, y1, sag, u):
    x = x0 + (x1 - x0) * u
    y = y0 + (y1 - y0) * u + sag * 4 * u * (1 - u)
    return x, y


def house(x, w, h, wall, roof, windows, lit, dusk):
    """A house of the street; `lit` of its windows glow, `dusk` darkens its walls (0..1)."""
    base = STREET_Y
    top = base - h
    out = ['<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
           % (x, top, w, h, mix(wall, '#3A3550', dusk * 0.75)),
           poly([(x - 16, top), (x + w / 2, top - 90), (x + w + 16, top)],
                mix(roof, '#2A2A40', dusk * 0.7))]
    for i, (wx, wy) in enumerate(windows):
        on = lit > i
        colour = '#FFD66B' if on else mix('#BFE6FF', '#4A5578', dusk)
        out.append('<rect x="%d" y="%d" width="50" height="60" fill="%s"/>'
                   % (x + wx, top + wy, colour))
        out.append('<rect x="%d" y="%d" width="50" height="60" fill="none" stroke="#000000" '
                   'stroke-opacity="0.2" stroke-width="3"/>' % (x + wx, top + wy))
    return out


def cafe(dusk, lit):
    """The cafe in the middle of the street: its red banner, its door and its window."""
    x, w, h = 330, 420, 420
    top = STREET_Y - h
    wall = mix('#C98B58', '#4A3A3A', dusk * 0.7)
    out = [poly([(x + 40, top), (x + w / 2, top - 110), (x + w - 40, top)],
                mix('#C8553D', '#3A2A30', dusk * 0.6)),
           '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x, top, w, h, wall),
           '<rect x="%d" y="%d" width="%d" height="14" fill="#000000" fill-opacity="0.2"/>'
           % (x, top, w),
           # the banner
           poly([(x - 30, top + 50), (x + w + 30, top + 50), (x + w + 10, top + 135),
                 (x - 30, top + 135)], mix('#E0483E', '#5A2A30', dusk * 0.5)),
           '<rect x="%d" y="%d" width="%d" height="10" fill="#FFFFFF" fill-opacity="0.9"/>'
           % (x - 30, top + 38, w + 60),
           '<text x="%d" y="%d" text-anchor="middle" font-family="Noto Sans CJK JP" '
           'font-size="50" font-weight="bold" fill="#FFFFFF">CAFE QUENMORA</text>'
           % (x + w / 2, top + 111),
           # the door and the window
           '<rect x="%d" y="%d" width="110" height="200" fill="%s"/>'
           % (x + 60, STREET_Y - 200, mix('#7A4A2A', '#2A1A1A', dusk * 0.5)),
           '<rect x="%d" y="%d" width="150" height="130" fill="%s"/>'
           % (x + 220, STREET_Y - 250, '#FFD66B' if lit else mix('#BFE6FF', '#4A5578', dusk)),
           '<rect x="%d" y="%d" width="150" height="130" fill="none" stroke="#5A3A22" '
           'stroke-width="8"/>' % (x + 220, STREET_Y - 250)]
    if lit:
        out.append(glow('cafeglow', x + 295, STREET_Y - 185, 200, '#FFC857', 0.35))
    return out


def lanterns(t, start, step):
    """Both strings with their paper lanterns; lantern i of all of them lights at start + i*step."""
    out = []
    n = 0
    for k, (x0, y0, x1, y1, sag, count) in enumerate(STRINGS):
        pts = [catenary(x0, y0, x1, y1, sag, i / 40) for i in range(41)]
        out.append('<polyline points="%s" fill="none" stroke="#3B2A1E" stroke-width="4"/>'
                   % ' '.join('%.1f %.1f' % p for p in pts))
        for i in range(count):
            u = (i + 0.5) / count
            cx, cy = catenary(x0, y0, x1, y1, sag, u)
            on = ramp(t, start + n * step, start + n * step + 0.25)
            n += 1
            body = mix('#7A3A34', '#FF6A4A', on)
            gid = 'lg%d_%d' % (k, i)
            if on > 0:
                out.append(glow(gid, cx, cy + 48, 140, '#FFB347', 0.7 * on))
            out.append('<rect x="%.1f" y="%.1f" width="6" height="18" fill="#3B2A1E"/>'
                       % (cx - 3, cy))
            out.append('<rect x="%.1f" y="%.1f" width="64" height="84" rx="28" fill="%s"/>'
                       % (cx - 32, cy + 6, body))
            out.append('<rect x="%.1f" y="%.1f" width="64" height="84" rx="28" fill="none" '
                       'stroke="#3B2A1E" stroke-opacity="0.5" stroke-width="3"/>' % (cx - 32, cy + 6))
            for dy in (26, 46, 66):
                out.append('<rect x="%.1f" y="%.1f" width="56" height="3" fill="#3B2A1E" '
                           'fill-opacity="0.35"/>' % (cx - 28, cy + dy))
            out.append('<rect x="%.1f" y="%.1f" width="40" height="8" fill="#2E2118"/>'
                       % (cx - 20, cy + 4))
            out.append('<rect x="%.1f" y="%.1f" width="40" height="8" fill="#2E2118"/>'
                       % (cx - 20, cy + 84))
            if on > 0.5:
                out.append('<ellipse cx="%.1f" cy="%.1f" rx="16" ry="26" fill="#FFF2B0" '
                           'fill-opacity="%.2f"/>' % (cx, cy + 48, (on - 0.5) * 1.2))
    return out


def picture(name, prefix):
    """The inside of one of the game's own pictures, its ids made unique with `prefix`."""
    path = os.path.join(os.path.dirname(__file__), '..', 'content', 'pictures', 'ui', name + '.svg')
    with open(path) as f:
        text = f.read()
    text = re.sub(r'id="([^"]+)"', r'id="%s\1"' % prefix, text)
    text = re.sub(r'#([A-Za-z][\w-]*)\)', r'#%s\1)' % prefix, text)  # url(#id)
    text = re.sub(r'href="#([^"]+)"', r'href="#%s\1"' % prefix, text)
    return text[text.index('>', text.index('<svg')) + 1:text.rindex('</svg>')]


def sibling(who, x, feet, scale, hop):
    """The sister or the brother (their portraits' body and face) standing at x on `feet`."""
    w, h = 360 * scale, 460 * scale
    y = feet - h - hop
    return ('<svg x="%.1f" y="%.1f" width="%.1f" height="%.1f" viewBox="0 0 360 460">%s'
            '<svg x="80" y="10" width="200" height="200" viewBox="0 0 200 200">%s</svg></svg>'
            % (x - w / 2, y, w, h, picture('chara_' + who, who + 'b_'),
               picture(who + '_normal', who + 'f_')))


def town(t):
    """The street at dawn: `t` seconds into the morning (0 is the last of the night)."""
    day = ramp(t, 0.2, 3.2)
    dusk = 1 - day
    out = [sky('sky', mix('#16204A', '#6FB4E8', day), mix('#4A3A78', '#CFE8F8', day),
               mix('#F08A5D', '#FFE9C9', day))]
    for i, (x, y, r) in enumerate(STARS):
        twinkle = 0.6 + 0.4 * math.sin(t * 5 + i)
        a = (1 - ramp(t, 0.0, 1.6)) * twinkle
        if a > 0.02:
            out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF" fill-opacity="%.2f"/>'
                       % (x, y, r, a))
    # the sun comes up over the hills
    sun_y = 1130 - 330 * ramp(t, 0.0, 3.6)
    out.append(glow('sunglow', 760, sun_y, 420, '#FFD27A', 0.5 + 0.2 * day))
    out.append('<circle cx="760" cy="%.1f" r="95" fill="%s"/>' % (sun_y, mix('#FF9A5A', '#FFE7A0', day)))
    # clouds drift in as the sky brightens
    for cx, cy, s in ((200 + 18 * t, 360, 1.0), (820 - 12 * t, 470, 1.3), (520 + 8 * t, 250, 0.8)):
        c = mix('#C88BA8', '#FFFFFF', day)
        for dx, dy, rx, ry in ((0, 0, 90, 34), (-55, 10, 60, 26), (60, 8, 70, 28)):
            out.append('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="%s" '
                       'fill-opacity="0.85"/>' % (cx + dx * s, cy + dy * s, rx * s, ry * s, c))
    # hills and the grass behind the street
    out.append(poly([(0, 1180), (180, 1000), (360, 1140), (560, 960), (780, 1120), (1080, 980),
                     (1080, 1300), (0, 1300)], mix('#8CC58A', '#2F4A52', dusk * 0.8)))
    out.append(poly([(0, 1260), (260, 1150), (520, 1230), (820, 1130), (1080, 1220),
                     (1080, 1500), (0, 1500)], mix('#7FB06E', '#28403E', dusk * 0.8)))
    # the houses' windows light up as the town wakes, then the cafe's
    for i, (x, w, h, wall, roof, windows) in enumerate(HOUSES):
        lit = int(len(windows) * ramp(t, 0.3 + 0.25 * i, 1.4 + 0.25 * i) + 0.001)
        out += house(x, w, h, wall, roof, windows, lit, dusk)
    out += cafe(dusk, t > 0.9)
    # the pavement and the street
    out.append('<rect x="0" y="%d" width="%d" height="60" fill="%s"/>'
               % (STREET_Y, W, mix('#D8D0C4', '#4A4858', dusk * 0.7)))
    out.append('<rect x="0" y="%d" width="%d" height="%d" fill="%s"/>'
               % (STREET_Y + 60, W, H - STREET_Y - 60, mix('#A3A3A3', '#3A3A48', dusk * 0.7)))
    for x in range(-40, W, 220):
        out.append('<rect x="%d" y="%d" width="120" height="12" fill="#FFFFFF" '
                   'fill-opacity="0.8"/>' % (x + int(t * 30) % 220, STREET_Y + 230))
    out += lanterns(t, 0.3, 0.08)
    # the brother and sister run out of the cafe and look up at the lanterns
    for who, x0, x1, delay in (('brother', 445, 880, 0.0), ('sister', 445, 660, 0.55)):
        run = ramp(t, 0.9 + delay, 1.8 + delay)
        if run <= 0:
            continue
        hop = abs(math.sin((t - delay) * 9)) * 40 * (1 - ramp(t, 2.2, 2.6))
        out.append(sibling(who, x0 + (x1 - x0) * run, 1760, 0.75, hop))
    # morning birds cross the sky
    for i in range(3):
        bx = -120 + (t - 1.2) * 330 + i * 70
        by = 620 - i * 35 + 10 * math.sin(t * 6 + i)
        if -100 < bx < W + 100 and t > 1.2:
            flap = 18 * math.sin(t * 14 + i)
            out.append('<path d="M%.1f %.1f q 22 %.1f 44 0 q 22 %.1f 44 0" fill="none" '
                       'stroke="#3B2A3A" stroke-width="6" stroke-linecap="round"/>'
                       % (bx, by, -20 - flap, -20 - flap))
    return out


def cafe_inside():
    """The cafe's room, as stage 1 opens on it: cream wall, window, two lamps, wooden counter."""
    return ['<rect x="0" y="0" width="%d" height="%d" fill="#E8CDA0"/>' % (W, H),
            '<rect x="330" y="420" width="420" height="400" fill="#7A4E2D"/>',
            '<linearGradient id="win" gradientUnits="userSpaceOnUse" x1="0" y1="440" x2="0" '
            'y2="800"><stop offset="0" stop-color="#9FD4F5"/><stop offset="1" '
            'stop-color="#FFF1D8"/></linearGradient>',
            '<rect x="350" y="440" width="380" height="360" fill="url(#win)"/>',
            '<rect x="534" y="440" width="12" height="360" fill="#7A4E2D"/>',
            '<rect x="350" y="610" width="380" height="12" fill="#7A4E2D"/>',
            '<rect x="146" y="260" width="4" height="200" fill="#3B2A1E"/>',
            '<rect x="930" y="260" width="4" height="200" fill="#3B2A1E"/>',
            glow('lamp1', 148, 480, 160, '#FFD27A', 0.5), glow('lamp2', 932, 480, 160, '#FFD27A', 0.5),
            '<ellipse cx="148" cy="470" rx="60" ry="26" fill="#F2C14E"/>',
            '<ellipse cx="932" cy="470" rx="60" ry="26" fill="#F2C14E"/>',
            '<rect x="0" y="1100" width="%d" height="24" fill="#7A4E2D"/>' % W,
            '<rect x="0" y="1124" width="%d" height="170" fill="#C08A5A"/>' % W,
            '<rect x="0" y="1294" width="%d" height="%d" fill="#A8734A"/>' % (W, H - 1294)]


def spiral_arms(cx, cy, scale, rot, colours, turns=3.2, steps=200):
    """A swirl of len(colours) arms round (cx, cy), each the band between two spirals."""
    out = []
    n = len(colours)
    top = turns * 2 * math.pi
    for k, c in enumerate(colours):
        phase = rot + k * 2 * math.pi / n
        width = 2 * math.pi / n
        outer, inner = [], []
        for i in range(steps + 1):
            th = top * i / steps
            r = scale * th * th
            outer.append((cx + r * math.cos(th + phase), cy + r * math.sin(th + phase)))
            inner.append((cx + r * math.cos(th + phase + width),
                          cy + r * math.sin(th + phase + width)))
        out.append(poly(outer + inner[::-1], c))
    return out


def warp(t):
    """The swirl: grows out of the middle of the street from 3.0 s, fills the screen by about 4.3 s,
    then its eye opens on the cafe's room."""
    grow = ramp(t, 2.2, 3.2)
    if grow <= 0:
        return []
    cx, cy = 540, 1000
    rot = -(t - 2.2) * 5.0
    out = []
    # the swirl's eye opening on the cafe: drawn under the arms, clipped to a growing circle
    eye = 1150 * ramp(t, 3.3, 4.5)
    colours = ['#2E2A78', '#6E5CC8', '#2B5E9E', '#9C8AE8', '#3A2F88', '#5FA8D8']
    arms = spiral_arms(cx, cy, 4.2 * grow, rot, colours)
    # the swirl's edge is soft while it grows: a mask that fades out towards its rim
    rim = 1300 * grow + 1
    out.append('<radialGradient id="swirlfade" gradientUnits="userSpaceOnUse" cx="%d" cy="%d" '
               'r="%.1f"><stop offset="0.6" stop-color="#FFFFFF"/><stop offset="1" '
               'stop-color="#FFFFFF" stop-opacity="0"/></radialGradient>'
               '<mask id="swirlmask" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">'
               '<rect x="0" y="0" width="%d" height="%d" fill="url(#swirlfade)"/></mask>'
               % (cx, cy, rim, W, H, W, H))
    out.append('<g mask="url(#swirlmask)" fill-opacity="%.2f">' % min(1.0, grow * 1.6))
    out += arms
    out.append('</g>')
    # sparkles drawn in along the arms
    for i in range(36):
        a = rot * 1.4 + i * 2.4
        r = (i * 37 + (t * 900)) % 1100 * grow
        out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFF6D0" fill-opacity="%.2f"/>'
                   % (cx + r * math.cos(a), cy + r * math.sin(a), 4 + 6 * (i % 3), 0.8 * grow))
    out.append(glow('warpcore', cx, cy, 260 + 500 * grow, '#FFF1C0', 0.85 * grow))
    if eye > 0:
        out.append('<clipPath id="eye"><circle cx="%d" cy="%d" r="%.1f"/></clipPath>' % (cx, cy, eye))
        out.append('<g clip-path="url(#eye)">')
        out += cafe_inside()
        out.append('</g>')
        out.append('<circle cx="%d" cy="%d" r="%.1f" fill="none" stroke="#FFFFFF" '
                   'stroke-opacity="0.7" stroke-width="18"/>' % (cx, cy, eye))
    return out


def opening_frame(t):
    """The opening at `t` seconds: the backdrop darkens to black by 0.5 s (a cover is put up over
    it there and fades away), then the morning plays out and the swirl carries into the cafe."""
    if t < 0.5:
        body = town(0.0)
        body.append('<rect x="0" y="0" width="%d" height="%d" fill="#000000" fill-opacity="%.3f"/>'
                    % (W, H, ramp(t, 0.0, 0.45)))
        return svg(body)
    m = t - 0.5  # the morning's own clock
    if m < 4.5:
        body = town(m) + warp(m)
    else:
        body = cafe_inside()
    return svg(body)


# --- the ending: the night train at the crossing ---------------------------------------------

NIGHT_STARS = [(random.Random(500 + i).uniform(0, W), random.Random(600 + i).uniform(30, 820),
                random.Random(700 + i).uniform(2, 5)) for i in range(70)]

CAR_W, CAR_GAP, CARS = 760, 26, 4
TRAIN_SCALE = 1.2
RAIL_Y = 1150  # the rails' top edge; the cars stand on it


def train_car(x, first, last):
    """One car of the night train from x (left edge): cream body, green band, lit windows."""
    top = RAIL_Y - 300
    out = []
    # light from its windows falls on the ground in front
    for i in range(5):
        wx = x + 70 + i * 130
        out.append(poly([(wx, RAIL_Y - 20), (wx + 90, RAIL_Y - 20), (wx + 150, RAIL_Y + 230),
                         (wx - 30, RAIL_Y + 230)], '#FFD66B', ' fill-opacity="0.16"'))
    out.append('<rect x="%.1f" y="%d" width="%d" height="260" rx="%d" fill="#D9B24A"/>'
               % (x, top, CAR_W, 40 if (first or last) else 18))
    out.append('<rect x="%.1f" y="%d" width="%d" height="46" fill="#3F7A3A"/>'
               % (x, top + 170, CAR_W))
    out.append('<rect x="%.1f" y="%d" width="%d" height="10" fill="#FFFFFF" fill-opacity="0.35"/>'
               % (x + 20, top + 14, CAR_W - 40))
    for i in range(5):
        wx = x + 70 + i * 130
        out.append(glow('w%d_%d' % (int(x), i), wx + 45, top + 90, 120, '#FFD66B', 0.35))
        out.append('<rect x="%.1f" y="%d" width="90" height="100" rx="10" fill="#FFE9A0"/>'
                   % (wx, top + 40))
        out.append('<rect x="%.1f" y="%d" width="90" height="100" rx="10" fill="none" '
                   'stroke="#3B2A1E" stroke-width="5"/>' % (wx, top + 40))
        # a passenger's shadow in some windows
        if (int(x / 10) + i) % 3 == 0:
            out.append('<ellipse cx="%.1f" cy="%d" rx="22" ry="26" fill="#6A5A3A" '
                       'fill-opacity="0.55"/>' % (wx + 45, top + 100))
            out.append('<rect x="%.1f" y="%d" width="60" height="30" rx="14" fill="#6A5A3A" '
                       'fill-opacity="0.55"/>' % (wx + 15, top + 118))
    out.append('<rect x="%.1f" y="%d" width="%d" height="260" rx="%d" fill="none" '
               'stroke="#3B2A1E" stroke-width="6"/>' % (x, top, CAR_W, 40 if (first or last) else 18))
    for wx in (x + 120, x + 220, x + CAR_W - 220, x + CAR_W - 120):
        out.append('<circle cx="%.1f" cy="%d" r="30" fill="#4A4A4A"/>' % (wx, RAIL_Y - 20))
        out.append('<circle cx="%.1f" cy="%d" r="12" fill="#8A8A8A"/>' % (wx, RAIL_Y - 20))
    if first:
        # the pantograph on the roof and the headlight in front
        out.append('<path d="M%.1f %d l 60 -70 l 60 70 M%.1f %d l 140 0" fill="none" '
                   'stroke="#3B2A1E" stroke-width="6"/>' % (x + 300, top, x + 290, top - 70))
        hx = x + CAR_W - 18
        out.append(poly([(hx, top + 200), (hx + 900, top + 60), (hx + 900, top + 380)],
                        '#FFF4C0', ' fill-opacity="0.22"'))
        out.append('<circle cx="%.1f" cy="%d" r="22" fill="#FFF8D8"/>' % (hx, top + 200))
    return out


def crossing_lamps(t, running):
    """The crossing signal on the near side of the rails: its two red lamps take turns."""
    px, py = 170, 1600
    out = ['<rect x="%d" y="%d" width="26" height="420" fill="#5A5A5A"/>' % (px - 13, py - 300),
           '<rect x="%d" y="%d" width="80" height="20" fill="#3A3A3A"/>' % (px - 40, py + 110),
           # the X sign
           '<g transform="translate(%d %d)"><rect x="-110" y="-16" width="220" height="32" '
           'fill="#FFFFFF" transform="rotate(28)"/><rect x="-110" y="-16" width="220" height="32" '
           'fill="#FFFFFF" transform="rotate(-28)"/><rect x="-110" y="-16" width="220" height="32" '
           'fill="none" stroke="#3A3A3A" stroke-width="4" transform="rotate(28)"/>'
           '<rect x="-110" y="-16" width="220" height="32" fill="none" stroke="#3A3A3A" '
           'stroke-width="4" transform="rotate(-28)"/></g>' % (px, py - 330),
           '<rect x="%d" y="%d" width="220" height="70" rx="20" fill="#2E2E2E"/>' % (px - 110, py - 235)]
    phase = int(t / 0.5) % 2 if running else -1
    for i, lx in enumerate((px - 62, px + 62)):
        on = phase == i
        out.append('<circle cx="%d" cy="%d" r="30" fill="%s"/>'
                   % (lx, py - 200, '#FF4A3A' if on else '#5A1E1A'))
        if on:
            out.append(glow('lamp%d' % i, lx, py - 200, 170, '#FF3A2A', 0.6))
            out.append(glow('lampg%d' % i, lx, py + 120, 220, '#FF3A2A', 0.12))
    return out


def barrier():
    """The lowered barrier across the road on the near side: white with yellow bands."""
    y = 1380
    out = ['<rect x="900" y="%d" width="36" height="200" fill="#4A4A4A"/>' % (y - 60),
           '<rect x="200" y="%d" width="720" height="30" rx="10" fill="#E8E8E8"/>' % y]
    for i in range(5):
        out.append('<rect x="%d" y="%d" width="60" height="30" fill="#E8B020"/>' % (250 + i * 130, y))
    out.append('<circle cx="918" cy="%d" r="24" fill="#B8372C"/>' % (y + 15))
    return out


def ending_frame(t):
    """The night crossing at `t` seconds: the train comes in from the left at about 1 s and is gone
    by about 7.6 s; the lamps blink all the while."""
    out = [sky('night', '#0B1230', '#1E2A58', '#3A4A7A', 880)]
    for i, (x, y, r) in enumerate(NIGHT_STARS):
        a = 0.55 + 0.45 * math.sin(t * 3.1 + i * 1.7)
        out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF" fill-opacity="%.2f"/>'
                   % (x, y, r, a))
    out.append(glow('moonglow', 250, 300, 220, '#FFF4C8', 0.35))
    out.append('<circle cx="250" cy="300" r="70" fill="#FFF1C0"/>')
    # hills, the house with its lit windows, the grass
    out.append(poly([(0, 820), (180, 640), (360, 780), (560, 600), (780, 760), (1080, 620),
                     (1080, 880), (0, 880)], '#24384A'))
    out.append('<rect x="760" y="640" width="230" height="220" fill="#5A5A6E"/>')
    out.append(poly([(740, 640), (875, 541), (1010, 640)], '#2E3E5E'))
    for wx, wy in ((794, 680), (898, 680), (794, 750), (898, 750)):
        out.append(glow('hw%d%d' % (wx, wy), wx + 25, wy + 24, 80, '#FFD66B', 0.4))
        out.append('<rect x="%d" y="%d" width="51" height="48" fill="#FFD66B"/>' % (wx, wy))
    out.append('<rect x="0" y="860" width="%d" height="%d" fill="#2C4A34"/>' % (W, H - 860))
    # the road towards the viewer, the track bed, sleepers and rails
    out.append(poly([(420, 860), (660, 860), (1080, 1700), (1080, H), (0, H), (0, 1700)], '#3E3E48'))
    out.append(poly([(440, 860), (640, 860), (1040, 1700), (1040, H), (40, H), (40, 1700)], '#4A4A56'))
    out.append('<rect x="0" y="1000" width="%d" height="150" fill="#3A3028"/>' % W)
    for x in range(20, W, 60):
        out.append('<rect x="%d" y="1010" width="40" height="130" fill="#4E3E30"/>' % x)
    out.append('<rect x="450" y="1000" width="180" height="150" fill="#4A4A50"/>')
    for y in (1030, 1108):
        out.append('<rect x="0" y="%d" width="%d" height="12" fill="#8A8A96"/>' % (y, W))
    # the train, left to right, drawn TRAIN_SCALE times its cars' size about the rails
    view = W / TRAIN_SCALE
    speed = (view + CARS * (CAR_W + CAR_GAP) + 200) / 6.4
    head = -100 + (t - 1.0) * speed  # the front of the first car
    out.append('<g transform="translate(0 %d) scale(%.3f) translate(0 %d)">'
               % (RAIL_Y, TRAIN_SCALE, -RAIL_Y))
    for i in range(CARS):
        x = head - CAR_W - i * (CAR_W + CAR_GAP)
        if x < view + 20 and x + CAR_W > -20:
            out += train_car(x, i == 0, i == CARS - 1)
    out.append('</g>')
    # the near side: the barrier and the signal, and the road's centre line
    out += barrier()
    out += crossing_lamps(t, True)
    for y in (1450, 1620, 1790):
        out.append('<rect x="532" y="%d" width="16" height="90" fill="#FFFFFF" fill-opacity="0.6"/>' % y)
    return svg(out)


CLIPS = {'opening': (opening_frame, 6.0), 'ending_train': (ending_frame, 8.5)}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in list(CLIPS) + ['backdrop']:
        sys.exit(__doc__)
    what, out = sys.argv[1], sys.argv[2]
    if what == 'backdrop':
        with open(out, 'w') as f:
            f.write(svg(town(0.0)))
        return
    frame, length = CLIPS[what]
    os.makedirs(out, exist_ok=True)
    for i in range(round(length * FPS)):
        with open(os.path.join(out, 'f%04d.svg' % i), 'w') as f:
            f.write(frame(i / FPS))


if __name__ == '__main__':
    main()
