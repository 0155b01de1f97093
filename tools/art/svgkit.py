"""Small SVG building blocks for the interface art: the palette read from the
game's theme header, colour mixing, a document builder, and path data that can
be moved (for lettering assembled from letters)."""

import math
import os
import re

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
THEME = os.path.join(ROOT, "src", "platform", "ui", "Theme.hpp")


def read_palette():
    """Name -> '#rrggbb' for every `inline constexpr Color Name = Hex(0x......` of the theme."""
    colours = {}
    pattern = re.compile(r"inline constexpr Color (\w+) = Hex\(0x([0-9A-Fa-f]{6})")
    with open(THEME, encoding="utf-8") as f:
        for line in f:
            m = pattern.search(line)
            if m:
                colours[m.group(1)] = "#" + m.group(2).lower()
    return colours


P = read_palette()


def rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    """`a` moved towards `b` by t (0..1)."""
    ra, rb = rgb(a), rgb(b)
    return "#%02x%02x%02x" % tuple(round(x + (y - x) * t) for x, y in zip(ra, rb))


def light(c, t):
    return mix(c, "#ffffff", t)


def dark(c, t):
    return mix(c, "#000000", t)


def num(v):
    """A compact number for path data."""
    if abs(v - round(v)) < 1e-6:
        return str(int(round(v)))
    return ("%.2f" % v).rstrip("0").rstrip(".")


class Path:
    """Absolute path commands that can be moved and scaled before writing."""

    def __init__(self, *cmds):
        self.cmds = list(cmds)

    def __add__(self, other):
        return Path(*(self.cmds + other.cmds))

    def moved(self, dx, dy, k=1.0):
        out = []
        for c in self.cmds:
            op, a = c[0], c[1:]
            if op in "ML":
                out.append((op, a[0] * k + dx, a[1] * k + dy))
            elif op == "H":
                out.append((op, a[0] * k + dx))
            elif op == "V":
                out.append((op, a[0] * k + dy))
            elif op == "C":
                out.append((op,) + tuple(v * k + (dx if i % 2 == 0 else dy) for i, v in enumerate(a)))
            elif op == "Q":
                out.append((op,) + tuple(v * k + (dx if i % 2 == 0 else dy) for i, v in enumerate(a)))
            elif op == "A":
                rx, ry, rot, large, sweep, x, y = a
                out.append((op, rx * k, ry * k, rot, large, sweep, x * k + dx, y * k + dy))
            else:
                out.append(c)
        return Path(*out)

    def d(self):
        parts = []
        for c in self.cmds:
            op, a = c[0], c[1:]
            if op == "A":
                rx, ry, rot, large, sweep, x, y = a
                parts.append("A%s %s %s %d %d %s %s" % (num(rx), num(ry), num(rot), large, sweep, num(x), num(y)))
            else:
                parts.append(op + " ".join(num(v) for v in a))
        return " ".join(parts)


class Svg:
    """One document: gradients in <defs>, shapes in order."""

    def __init__(self, w, h, note, slice_insets=None):
        self.w, self.h, self.note, self.slice = w, h, note, slice_insets
        self.defs, self.body, self._ids = [], [], 0

    def gid(self, stem):
        self._ids += 1
        return "%s%d" % (stem, self._ids)

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, user=None):
        """A linear gradient: stops are (offset, colour[, opacity]); fractions of the
        shape's box, or user-space coordinates when user=(x1, y1, x2, y2)."""
        i = self.gid("g")
        if user:
            head = '<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">' % (
                (i,) + tuple(num(v) for v in user))
        else:
            head = '<linearGradient id="%s" x1="%s%%" y1="%s%%" x2="%s%%" y2="%s%%">' % (
                i, num(x1 * 100), num(y1 * 100), num(x2 * 100), num(y2 * 100))
        self.defs.append(head + "".join(self._stop(s) for s in stops) + "</linearGradient>")
        return "url(#%s)" % i

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, user=None):
        i = self.gid("r")
        if user:
            head = '<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">' % (
                (i,) + tuple(num(v) for v in user))
        else:
            head = '<radialGradient id="%s" cx="%s%%" cy="%s%%" r="%s%%">' % (
                i, num(cx * 100), num(cy * 100), num(r * 100))
        self.defs.append(head + "".join(self._stop(s) for s in stops) + "</radialGradient>")
        return "url(#%s)" % i

    @staticmethod
    def _stop(s):
        op = ' stop-opacity="%s"' % num(s[2]) if len(s) > 2 else ""
        return '<stop offset="%s" stop-color="%s"%s/>' % (num(s[0]), s[1], op)

    def add(self, element):
        self.body.append(element)

    def text(self):
        extra = ' data-slice="%s"' % " ".join(num(v) for v in self.slice) if self.slice else ""
        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s"%s>' % (
            num(self.w), num(self.h), num(self.w), num(self.h), extra)]
        out.append("  <!-- %s -->" % self.note)
        if self.defs:
            out.append("  <defs>")
            out.extend("    " + d for d in self.defs)
            out.append("  </defs>")
        out.extend("  " + b for b in self.body)
        out.append("</svg>")
        return "\n".join(out) + "\n"


def attrs(**kw):
    parts = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        parts.append('%s="%s"' % (k, num(v) if isinstance(v, (int, float)) else v))
    return " ".join(parts)


def rrect(x, y, w, h, r, **kw):
    return "<rect %s/>" % attrs(x=x, y=y, width=w, height=h, rx=r, ry=r, **kw)


def circle(cx, cy, r, **kw):
    return "<circle %s/>" % attrs(cx=cx, cy=cy, r=r, **kw)


def ellipse(cx, cy, rx, ry, **kw):
    return "<ellipse %s/>" % attrs(cx=cx, cy=cy, rx=rx, ry=ry, **kw)


def path(d, **kw):
    return "<path %s/>" % attrs(d=d if isinstance(d, str) else d.d(), **kw)


def stroke(d, colour, width, **kw):
    """An open stroke with round ends and joins."""
    return path(d, fill="none", stroke=colour, stroke_width=width, stroke_linecap="round",
                stroke_linejoin="round", **kw)


def star_points(cx, cy, r_out, r_in, n=5, turn=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def polygon_d(pts):
    return "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in pts) + " Z"


def rounded_polygon_d(pts, r):
    """A closed polygon whose corners are rounded by quadratic curves of about r."""
    n = len(pts)
    out = []
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        def towards(a, b, d):
            L = math.hypot(b[0] - a[0], b[1] - a[1]) or 1
            t = min(d / L, 0.5)
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
        a = towards(p1, p0, r)
        b = towards(p1, p2, r)
        out.append(("M" if i == 0 else "L") + "%s %s" % (num(a[0]), num(a[1])))
        out.append("Q%s %s %s %s" % (num(p1[0]), num(p1[1]), num(b[0]), num(b[1])))
    return " ".join(out) + " Z"


def write(folder, name, svg):
    with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg.text())
