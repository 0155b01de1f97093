"""Gemtide's display lettering: chunky rounded capitals drawn as thick strokes
along a skeleton (cap height 100, y down), layered into the candy look of the
game's announcements: a soft shadow, an ink outline, a deep base, a gradient
face and a glossy streak along the top of every stroke."""

from svgkit import P, Path, dark, light, num, stroke

CAP = 100.0
STROKE = 27.0  # the face of a stroke, in cap units

# Each letter: (advance width of its skeleton, path). Arcs are written with the
# absolute endpoint; every shape stays within x 0..width, y 0..100.
L = {}
L["A"] = (62, Path(("M", 0, 100), ("L", 31, 0), ("L", 62, 100), ("M", 14, 64), ("L", 48, 64)))
L["B"] = (58, Path(("M", 0, 100), ("V", 0), ("H", 27), ("A", 23, 23, 0, 0, 1, 27, 46), ("H", 0),
                   ("M", 27, 46), ("H", 31), ("A", 27, 27, 0, 0, 1, 31, 100), ("H", 0)))
L["C"] = (64, Path(("M", 64, 16), ("A", 44, 50, 0, 1, 0, 64, 84)))
L["D"] = (62, Path(("M", 0, 0), ("V", 100), ("H", 18), ("A", 44, 50, 0, 0, 0, 18, 0), ("Z",)))
L["E"] = (50, Path(("M", 50, 0), ("H", 0), ("V", 100), ("H", 50), ("M", 0, 50), ("H", 40)))
L["G"] = (66, Path(("M", 63, 16), ("A", 44, 50, 0, 1, 0, 68, 62), ("H", 40)))
L["H"] = (56, Path(("M", 0, 0), ("V", 100), ("M", 56, 0), ("V", 100), ("M", 0, 50), ("H", 56)))
L["I"] = (0, Path(("M", 0, 0), ("V", 100)))
L["K"] = (56, Path(("M", 0, 0), ("V", 100), ("M", 54, 0), ("L", 8, 54), ("M", 22, 40), ("L", 56, 100)))
L["L"] = (46, Path(("M", 0, 0), ("V", 100), ("H", 46)))
L["M"] = (72, Path(("M", 0, 100), ("V", 0), ("L", 36, 58), ("L", 72, 0), ("V", 100)))
L["N"] = (58, Path(("M", 0, 100), ("V", 0), ("L", 58, 100), ("V", 0)))
L["O"] = (84, Path(("M", 42, 0), ("A", 42, 50, 0, 1, 1, 41.9, 0), ("Z",)))
L["R"] = (58, Path(("M", 0, 100), ("V", 0), ("H", 28), ("A", 25, 25, 0, 0, 1, 28, 50), ("H", 0),
                   ("M", 24, 50), ("L", 58, 100)))
L["S"] = (56, Path(("M", 54, 16), ("C", 44, -4, 0, -2, 2, 26), ("C", 4, 50, 56, 44, 56, 72),
                   ("C", 56, 102, 10, 104, 0, 84)))
L["T"] = (60, Path(("M", 0, 0), ("H", 60), ("M", 30, 0), ("V", 100)))
L["U"] = (58, Path(("M", 0, 0), ("V", 68), ("A", 29, 32, 0, 0, 0, 58, 68), ("V", 0)))
L["V"] = (62, Path(("M", 0, 0), ("L", 31, 100), ("L", 62, 0)))
L["W"] = (88, Path(("M", 0, 0), ("L", 20, 100), ("L", 44, 34), ("L", 68, 100), ("L", 88, 0)))
L["X"] = (58, Path(("M", 0, 0), ("L", 58, 100), ("M", 58, 0), ("L", 0, 100)))
L["Y"] = (62, Path(("M", 0, 0), ("L", 31, 50), ("L", 62, 0), ("M", 31, 50), ("V", 100)))
L["Z"] = (56, Path(("M", 2, 0), ("H", 56), ("L", 0, 100), ("H", 56)))
L["!"] = (0, Path(("M", 0, 0), ("V", 60), ("M", 0, 98), ("V", 100)))
L["?"] = (50, Path(("M", 0, 24), ("C", 0, -6, 52, -8, 50, 24), ("C", 48, 44, 24, 42, 24, 66),
                   ("M", 24, 98), ("V", 100)))
L["'"] = (0, Path(("M", 0, 0), ("V", 26)))

GAP = 12.0  # between the outer edges of neighbouring letters' faces
SPACE = 40.0


def word_path(word):
    """The skeleton of `word` (one line), its width and the x of each letter."""
    out, x, starts = Path(), 0.0, []
    for ch in word:
        if ch == " ":
            x += SPACE
            continue
        w, p = L[ch]
        starts.append(x)
        out = out + p.moved(x, 0)
        x += w + STROKE + GAP
    return out, max(0.0, x - STROKE - GAP), starts


class Style:
    """The colours of one piece of lettering."""

    def __init__(self, top, main, deep, outline=None, gloss=0.55):
        self.top, self.main, self.deep = top, main, deep
        self.outline = outline or P["Ink"]
        self.gloss = gloss


STYLES = {
    "gold": Style(light(P["Gold"], 0.55), P["Gold"], P["Amber"]),
    "leaf": Style(light(P["Leaf"], 0.55), P["Leaf"], P["LeafDeep"]),
    "sky": Style(light(P["Sky"], 0.55), P["Sky"], P["SkyDeep"]),
    "rose": Style(light(P["Rose"], 0.5), P["Rose"], P["RoseDeep"]),
    "coral": Style(light(P["Coral"], 0.45), P["Coral"], P["CoralDeep"]),
    "mint": Style(light(P["Mint"], 0.55), P["Mint"], dark(P["Mint"], 0.45)),
    "lilac": Style(light(P["Lilac"], 0.6), P["Lilac"], P["Dusk"]),
    "white": Style("#ffffff", light(P["Lilac"], 0.75), P["Dusk"]),
}


def draw_word(svg, word, style, x, y, k, outline=8.0, shadow=8.0, face=STROKE):
    """Draws `word` with its top-left skeleton corner at (x, y), scaled by k."""
    skeleton, _, _ = word_path(word)
    d = skeleton.moved(x, y, k).d()
    w = face * k
    o = outline * k
    top, bottom = y - w * 0.5, y + CAP * k + w * 0.5
    grad = svg.linear([(0, style.top), (0.55, style.main), (1, style.main)], user=(0, top, 0, bottom))
    # Soft shadow below everything, then the ink outline around base and face together.
    svg.add(stroke(d, P["Ink"], w + 2 * o, opacity=0.32, transform="translate(0 %s)" % num(shadow * k)))
    svg.add(stroke(d, style.outline, w + 2 * o, transform="translate(0 %s)" % num(3 * k)))
    svg.add(stroke(d, style.outline, w + 2 * o))
    # The deep base shows as the letters' thickness under the face.
    svg.add(stroke(d, style.deep, w, transform="translate(0 %s)" % num(3 * k)))
    svg.add(stroke(d, grad, w, transform="translate(0 %s)" % num(-1 * k)))
    # A glossy streak along the upper side of each stroke.
    svg.add(stroke(d, "#ffffff", w * 0.26, opacity=style.gloss, transform="translate(0 %s)" % num(-w * 0.24)))


def word_size(word, k, outline=8.0, shadow=8.0, face=STROKE):
    """The box `draw_word` fills, as (width, height, x of the skeleton's left, y of its top)."""
    _, width, _ = word_path(word)
    pad = (face * 0.5 + outline) * k
    return width * k + 2 * pad, CAP * k + 2 * pad + (shadow + 3) * k, pad, pad
