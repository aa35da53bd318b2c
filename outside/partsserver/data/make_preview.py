#!/usr/bin/env python3
"""Writes preview.gif, the drawing preview the server hands out for every part (Qt writes no GIF): a bolt
outline in black on white, 96 x 64 pixels, stored with literal LZW codes."""
W, H = 96, 64

def inside(x, y):
    head = 8 <= x < 22 and 14 <= y < 50
    shank = 22 <= x < 86 and 24 <= y < 40
    thread = 60 <= x < 86 and (24 <= y < 26 or 38 <= y < 40 or (24 <= y < 40 and x % 4 == 0))
    return head or shank or thread

def outline(x, y):
    if not inside(x, y):
        return False
    return not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))) or (
        60 <= x < 86 and 24 <= y < 40 and x % 4 == 0)

pixels = [1 if outline(x, y) else 0 for y in range(H) for x in range(W)]
MIN = 7
CLEAR, END = 1 << MIN, (1 << MIN) + 1
codes = []
for i, p in enumerate(pixels):
    if i % 120 == 0:
        codes.append(CLEAR)
    codes.append(p)
codes.append(END)
bits, nbits, data = 0, 0, bytearray()
for c in codes:
    bits |= c << nbits
    nbits += 8
    while nbits >= 8:
        data.append(bits & 0xFF)
        bits >>= 8
        nbits -= 8
out = bytearray(b"GIF89a")
out += W.to_bytes(2, "little") + H.to_bytes(2, "little")
out += bytes([0xF6, 0, 0])  # global table of 128 colours
palette = bytearray(128 * 3)
palette[0:3] = b"\xff\xff\xff"
palette[3:6] = b"\x00\x00\x00"
out += palette
out += b"\x2c" + (0).to_bytes(2, "little") * 2 + W.to_bytes(2, "little") + H.to_bytes(2, "little") + b"\x00"
out.append(MIN)
for i in range(0, len(data), 255):
    chunk = data[i:i + 255]
    out.append(len(chunk))
    out += chunk
out += b"\x00\x3b"
open("preview.gif", "wb").write(out)
