#!/usr/bin/env python3
"""Checksum sums computed from the three mixing steps as the format describes them, independently of
the library: for each line of input ("int 5", "double 1e8", "string abc -1", "bool 1", "short -2",
"data 01ff", "reset") the 16 bytes of the sum after it, in hex."""
import struct
import sys


def mix(s, data):
    r = 0
    for b in s:
        r ^= b
    for _ in range(r):
        for k in range(16):
            t = s[k]
            s[k] = (t << 1) & 0xFF
            if t & 0x80:
                s[(k + 1) % 16] |= 1
    for i, b in enumerate(data):
        s[i % 16] ^= b


def number_text(v):
    if abs(v) < 1e-9 or abs(v) > 1e8:
        v = 0.0
    return "%.9f" % v


def main():
    s = [0] * 16
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        kind = words[0]
        if kind == "int":
            mix(s, struct.pack("<i", int(words[1])))
        elif kind == "uint":
            mix(s, struct.pack("<I", int(words[1])))
        elif kind == "short":
            mix(s, struct.pack("<h", int(words[1])))
        elif kind == "bool":
            mix(s, bytes([1 if words[1] != "0" else 0]))
        elif kind == "double":
            text = number_text(float(words[1]))
            mix(s, text.encode("utf-16-le")[: len(text)])
        elif kind == "string":
            text, n = words[1], int(words[2])
            n = len(text) if n < 0 else n
            mix(s, text.encode("utf-16-le")[:n])
        elif kind == "data":
            mix(s, bytes.fromhex(words[1]))
        elif kind == "reset":
            s = [0] * 16
        print("".join("%02x" % b for b in s))


if __name__ == "__main__":
    main()
