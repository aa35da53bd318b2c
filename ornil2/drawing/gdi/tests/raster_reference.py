#!/usr/bin/python3
"""Reference pictures of the raster device's rules, drawn independently of the library.

raster_reference.py <scene> <out.ppm>. Scenes:
  window-lines, memory-lines  300 x 220: black one-pixel lines (0,0)-(20000,10000); (9000,100)-(9500,200)-(100,200);
                              (-10000,5)-(10000,5), kept within +-8191 on a window context, whole on a memory one
  dotted                      40 x 12: dotted lines (0,0)-(8,0), (0,2)-(30,2) red/blue, (-8,6)-(30,6) red/blue solid off
  stipple                     48 x 16: a bitmap over a background at opacities 10, 128, 250, side by side
"""
import math
import sys

LO, HI = -8191, 8191


def nearest(v):
    return math.trunc(v + 0.5) if v > 0 else math.trunc(v - 0.5)


def walk(x0, y0, x1, y1):
    """Pixels of a line, its end left out (integer Bresenham)."""
    dx, sx = abs(x1 - x0), (1 if x0 < x1 else -1)
    dy, sy = -abs(y1 - y0), (1 if y0 < y1 else -1)
    err, x, y = dx + dy, x0, y0
    while x != x1 or y != y1:
        yield x, y
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x += sx
        if e2 <= dx:
            err += dx
            y += sy


class Canvas:
    def __init__(self, w, h, colour=(255, 255, 255)):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def save(self, path):
        with open(path, "w") as f:
            f.write("P3\n%d %d\n255\n" % (self.w, self.h))
            for row in self.px:
                f.write(" ".join("%d %d %d" % c for c in row) + "\n")


class Context:
    """A device context's limited lines over a one-pixel black pen."""

    def __init__(self, canvas, big):
        self.c, self.big = canvas, big
        self.pos = (0, 0)
        self.dev = (0, 0)
        self.flags = (False, False, False, False)

    @staticmethod
    def outside(x, y):
        return (x > HI, x < LO, y > HI, y < LO)

    def dev_line(self, x, y):
        for p in walk(self.dev[0], self.dev[1], x, y):
            self.c.put(p[0], p[1], (0, 0, 0))
        self.dev = (x, y)

    def move(self, x, y):
        self.pos = (x, y)
        if self.big:
            self.dev = (x, y)
            return
        self.flags = self.outside(x, y)
        if not any(self.flags):
            self.dev = (x, y)

    def line(self, x1, y1):
        x0, y0 = self.pos
        if (x1, y1) == (x0, y0):
            return
        if self.big:
            self.dev_line(x1, y1)
            self.pos = (x1, y1)
            return
        e = self.outside(x1, y1)
        dx, dy = x1 - x0, y1 - y0

        def lim(above, below, v):
            return LO if below else HI if above else v

        if not any(self.flags):
            if not any(e):
                self.dev_line(x1, y1)
            elif dx == 0:
                self.dev_line(x1, lim(e[2], e[3], y1))
            elif dy == 0:
                self.dev_line(lim(e[0], e[1], x1), y1)
            elif abs(dx) >= abs(dy):
                xe = lim(e[0], e[1], x1)
                ye = y0 + nearest((xe - x0) * dy / dx)
                if ye >= HI:
                    ye, xe = HI, x0 + nearest((HI - y0) * dx / dy)
                elif ye <= LO:
                    ye, xe = LO, x0 + nearest((LO - y0) * dx / dy)
                self.dev_line(int(xe), int(ye))
            else:
                ye = lim(e[2], e[3], y1)
                xe = x0 + nearest((ye - y0) * dx / dy)
                if xe >= HI:
                    xe, ye = HI, y0 + nearest((HI - x0) * dy / dx)
                elif xe <= LO:
                    xe, ye = LO, y0 + nearest((LO - x0) * dy / dx)
                self.dev_line(int(xe), int(ye))
        elif not any(a and b for a, b in zip(self.flags, e)):
            s = self.flags
            if dx == 0:
                self.dev = (x0, lim(s[2], s[3], y0))
                self.dev_line(x1, lim(e[2], e[3], y1))
            elif dy == 0:
                self.dev = (lim(s[0], s[1], x0), y0)
                self.dev_line(lim(e[0], e[1], x1), y1)
            elif abs(dx) >= abs(dy):
                xs = lim(s[0], s[1], x0)
                ys = y0 + nearest((xs - x0) * dy / dx)
                if ys >= HI:
                    ys, xs = HI, x0 + nearest((HI - y0) * dx / dy)
                elif ys <= LO:
                    ys, xs = LO, x0 + nearest((LO - y0) * dx / dy)
                self.dev = (int(xs), int(ys))
                xe = lim(e[0], e[1], x1)
                ye = y0 + nearest((xe - x0) * dy / dx)
                if abs(ye) <= HI:
                    self.dev_line(int(xe), int(ye))
            else:
                ys = lim(s[2], s[3], y0)
                xs = x0 + nearest((ys - y0) * dx / dy)
                if xs >= HI:
                    xs, ys = HI, y0 + nearest((HI - x0) * dy / dx)
                elif xs <= LO:
                    xs, ys = LO, y0 + nearest((LO - x0) * dy / dx)
                self.dev = (int(xs), int(ys))
                ye = lim(e[2], e[3], y1)
                xe = x0 + nearest((ye - y0) * dx / dy)
                if abs(xe) <= HI:
                    self.dev_line(int(xe), int(ye))
        self.flags = e
        self.pos = (x1, y1)


def lines(big):
    c = Canvas(300, 220)
    ctx = Context(c, big)
    ctx.move(0, 0)
    ctx.line(20000, 10000)
    ctx.move(9000, 100)
    ctx.line(9500, 200)
    ctx.line(100, 200)
    ctx.move(-10000, 5)
    ctx.line(10000, 5)
    return c


def dotted():
    c = Canvas(40, 12)
    red, blue = (255, 0, 0), (0, 0, 255)
    for (x0, y0, x1, y1) in ((0, 0, 8, 0), (0, 2, 30, 2), (-8, 6, 30, 6)):
        for x, y in walk(x0, y0, x1, y1):
            c.put(x, y, red if (x + y) % 4 >= 2 else blue)
    return c


STIPPLES = [
    (15, [0xFF] * 8), (46, [0x7F, 0xF7, 0xDF, 0xFD] * 2), (79, [0x7B, 0xB7, 0xDE, 0xED] * 2),
    (111, [0x6B, 0xB6, 0xD9, 0x9D] * 2), (143, [0xA5, 0x5A] * 4),
    (175, [0x94, 0x49, 0x29, 0x00, 0x94, 0x49, 0x29, 0x92]), (207, [0x84, 0x48, 0x21, 0x12] * 2),
    (239, [0x80, 0x08, 0x20, 0x02] * 2), (256, [0x00] * 8)]


def background(x, y):
    return (200, 220, 240)


def picture(x, y):
    return ((x * 16) % 256, (y * 16) % 256, 64)


def stipple():
    c = Canvas(48, 16)
    for k, alpha in enumerate((10, 128, 250)):
        rows = next(r for bound, r in STIPPLES if alpha < bound)
        for y in range(16):
            for x in range(16):
                X = 16 * k + x
                keep = rows[y % 8] >> (7 - X % 8) & 1
                c.put(X, y, background(X, y) if keep else picture(x, y))
    return c


if __name__ == "__main__":
    scene, out = sys.argv[1], sys.argv[2]
    {"window-lines": lambda: lines(False), "memory-lines": lambda: lines(True), "dotted": dotted,
     "stipple": stipple}[scene]().save(out)
