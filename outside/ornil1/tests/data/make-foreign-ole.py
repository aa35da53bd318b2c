#!/usr/bin/env python3
"""Writes foreign.ole: a compound file laid out byte by byte the way office programs write theirs, with
what our own writer never produces: stream names beginning with control characters ("\\x01Ole",
"\\x01CompObj", "\\x05SummaryInformation"), a class id on the root and on a storage, state bits and
creation and change times. The container tests open it read-write and check that a save keeps all of it.

    python3 make-foreign-ole.py foreign.ole
"""
import struct
import sys

SECTOR = 512
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def pattern(n, seed):
    return bytes((i * seed + 7) % 251 for i in range(n))


# name, type (1 storage, 2 stream, 5 root), data, class id, state bits, created, modified, children
ROOT_CLSID = bytes.fromhex("0609020000000000c000000000000046")
POOL_CLSID = bytes.fromhex("00020906000000000000c00000000046")
streams = {
    "\x01Ole": pattern(20, 3),
    "\x05SummaryInformation": pattern(200, 5),
    "\x01CompObj": pattern(100, 11),
    "WordDocument": pattern(5000, 13),
    "Data": pattern(30, 17),
}

# Directory entries in file order; the tree links are filled in below.
entries = [
    dict(name="Root Entry", type=5, clsid=ROOT_CLSID, state=0, created=0, modified=0x01D9A1B2C3D4E5F6),
    dict(name="\x01Ole", type=2, clsid=bytes(16), state=0, created=0, modified=0),
    dict(name="\x05SummaryInformation", type=2, clsid=bytes(16), state=0, created=0, modified=0),
    dict(name="\x01CompObj", type=2, clsid=bytes(16), state=0, created=0, modified=0),
    dict(name="WordDocument", type=2, clsid=bytes(16), state=0, created=0, modified=0),
    dict(name="ObjectPool", type=1, clsid=POOL_CLSID, state=0x00000005,
         created=0x01D8000011112222, modified=0x01D8FFFF33334444),
    dict(name="Data", type=2, clsid=bytes(16), state=0x00000002, created=0, modified=0),
]
for e in entries:
    e.update(left=NOSTREAM, right=NOSTREAM, child=NOSTREAM, start=END, size=0)

# Root level, in the format's order (length, then upper case):
# \x01Ole(1) < \x01CompObj(3) < ObjectPool(5) < WordDocument(4) < \x05SummaryInformation(2)
entries[0]["child"] = 5
entries[5].update(left=1, right=4)
entries[1]["right"] = 3
entries[4]["right"] = 2
entries[5]["child"] = 6

# Sectors: 0 allocation table, 1-2 directory, 3 mini table, 4 mini stream, 5.. WordDocument.
mini = bytearray()
minifat = []
for idx in (1, 2, 3, 6):
    data = streams[entries[idx]["name"]]
    first = len(mini) // 64
    count = (len(data) + 63) // 64
    entries[idx].update(start=first, size=len(data))
    minifat += [first + i + 1 if i + 1 < count else END for i in range(count)]
    mini += data + bytes(count * 64 - len(data))
mini += bytes(SECTOR - len(mini))
entries[0].update(start=4, size=len(minifat) * 64)

word = streams["WordDocument"]
word_secs = (len(word) + SECTOR - 1) // SECTOR
entries[4].update(start=5, size=len(word))
fat = [FATSECT, 2, END, END, END] + [5 + i + 1 if i + 1 < word_secs else END for i in range(word_secs)]
fat += [FREE] * (SECTOR // 4 - len(fat))

header = bytearray(SECTOR)
header[0:8] = bytes.fromhex("d0cf11e0a1b11ae1")
struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
struct.pack_into("<IIIIIIII", header, 40, 0, 1, 1, 0, 4096, 3, 1, END)
struct.pack_into("<I", header, 72, 0)
difat = [0] + [FREE] * 108
struct.pack_into("<109I", header, 76, *difat)

directory = bytearray()
for e in entries + [None]:
    rec = bytearray(128)
    if e is None:
        struct.pack_into("<III", rec, 68, NOSTREAM, NOSTREAM, NOSTREAM)
    else:
        name = e["name"].encode("utf-16-le")
        rec[0:len(name)] = name
        struct.pack_into("<HBB", rec, 64, len(name) + 2, e["type"], 1)
        struct.pack_into("<III", rec, 68, e["left"], e["right"], e["child"])
        rec[80:96] = e["clsid"]
        struct.pack_into("<IQQIQ", rec, 96, e["state"], e["created"], e["modified"], e["start"], e["size"])
    directory += rec

body = bytes(header) + struct.pack("<128I", *fat) + bytes(directory)
body += struct.pack("<128I", *(minifat + [FREE] * (128 - len(minifat))))
body += bytes(mini) + word + bytes(word_secs * SECTOR - len(word))
with open(sys.argv[1], "wb") as out:
    out.write(body)
