#!/usr/bin/env python3
"""Draws Gemtide's interface art into assets/art/UI: panels and popup frames
(nine-slice: their insets are written in the root as data-slice), buttons,
toggles, sliders, icons, the announcement lettering, the rank arrows, the
new-record badge, the coin and heart icons and the title logo. Every colour
comes from the palette in src/platform/ui/Theme.hpp; run this again after
changing it:  python3 tools/art/make_ui_art.py"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from lettering import STYLES, Style, draw_word, word_size  # noqa: E402
from svgkit import (P, ROOT, Svg, circle, dark, ellipse, light, num, path, polygon_d,  # noqa: E402
                    rounded_polygon_d, rrect, star_points, stroke, write)

OUT = os.path.join(ROOT, "assets", "art", "UI")
INK = P["Ink"]
ART = {}


def art(fn):
    ART[fn.__name__] = fn
    return fn


# ---------------------------------------------------------------- shapes

def candy_bar(s, x, y, w, h, r, colour, deep, outline=5, drop=8, thick=10, gloss=0.62):
    """A raised rounded bar: a soft drop shadow, the ink outline, the deep base that
    shows as its thickness, a gradient face and a gloss band with a glint."""
    s.add(rrect(x, y + drop, w, h, r, fill=INK, fill_opacity=0.28))
    s.add(rrect(x, y, w, h, r, fill=deep, stroke=INK, stroke_width=outline))
    o = outline * 0.5
    fh = h - thick
    face = s.linear([(0, light(colour, 0.38)), (0.55, colour), (1, dark(colour, 0.06))])
    s.add(rrect(x + o, y + o, w - 2 * o, fh - o, r - o, fill=face))
    band = s.linear([(0, "#ffffff", gloss), (1, "#ffffff", 0.05)])
    s.add(rrect(x + r * 0.42, y + o + 5, w - r * 0.84, fh * 0.4, fh * 0.2, fill=band))
    s.add(ellipse(x + r * 0.62, y + o + 12, 7, 4, fill="#ffffff", fill_opacity=0.8))


def candy_disc(s, cx, cy, r, colour, deep, outline=5, drop=6, thick=7, gloss=0.65):
    s.add(circle(cx, cy + drop, r, fill=INK, fill_opacity=0.28))
    s.add(circle(cx, cy, r, fill=deep, stroke=INK, stroke_width=outline))
    face = s.linear([(0, light(colour, 0.4)), (0.6, colour), (1, dark(colour, 0.05))])
    s.add(circle(cx, cy - thick * 0.5, r - thick * 0.5 - outline * 0.4, fill=face))
    band = s.linear([(0, "#ffffff", gloss), (1, "#ffffff", 0.04)])
    s.add(ellipse(cx, cy - r * 0.42, r * 0.62, r * 0.36, fill=band))
    s.add(ellipse(cx - r * 0.42, cy - r * 0.5, r * 0.12, r * 0.07, fill="#ffffff", fill_opacity=0.8,
                  transform="rotate(-35 %s %s)" % (num(cx - r * 0.42), num(cy - r * 0.5))))


def outlined(s, d, fill="#ffffff", rim=None, width=5, evenodd=False):
    """A filled shape with an outline outside it: the outline drawn first, wider."""
    rule = "evenodd" if evenodd else None
    s.add(path(d, fill=rim or INK, stroke=rim or INK, stroke_width=width * 2, stroke_linejoin="round",
               fill_rule=rule))
    s.add(path(d, fill=fill, fill_rule=rule))


def outlined_stroke(s, d, width, colour="#ffffff", rim=None, o=5):
    s.add(stroke(d, rim or INK, width + 2 * o))
    s.add(stroke(d, colour, width))


def gem(s, cx, cy, r, colour):
    """A small cut jewel (the game's gems in miniature)."""
    top = [(cx - r, cy - r * 0.2), (cx - r * 0.55, cy - r * 0.75), (cx + r * 0.55, cy - r * 0.75),
           (cx + r, cy - r * 0.2), (cx, cy + r)]
    s.add(path(polygon_d(top), fill=INK, stroke=INK, stroke_width=8, stroke_linejoin="round"))
    body = s.linear([(0, light(colour, 0.5)), (1, dark(colour, 0.25))])
    s.add(path(polygon_d(top), fill=body))
    s.add(path(polygon_d([(cx - r, cy - r * 0.2), (cx + r, cy - r * 0.2), (cx, cy + r)]), fill=dark(colour, 0.15),
               fill_opacity=0.55))
    s.add(path(polygon_d([(cx - r * 0.55, cy - r * 0.75), (cx - r * 0.1, cy - r * 0.75), (cx - r * 0.45, cy - r * 0.2),
                          (cx - r, cy - r * 0.2)]), fill="#ffffff", fill_opacity=0.55))


def sparkle(s, cx, cy, r, colour="#ffffff", opacity=1.0):
    pts = star_points(cx, cy, r, r * 0.22, 4, -90)
    s.add(path(polygon_d(pts), fill=colour, fill_opacity=opacity))


def star(s, cx, cy, r, lit=True, outline=6):
    pts = star_points(cx, cy, r, r * 0.5, 5)
    d = rounded_polygon_d(pts, r * 0.12)
    s.add(path(d, fill=INK, fill_opacity=0.3, transform="translate(0 %s)" % num(r * 0.12)))
    s.add(path(d, fill=INK, stroke=INK, stroke_width=outline * 2, stroke_linejoin="round"))
    if lit:
        body = s.linear([(0, light(P["Gold"], 0.6)), (0.5, P["Gold"]), (1, P["Amber"])])
    else:
        body = s.linear([(0, light(P["Steel"], 0.3)), (1, dark(P["Steel"], 0.35))])
    s.add(path(d, fill=body))
    inner = rounded_polygon_d(star_points(cx, cy - r * 0.06, r * 0.5, r * 0.25, 5), r * 0.06)
    s.add(path(inner, fill="#ffffff", fill_opacity=0.35 if lit else 0.15))


# ---------------------------------------------------------------- panels

@art
def popup_frame():
    s = Svg(200, 200, "popup body: gold rim, paper inside (nine-slice)", (66, 66, 66, 72))
    s.add(rrect(6, 18, 188, 178, 52, fill=INK, fill_opacity=0.35))
    rim = s.linear([(0, light(P["Gold"], 0.35)), (0.5, P["Gold"]), (1, P["Amber"])])
    s.add(rrect(4, 4, 192, 184, 50, fill=rim, stroke=INK, stroke_width=6))
    s.add(rrect(11, 10, 178, 172, 44, fill="none", stroke=light(P["Gold"], 0.7), stroke_width=3))
    s.add(rrect(19, 19, 162, 156, 36, fill=dark(P["Amber"], 0.35)))
    paper = s.linear([(0, P["Paper"]), (1, P["PaperDeep"])])
    s.add(rrect(20, 22, 160, 152, 34, fill=paper))
    return s


@art
def popup_ribbon():
    s = Svg(440, 124, "title banner of popups (nine-slice along its length)", (100, 40, 100, 40))
    deep, main = P["RoseDeep"], P["Rose"]
    for flip in (False, True):
        def X(x):
            return 440 - x if flip else x
        tail = [(X(4), 40), (X(74), 40), (X(74), 108), (X(4), 108), (X(26), 74)]
        s.add(path(polygon_d(tail), fill=INK, fill_opacity=0.3, transform="translate(0 6)"))
        s.add(path(rounded_polygon_d(tail, 5), fill=dark(main, 0.25), stroke=INK, stroke_width=5,
                   stroke_linejoin="round"))
        s.add(path(polygon_d([(X(52), 92), (X(74), 92), (X(74), 110)]), fill=dark(deep, 0.35), stroke=INK,
                   stroke_width=4, stroke_linejoin="round"))
    candy_bar(s, 50, 10, 340, 84, 22, main, deep, drop=7, thick=9)
    return s


@art
def panel():
    s = Svg(240, 120, "dark HUD plate (nine-slice)", (40, 40, 40, 44))
    s.add(rrect(4, 9, 232, 107, 36, fill=INK, fill_opacity=0.3))
    body = s.linear([(0, P["Dusk"], 0.92), (1, P["Night"], 0.92)])
    s.add(rrect(4, 4, 232, 107, 36, fill=body, stroke=INK, stroke_width=5))
    s.add(rrect(10, 10, 220, 95, 30, fill="none", stroke=P["Lilac"], stroke_width=2.5, stroke_opacity=0.55))
    shine = s.linear([(0, "#ffffff", 0.2), (1, "#ffffff", 0)])
    s.add(rrect(16, 14, 208, 40, 20, fill=shine))
    return s


@art
def panel_inset():
    s = Svg(160, 120, "recessed well on paper (nine-slice)", (36, 36, 36, 36))
    s.add(rrect(3, 3, 154, 114, 28, fill=dark(P["PaperDeep"], 0.12), stroke=dark(P["PaperDeep"], 0.32),
                stroke_width=3))
    inner = s.linear([(0, INK, 0.22), (0.3, INK, 0.0)])
    s.add(rrect(5, 5, 150, 110, 26, fill=inner))
    s.add(rrect(12, 108, 136, 4, 2, fill="#ffffff", fill_opacity=0.55))
    return s


def row_art(name, top, bottom, line, note):
    s = Svg(240, 96, note, (40, 32, 40, 36))
    s.add(rrect(3, 7, 234, 86, 26, fill=INK, fill_opacity=0.18))
    body = s.linear([(0, top), (1, bottom)])
    s.add(rrect(3, 3, 234, 86, 26, fill=body, stroke=line, stroke_width=3.5))
    s.add(rrect(14, 8, 212, 28, 14, fill="#ffffff", fill_opacity=0.5))
    return s


@art
def row():
    return row_art("row", "#ffffff", P["Paper"], dark(P["PaperDeep"], 0.3), "list row (nine-slice)")


@art
def row_mine():
    # Warm gold, so the rose text of the player's own row stands out on it.
    return row_art("row_mine", light(P["Gold"], 0.82), light(P["Gold"], 0.55), P["Amber"],
                   "the player's own list row (nine-slice)")


@art
def dim():
    s = Svg(16, 16, "plain fill, tinted where it is used (dims behind popups)", (0, 0, 0, 0))
    s.add('<rect x="0" y="0" width="16" height="16" fill="#ffffff"/>')
    return s


@art
def focus_ring():
    s = Svg(120, 120, "keyboard focus ring, tinted by the interface (nine-slice)", (40, 40, 40, 40))
    s.add(rrect(5, 5, 110, 110, 36, fill="none", stroke="#ffffff", stroke_width=10, stroke_opacity=0.35))
    s.add(rrect(8, 8, 104, 104, 33, fill="none", stroke="#ffffff", stroke_width=6))
    return s


# ---------------------------------------------------------------- buttons

def button_art(note, colour, deep):
    s = Svg(320, 120, note, (58, 44, 58, 52))
    candy_bar(s, 4, 4, 312, 108, 44, colour, deep)
    return s


@art
def button_primary():
    return button_art("primary button: the way forward (nine-slice)", P["Leaf"], P["LeafDeep"])


@art
def button_secondary():
    return button_art("secondary button (nine-slice)", P["Sky"], P["SkyDeep"])


@art
def button_danger():
    return button_art("leaving and declining (nine-slice)", P["Coral"], P["CoralDeep"])


@art
def button_round():
    s = Svg(120, 120, "round button blank for an icon")
    candy_disc(s, 60, 56, 53, P["Sky"], P["SkyDeep"])
    return s


@art
def button_close():
    s = Svg(96, 96, "close button of popups")
    candy_disc(s, 48, 45, 42, P["Coral"], P["CoralDeep"], drop=5, thick=6)
    d = "M33 29 L61 57 M61 29 L33 57"
    outlined_stroke(s, d, 11, rim=P["CoralDeep"], o=4)
    return s


@art
def tab_on():
    s = Svg(240, 96, "chosen tab (nine-slice)", (40, 34, 40, 38))
    candy_bar(s, 4, 4, 232, 84, 30, P["Sky"], P["SkyDeep"], drop=6, thick=8)
    return s


@art
def tab_off():
    s = Svg(240, 96, "tab not chosen (nine-slice)", (40, 34, 40, 38))
    s.add(rrect(4, 14, 232, 76, 30, fill=INK, fill_opacity=0.2))
    body = s.linear([(0, light(P["Dusk"], 0.25)), (1, P["Night"])])
    s.add(rrect(4, 12, 232, 76, 30, fill=body, stroke=INK, stroke_width=5))
    s.add(rrect(20, 18, 200, 22, 11, fill="#ffffff", fill_opacity=0.14))
    return s


@art
def switch_on():
    s = Svg(148, 72, "switch track, on")
    s.add(rrect(3, 3, 142, 66, 33, fill=P["LeafDeep"], stroke=INK, stroke_width=5))
    track = s.linear([(0, dark(P["Leaf"], 0.2)), (1, P["Leaf"])])
    s.add(rrect(7, 9, 134, 56, 28, fill=track))
    s.add(rrect(20, 48, 108, 8, 4, fill="#ffffff", fill_opacity=0.3))
    return s


@art
def switch_off():
    s = Svg(148, 72, "switch track, off")
    s.add(rrect(3, 3, 142, 66, 33, fill=dark(P["Steel"], 0.45), stroke=INK, stroke_width=5))
    track = s.linear([(0, dark(P["Steel"], 0.4)), (1, dark(P["Steel"], 0.1))])
    s.add(rrect(7, 9, 134, 56, 28, fill=track))
    s.add(rrect(20, 48, 108, 8, 4, fill="#ffffff", fill_opacity=0.18))
    return s


@art
def switch_knob():
    s = Svg(72, 72, "switch knob")
    s.add(circle(36, 40, 30, fill=INK, fill_opacity=0.3))
    s.add(circle(36, 36, 30, fill=light(P["Lilac"], 0.55), stroke=INK, stroke_width=5))
    face = s.linear([(0, "#ffffff"), (1, light(P["Lilac"], 0.7))])
    s.add(circle(36, 33, 24, fill=face))
    s.add(ellipse(28, 24, 8, 4.5, fill="#ffffff", transform="rotate(-30 28 24)"))
    return s


@art
def slider_track():
    s = Svg(200, 44, "slider and gauge track (nine-slice)", (22, 22, 22, 22))
    s.add(rrect(2, 2, 196, 40, 20, fill=INK, fill_opacity=0.62, stroke=INK, stroke_width=4))
    s.add(rrect(12, 34, 176, 4, 2, fill=P["Lilac"], fill_opacity=0.45))
    return s


@art
def slider_fill():
    s = Svg(200, 32, "slider and gauge fill, white to be tinted (nine-slice)", (16, 12, 16, 12))
    body = s.linear([(0, "#ffffff"), (0.6, "#e4e4ee"), (1, "#b8b8cc")])
    s.add(rrect(1, 1, 198, 30, 15, fill=body))
    s.add(rrect(10, 4, 180, 9, 4.5, fill="#ffffff", fill_opacity=0.85))
    return s


@art
def slider_knob():
    s = Svg(72, 72, "slider knob")
    candy_disc(s, 36, 34, 30, P["Gold"], P["Amber"], outline=4, drop=4, thick=5)
    return s


# ---------------------------------------------------------------- icons (white, to sit on buttons)

def icon(note):
    return Svg(64, 64, note)


@art
def icon_pause():
    s = icon("pause")
    outlined(s, rounded_polygon_d([(16, 12), (27, 12), (27, 52), (16, 52)], 4))
    outlined(s, rounded_polygon_d([(37, 12), (48, 12), (48, 52), (37, 52)], 4))
    return s


@art
def icon_play():
    s = icon("play / resume")
    outlined(s, rounded_polygon_d([(20, 11), (52, 32), (20, 53)], 6))
    return s


@art
def icon_settings():
    s = icon("settings gear")
    pts = []
    for i in range(8):
        a0 = math.radians(i * 45 - 11)
        a1 = math.radians(i * 45 + 11)
        for a, r in ((a0 - math.radians(6), 20), (a0, 27), (a1, 27), (a1 + math.radians(6), 20)):
            pts.append((32 + r * math.cos(a), 32 + r * math.sin(a)))
    hole = "M40 32 A8 8 0 1 0 24 32 A8 8 0 1 0 40 32 Z"
    outlined(s, polygon_d(pts) + " " + hole, evenodd=True)
    return s


@art
def icon_ranking():
    s = icon("ranking trophy")
    cup = ("M14 10 H50 V22 C50 36 42 42 36 43 V48 H44 V55 H20 V48 H28 V43 C22 42 14 36 14 22 Z")
    handles = "M14 15 C3 15 4 31 16 31 M50 15 C61 15 60 31 48 31"
    s.add(stroke(handles, INK, 15))
    s.add(stroke(handles, "#ffffff", 5))
    outlined(s, cup)
    s.add(path(polygon_d(star_points(32, 23, 8, 3.6, 5)), fill=P["Gold"]))
    return s


@art
def icon_shop():
    s = icon("coin shop: a basket of coins")
    outlined(s, "M6 24 H58 L52 54 C51.5 56 50 57 48 57 H16 C14 57 12.5 56 12 54 Z")
    s.add(stroke("M18 24 L26 9 M46 24 L38 9", INK, 13))
    s.add(stroke("M18 24 L26 9 M46 24 L38 9", "#ffffff", 5))
    for x in (22, 32, 42):
        s.add(path("M%d 33 V48" % x, stroke=INK, stroke_width=4, stroke_linecap="round", fill="none"))
    return s


@art
def icon_more():
    s = icon("more games: four app tiles")
    for x, y in ((10, 10), (35, 10), (10, 35), (35, 35)):
        outlined(s, rounded_polygon_d([(x, y), (x + 19, y), (x + 19, y + 19), (x, y + 19)], 5))
    return s


def speaker(s):
    outlined(s, rounded_polygon_d([(8, 24), (18, 24), (32, 11), (32, 53), (18, 40), (8, 40)], 3))


@art
def icon_sound_on():
    s = icon("sound effects on")
    speaker(s)
    outlined_stroke(s, "M40 24 C45 28 45 36 40 40 M46 16 C56 24 56 40 46 48", 5, o=4)
    return s


@art
def icon_sound_off():
    s = icon("sound effects off")
    speaker(s)
    outlined_stroke(s, "M40 24 L56 40 M56 24 L40 40", 6, o=4)
    return s


def note(s):
    outlined(s, "M24 14 L52 8 V44 A8 7 0 1 1 46 37.5 V20 L30 23.5 V50 A8 7 0 1 1 24 43.5 Z")


@art
def icon_music_on():
    s = icon("music on")
    note(s)
    return s


@art
def icon_music_off():
    s = icon("music off")
    note(s)
    outlined_stroke(s, "M10 10 L54 54", 6, colour=P["Coral"], o=4)
    return s


def phone(s):
    outlined(s, rounded_polygon_d([(22, 8), (42, 8), (42, 56), (22, 56)], 6))
    s.add(rrect(27, 14, 10, 30, 2, fill=P["Sky"]))
    s.add(circle(32, 50, 2.5, fill=INK))


@art
def icon_vibration_on():
    s = icon("vibration on")
    phone(s)
    outlined_stroke(s, "M14 20 L8 26 L14 32 L8 38 L14 44 M50 20 L56 26 L50 32 L56 38 L50 44", 3.5, o=3)
    return s


@art
def icon_vibration_off():
    s = icon("vibration off")
    phone(s)
    outlined_stroke(s, "M10 10 L54 54", 6, colour=P["Coral"], o=4)
    return s


@art
def icon_home():
    s = icon("back to the lobby")
    outlined(s, rounded_polygon_d([(32, 8), (57, 30), (50, 30), (50, 55), (38, 55), (38, 40), (26, 40), (26, 55),
                                   (14, 55), (14, 30), (7, 30)], 3))
    return s


@art
def icon_retry():
    s = icon("play again")
    d = "M48 22 A19 19 0 1 0 51 38"
    outlined_stroke(s, d, 9, o=4)
    outlined(s, rounded_polygon_d([(40, 12), (58, 12), (52, 30)], 3))
    return s


@art
def icon_plus():
    s = icon("add one: a plus")
    outlined(s, rounded_polygon_d([(25, 9), (39, 9), (39, 25), (55, 25), (55, 39), (39, 39), (39, 55),
                                   (25, 55), (25, 39), (9, 39), (9, 25), (25, 25)], 3))
    return s


# ---------------------------------------------------------------- coloured icons

@art
def icon_coin():
    s = Svg(96, 96, "coin")
    s.add(ellipse(48, 54, 40, 38, fill=INK, fill_opacity=0.28))
    s.add(ellipse(48, 48, 40, 40, fill=P["Amber"], stroke=INK, stroke_width=5))
    face = s.linear([(0, light(P["Gold"], 0.45)), (1, P["Gold"])])
    s.add(circle(48, 45, 33, fill=face))
    s.add(circle(48, 45, 24, fill="none", stroke=P["Amber"], stroke_width=4))
    s.add(path(rounded_polygon_d(star_points(48, 46, 15, 6.5, 5), 1.5), fill=P["Amber"]))
    s.add(ellipse(34, 28, 9, 5, fill="#ffffff", fill_opacity=0.8, transform="rotate(-35 34 28)"))
    return s


@art
def icon_heart():
    s = Svg(96, 96, "heart: lives")
    d = ("M48 84 C30 70 8 56 8 34 C8 20 18 11 30 11 C39 11 45 16 48 24 C51 16 57 11 66 11 "
         "C78 11 88 20 88 34 C88 56 66 70 48 84 Z")
    s.add(path(d, fill=INK, fill_opacity=0.28, transform="translate(0 5)"))
    s.add(path(d, fill=P["CoralDeep"], stroke=INK, stroke_width=5, stroke_linejoin="round"))
    face = s.linear([(0, light(P["Coral"], 0.45)), (1, P["Coral"])])
    s.add(path(d, fill=face, transform="translate(48 44) scale(0.86) translate(-48 -48)"))
    s.add(ellipse(30, 28, 10, 6, fill="#ffffff", fill_opacity=0.75, transform="rotate(-35 30 28)"))
    return s


@art
def icon_star():
    s = Svg(96, 96, "star: a grade earned")
    star(s, 48, 48, 42)
    return s


@art
def icon_star_empty():
    s = Svg(96, 96, "star: a grade not earned")
    star(s, 48, 48, 42, lit=False)
    return s


def arrow(name, up, colour, deep, note):
    s = Svg(64, 64, note)
    pts = [(32, 5), (59, 33), (43, 33), (43, 59), (21, 59), (21, 33), (5, 33)]
    if not up:
        pts = [(x, 64 - y) for x, y in pts]
    d = rounded_polygon_d(pts, 3)
    s.add(path(d, fill=INK, fill_opacity=0.28, transform="translate(0 3)"))
    s.add(path(d, fill=deep, stroke=INK, stroke_width=4.5, stroke_linejoin="round"))
    face = s.linear([(0, light(colour, 0.45)), (1, colour)])
    s.add(path(d, fill=face, transform="translate(32 31) scale(0.8) translate(-32 -32)"))
    return s


@art
def arrow_green():
    return arrow("arrow_green", True, P["Leaf"], P["LeafDeep"], "rank went up")


@art
def arrow_red():
    return arrow("arrow_red", False, P["Coral"], P["CoralDeep"], "rank went down")


# ---------------------------------------------------------------- lettering

def even_ceil(v):
    """The smallest even whole number not below v."""
    n = math.ceil(v - 1e-6)
    return n + (n % 2)


def lettering(name, note, lines, extra=None, width=None, pad=16, top_room=0, bottom_room=0, line_gap=0,
              glints=None):
    """A document holding lines of lettering, centred: each line is (word, style, k).
    `extra` draws under the lettering, `glints` over it (sparkles catching the light)."""
    sizes = [word_size(w, k) for w, _, k in lines]
    # Whole, even sizes: drawn at its own size the picture covers whole pixels, centred
    # on the screen's middle, so its raster is copied 1:1.
    w = even_ceil(width or max(sz[0] for sz in sizes) + 2 * pad)
    content = sum(sz[1] for sz in sizes) + line_gap * (len(lines) - 1) + 2 * pad + top_room + bottom_room
    h = even_ceil(content)
    s = Svg(w, h, note)
    if extra:
        extra(s, w, h)
    y = pad + top_room + (h - content) / 2
    for (word, style, k), (lw, lh, px, py) in zip(lines, sizes):
        draw_word(s, word, STYLES[style] if isinstance(style, str) else style, (w - lw) / 2 + px, y + py, k)
        y += lh + line_gap
    if glints:
        glints(s, w, h)
    return s


TAG_K = 0.44   # the mode word's scale on its plate
TAG_H = 76     # the plate's height


def mode_tag(s, cx, y, word, style, glyph):
    """A dark plate under "READY" naming the mode, with its glyph in a room of its own
    left of the word."""
    lw, lh, px, py = word_size(word, TAG_K, outline=7, shadow=4)
    glyph_room = 74
    pw = glyph_room + lw + 22
    x = cx - pw / 2
    s.add(rrect(x, y + 5, pw, TAG_H, TAG_H / 2, fill=INK, fill_opacity=0.3))
    body = s.linear([(0, P["Dusk"]), (1, P["Night"])])
    s.add(rrect(x, y, pw, TAG_H, TAG_H / 2, fill=body, stroke=INK, stroke_width=5))
    glyph(s, x + 42, y + TAG_H / 2)
    cap = 100 * TAG_K
    draw_word(s, word, STYLES[style], x + glyph_room + px, y + TAG_H / 2 - cap / 2 - 1, TAG_K, outline=7,
              shadow=4)


def bolt(s, cx, cy):
    pts = [(cx + 4, cy - 22), (cx - 12, cy + 3), (cx - 1, cy + 3), (cx - 5, cy + 22), (cx + 12, cy - 4),
           (cx + 1, cy - 4)]
    s.add(path(polygon_d(pts), fill=P["Gold"], stroke=INK, stroke_width=4, stroke_linejoin="round"))


def infinity(s, cx, cy):
    loops = []
    for k in (1, -1):
        loops.append("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % tuple(num(v) for v in (
            cx, cy, cx + 8 * k, cy - 14, cx + 22 * k, cy - 10, cx + 22 * k, cy,
            cx + 22 * k, cy + 10, cx + 8 * k, cy + 14, cx, cy)))
    for d in loops:
        s.add(path(d, fill="none", stroke=INK, stroke_width=12, stroke_linejoin="round"))
    for d in loops:
        s.add(path(d, fill="none", stroke=P["Mint"], stroke_width=5, stroke_linejoin="round"))


@art
def icon_bolt():
    s = icon("the Blitz mode: a lightning bolt")
    bolt(s, 32, 32)
    return s


@art
def icon_infinity():
    s = icon("the Endless mode: an infinity loop")
    infinity(s, 32, 32)
    return s


@art
def loading_spinner():
    s = Svg(128, 128, "busy: a ring of gold beads, brightest at its head, turned while waiting")
    for i in range(10):
        a = math.radians(i * 36 - 90)
        cx, cy = 64 + 46 * math.cos(a), 64 + 46 * math.sin(a)
        s.add(circle(cx, cy, 7 + i * 0.75, fill=P["Gold"], fill_opacity=0.2 + 0.8 * i / 9,
                     stroke=INK, stroke_width=3, stroke_opacity=0.2 + 0.8 * i / 9))
    return s


def ready(mode_word, style, glyph, note):
    def extra(s, w, h):
        mode_tag(s, w / 2, h - TAG_H - 14, mode_word, style, glyph)
    return lettering("ready", note, [("READY?", "gold", 0.95)], extra=extra, bottom_room=TAG_H + 8)


@art
def ready_blitz():
    return ready("BLITZ", "coral", bolt, "start of a Blitz game")


@art
def ready_endless():
    return ready("ENDLESS", "mint", infinity, "start of an Endless game")


@art
def go():
    def extra(s, w, h):
        for x, y, r in ((w * 0.12, h * 0.25, 16), (w * 0.9, h * 0.3, 12), (w * 0.82, h * 0.85, 9)):
            sparkle(s, x, y, r, P["Gold"])
    return lettering("go", "the game begins", [("GO!", "leaf", 1.45)], glints=extra, pad=26)


def praise(word, style, note):
    def extra(s, w, h):
        for x, y, r in ((w * 0.06, h * 0.3, 13), (w * 0.95, h * 0.22, 16), (w * 0.9, h * 0.86, 10),
                        (w * 0.1, h * 0.84, 9)):
            sparkle(s, x, y, r, "#ffffff", 0.95)
    return lettering(word, note, [(word, style, 0.78 if len(word) < 8 else 0.6)], glints=extra, pad=24)


@art
def praise_good():
    return praise("GOOD!", "sky", "praise for a chain of two")


@art
def praise_nice():
    return praise("NICE!", "rose", "praise for a chain of three")


@art
def praise_excellent():
    return praise("EXCELLENT!", "gold", "praise for a chain of four and more")


def end_grade(word, style, lit, note):
    def extra(s, w, h):
        cx = w / 2
        # The middle star stands highest; its tip and outline keep clear of the top edge.
        for i, (dx, dy, r) in enumerate(((-92, 72, 40), (0, 60, 50), (92, 72, 40))):
            star(s, cx + dx, dy, r, lit=i < lit)
    return lettering(word, note, [(word, style, 0.86 if len(word) < 8 else 0.66)], extra=extra, top_room=118)


@art
def end_gameover():
    return lettering("end_gameover", "game over: a score below 50,000", [("GAME", "lilac", 0.9), ("OVER", "lilac", 0.9)],
                     line_gap=8)


@art
def end_good():
    return end_grade("GOOD", "sky", 1, "game over: 50,000 and more")


@art
def end_nice():
    return end_grade("NICE", "rose", 2, "game over: 100,000 and more")


@art
def end_excellent():
    return end_grade("EXCELLENT", "gold", 3, "game over: 150,000 and more")


@art
def no_match():
    return lettering("no_match", "no move is left on the board: no more matches",
                     [("NO MORE", "white", 0.7), ("MATCHES!", "white", 0.7)], pad=18, line_gap=6)


@art
def new_record():
    s = Svg(300, 200, "new personal best")
    cx, cy = 150, 100
    rays = []
    for i in range(24):
        r = 98 if i % 2 == 0 else 78
        a = math.radians(i * 15)
        rays.append((cx + r * math.cos(a), cy + r * 0.64 * math.sin(a)))
    s.add(path(polygon_d(rays), fill=INK, fill_opacity=0.25, transform="translate(0 6)"))
    burst = s.radial([(0, light(P["Gold"], 0.5)), (1, P["Amber"])])
    s.add(path(rounded_polygon_d(rays, 3), fill=burst, stroke=INK, stroke_width=5, stroke_linejoin="round"))
    plate = Style("#ffffff", light(P["Rose"], 0.7), P["RoseDeep"])
    for word, y in (("NEW", 40), ("RECORD", 100)):
        lw, lh, px, py = word_size(word, 0.42, outline=7, shadow=5)
        draw_word(s, word, plate, cx - lw / 2 + px, y + py - 10, 0.42, outline=7, shadow=5)
    sparkle(s, 40, 40, 12)
    sparkle(s, 262, 150, 10)
    return s


@art
def logo():
    lw, lh, px, py = word_size("GEMTIDE", 1.0)
    w, h = lw + 40, lh + 130
    s = Svg(w, h, "title logo")
    # A wave under the word, and a gem over the I.
    wave = "M30 %s C120 %s 200 %s 300 %s S480 %s %s %s" % (
        num(h - 44), num(h - 80), num(h - 8), num(h - 44), num(h - 84), num(w - 30), num(h - 44))
    s.add(stroke(wave, INK, 30))
    wave_face = s.linear([(0, light(P["Sky"], 0.35)), (1, P["SkyDeep"])])
    s.add(stroke(wave, wave_face, 16))
    s.add(stroke(wave, "#ffffff", 5, opacity=0.55, transform="translate(0 -4)"))
    logo_style = Style(light(P["Mint"], 0.55), P["Sky"], P["SkyDeep"])
    draw_word(s, "GEMTIDE", logo_style, 20 + px, 50 + py, 1.0)
    from lettering import word_path
    _, _, starts = word_path("GEMTIDE")
    ix = 20 + px + starts[4]
    gem(s, ix, 40, 26, P["Rose"])
    sparkle(s, ix + 30, 18, 12)
    sparkle(s, 40, 60, 10, P["Gold"])
    return s


# ---------------------------------------------------------------- shop, store and catalogue

def coin_at(s, cx, cy, r, tilt=1.0):
    """One coin seen from the front (tilt < 1 squashes it into a lying coin)."""
    s.add(ellipse(cx, cy + r * 0.16, r, r * tilt, fill=INK, fill_opacity=0.25))
    s.add(ellipse(cx, cy, r, r * tilt, fill=P["Amber"], stroke=INK, stroke_width=max(2.5, r * 0.12)))
    face = s.linear([(0, light(P["Gold"], 0.45)), (1, P["Gold"])])
    s.add(ellipse(cx, cy - r * 0.07 * tilt, r * 0.8, r * 0.8 * tilt, fill=face))
    if tilt > 0.8:
        s.add(path(rounded_polygon_d(star_points(cx, cy, r * 0.38, r * 0.17, 5), r * 0.04), fill=P["Amber"]))
    s.add(ellipse(cx - r * 0.36, cy - r * 0.4 * tilt, r * 0.2, r * 0.11, fill="#ffffff", fill_opacity=0.75,
                  transform="rotate(-35 %s %s)" % (num(cx - r * 0.36), num(cy - r * 0.4 * tilt))))


def coin_stack(s, cx, base, r, n):
    """A stack of n coins lying flat, the top one showing its face."""
    for i in range(n):
        y = base - i * r * 0.26
        s.add(ellipse(cx, y + r * 0.1, r, r * 0.42, fill=P["Amber"], stroke=INK, stroke_width=4))
        s.add(ellipse(cx, y - r * 0.02, r * 0.86, r * 0.3, fill=light(P["Gold"], 0.1)))
    top = base - (n - 1) * r * 0.26
    s.add(ellipse(cx, top - r * 0.02, r * 0.62, r * 0.2, fill="none", stroke=P["Amber"], stroke_width=3))


def sack(s, cx, cy, w, h):
    body = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        num(cx - w * 0.22), num(cy - h * 0.32),
        num(cx - w * 0.62), num(cy - h * 0.05), num(cx - w * 0.56), num(cy + h * 0.5), num(cx), num(cy + h * 0.5),
        num(cx + w * 0.56), num(cy + h * 0.5), num(cx + w * 0.62), num(cy - h * 0.05), num(cx + w * 0.22),
        num(cy - h * 0.32)))
    s.add(path(body, fill=INK, fill_opacity=0.28, transform="translate(0 6)"))
    cloth = s.linear([(0, light(P["Rose"], 0.25)), (1, P["RoseDeep"])])
    s.add(path(body, fill=cloth, stroke=INK, stroke_width=5, stroke_linejoin="round"))
    neck = rrect(cx - w * 0.2, cy - h * 0.44, w * 0.4, h * 0.16, h * 0.06, fill=P["Gold"], stroke=INK,
                 stroke_width=4)
    s.add(neck)
    s.add(path("M%s %s L%s %s L%s %s Z" % (num(cx - w * 0.18), num(cy - h * 0.44), num(cx - w * 0.3),
                                          num(cy - h * 0.58), num(cx), num(cy - h * 0.5)),
               fill=light(P["Rose"], 0.15), stroke=INK, stroke_width=4, stroke_linejoin="round"))
    s.add(path("M%s %s L%s %s L%s %s Z" % (num(cx + w * 0.18), num(cy - h * 0.44), num(cx + w * 0.3),
                                          num(cy - h * 0.58), num(cx), num(cy - h * 0.5)),
               fill=light(P["Rose"], 0.15), stroke=INK, stroke_width=4, stroke_linejoin="round"))
    coin_at(s, cx, cy + h * 0.12, w * 0.2)


def chest(s, cx, cy, w, h):
    x, y = cx - w / 2, cy - h * 0.1
    s.add(rrect(x, y + 8, w, h * 0.6, 10, fill=INK, fill_opacity=0.28))
    wood = s.linear([(0, light(P["Coral"], 0.1)), (1, P["CoralDeep"])])
    s.add(rrect(x, y, w, h * 0.6, 10, fill=wood, stroke=INK, stroke_width=5))
    # the lid thrown open, coins heaped above the rim
    for i, (dx, dy, r) in enumerate(((-0.28, -0.02, 0.15), (0.26, -0.02, 0.15), (-0.05, -0.1, 0.17),
                                     (0.08, 0.02, 0.14), (-0.16, 0.06, 0.12))):
        coin_at(s, cx + dx * w, y + dy * h, r * w)
    s.add(rrect(x - 4, y + h * 0.06, w + 8, h * 0.12, 5, fill=P["Gold"], stroke=INK, stroke_width=4))
    s.add(rrect(cx - w * 0.08, y + h * 0.2, w * 0.16, h * 0.18, 4, fill=P["Gold"], stroke=INK, stroke_width=4))
    s.add(circle(cx, y + h * 0.28, h * 0.03, fill=INK))
    sparkle(s, cx + w * 0.42, y - h * 0.18, 10)
    sparkle(s, cx - w * 0.4, y - h * 0.26, 7)


@art
def coin_pack_1():
    s = Svg(128, 128, "coin pack: a few coins")
    coin_at(s, 52, 74, 28)
    coin_at(s, 78, 58, 24)
    return s


@art
def coin_pack_2():
    s = Svg(128, 128, "coin pack: a short stack")
    coin_stack(s, 64, 96, 38, 4)
    coin_at(s, 92, 70, 20)
    return s


@art
def coin_pack_3():
    s = Svg(128, 128, "coin pack: two stacks")
    coin_stack(s, 44, 100, 30, 5)
    coin_stack(s, 86, 104, 30, 3)
    coin_at(s, 64, 46, 18)
    return s


@art
def coin_pack_4():
    s = Svg(128, 128, "coin pack: three stacks")
    coin_stack(s, 36, 104, 26, 4)
    coin_stack(s, 92, 104, 26, 5)
    coin_stack(s, 64, 110, 28, 7)
    sparkle(s, 104, 28, 9)
    return s


@art
def coin_pack_5():
    s = Svg(128, 128, "coin pack: a bag of coins")
    sack(s, 64, 70, 96, 96)
    coin_at(s, 26, 104, 14)
    coin_at(s, 104, 106, 13)
    return s


@art
def coin_pack_6():
    s = Svg(128, 128, "coin pack: a treasure chest")
    chest(s, 64, 74, 104, 86)
    return s


@art
def spinner():
    s = Svg(96, 96, "waiting spinner: eight dots fading round")
    for i in range(8):
        a = math.radians(-90 + i * 45)
        x, y = 48 + 34 * math.cos(a), 48 + 34 * math.sin(a)
        s.add(circle(x, y, 9, fill=INK, fill_opacity=0.35))
        s.add(circle(x, y - 1, 7.5, fill=P["Sky"], fill_opacity=1.0 - i * 0.11))
    return s


@art
def icon_person():
    s = icon("the player: a head and shoulders")
    outlined(s, "M32 8 A11 11 0 1 1 31.9 8 Z M12 56 C12 42 20 36 32 36 C44 36 52 42 52 56 Z")
    return s


@art
def icon_edit():
    s = icon("edit: a pencil")
    outlined(s, rounded_polygon_d([(42, 8), (56, 22), (24, 54), (8, 56), (10, 40)], 3))
    s.add(path("M36 14 L50 28", stroke=INK, stroke_width=4, fill="none", stroke_linecap="round"))
    return s


@art
def icon_check():
    s = icon("done: a tick")
    outlined_stroke(s, "M12 34 L26 48 L52 16", 9, o=4)
    return s


@art
def app_missing():
    s = Svg(128, 128, "a catalogue app whose icon could not be had")
    face = s.linear([(0, light(P["Steel"], 0.35)), (1, dark(P["Steel"], 0.2))])
    s.add(rrect(8, 12, 112, 112, 26, fill=INK, fill_opacity=0.3))
    s.add(rrect(8, 8, 112, 112, 26, fill=face, stroke=INK, stroke_width=5))
    for x, y in ((30, 30), (66, 30), (30, 66), (66, 66)):
        s.add(rrect(x, y, 32, 32, 9, fill="#ffffff", fill_opacity=0.55))
    return s


def app_icon_art(note):
    """Gemtide's own icon: a faceted gem rising out of a night sea, with sparkles."""
    s = Svg(256, 256, note)
    sky = s.linear([(0, P["Dusk"]), (1, P["Night"])])
    s.add(rrect(8, 8, 240, 240, 56, fill=sky, stroke=INK, stroke_width=8))
    s.add(rrect(20, 18, 216, 90, 44, fill="#ffffff", fill_opacity=0.08))
    # the gem
    cx, cy, r = 128, 118, 78
    outline = [(cx - r, cy - r * 0.22), (cx - r * 0.55, cy - r * 0.78), (cx + r * 0.55, cy - r * 0.78),
               (cx + r, cy - r * 0.22), (cx, cy + r)]
    s.add(path(polygon_d(outline), fill=INK, fill_opacity=0.35, transform="translate(0 10)"))
    s.add(path(polygon_d(outline), fill=INK, stroke=INK, stroke_width=14, stroke_linejoin="round"))
    body = s.linear([(0, light(P["Rose"], 0.45)), (1, P["RoseDeep"])])
    s.add(path(polygon_d(outline), fill=body))
    table = [(cx - r * 0.55, cy - r * 0.78), (cx + r * 0.55, cy - r * 0.78), (cx + r * 0.3, cy - r * 0.22),
             (cx - r * 0.3, cy - r * 0.22)]
    s.add(path(polygon_d(table), fill=light(P["Rose"], 0.6)))
    s.add(path(polygon_d([(cx - r, cy - r * 0.22), (cx - r * 0.3, cy - r * 0.22), (cx, cy + r)]),
               fill=light(P["Rose"], 0.2)))
    s.add(path(polygon_d([(cx + r, cy - r * 0.22), (cx + r * 0.3, cy - r * 0.22), (cx, cy + r)]),
               fill=P["RoseDeep"], fill_opacity=0.8))
    s.add(path(polygon_d([(cx - r * 0.55, cy - r * 0.78), (cx - r * 0.2, cy - r * 0.78), (cx - r * 0.5, cy - r * 0.22),
                          (cx - r, cy - r * 0.22)]), fill="#ffffff", fill_opacity=0.6))
    # the tide in front of it
    wave = ("M8 196 C40 176 64 176 96 194 C128 212 152 212 184 192 C208 178 228 178 248 188 V192 "
            "C248 222 226 248 192 248 H64 C30 248 8 222 8 192 Z")
    sea = s.linear([(0, P["Sky"]), (1, P["SkyDeep"])])
    s.add(path(wave, fill=sea, stroke=INK, stroke_width=7, stroke_linejoin="round"))
    s.add(stroke("M34 206 C52 196 70 196 88 206", "#ffffff", 6, stroke_opacity=0.55))
    s.add(stroke("M150 214 C168 204 186 204 204 212", "#ffffff", 6, stroke_opacity=0.45))
    sparkle(s, 206, 52, 16)
    sparkle(s, 54, 66, 11, opacity=0.85)
    sparkle(s, 222, 124, 8, opacity=0.7)
    return s


@art
def app_icon():
    return app_icon_art("Gemtide's own icon (the desktop icon is rasterised from this drawing)")


def main():
    os.makedirs(OUT, exist_ok=True)
    names = sys.argv[1:] or sorted(ART)
    for name in names:
        write(OUT, name, ART[name]())
    print("wrote %d drawings to %s" % (len(names), os.path.relpath(OUT, ROOT)))


if __name__ == "__main__":
    main()
