#!/usr/bin/env python3
"""Writes the demo BBS's user file, MWORK/USERS.DAT: one 256-byte TriBBS user
record per caller of the demo caller log.

Usage: python3 scripts/make_demo_users.py [output-file]
(default: examples/demo-bbs/drive-c/TRIBBS/MWORK/USERS.DAT)

Fields written (offsets from the record start, little-endian, NUL-terminated
texts): 0 name, 47 location, 165/169 uploads/downloads, 173/177 KB uploaded
and downloaded, 181 messages posted, 191 subscription expiry date, 200 alias,
231 files downloaded today. Every other byte is zero.
"""
import os
import struct
import sys

RECORD_SIZE = 256

# name, location, uploads, downloads, KB up, KB down, messages, expiry, alias
USERS = [
    ("Hank Brovik", "Brovik's Basement, OR", 41, 12, 9650, 2210, 388, "12-31-99", "SysOp"),
    ("Mary Quill", "Salem, OR", 6, 58, 1420, 11800, 97, "06-30-94", "Quillpen"),
    ("Tom Ashgrove", "Eugene, OR", 2, 31, 310, 6400, 12, "03-31-94", ""),
    ("Lena Voss", "Portland, OR", 0, 17, 0, 3900, 44, "", "Valkyrie"),
    ("Ray Dunmore", "Corvallis, OR", 9, 73, 2100, 15500, 5, "09-30-94", "Sparky"),
    ("Dale Perkins", "Albany, OR", 1, 8, 120, 1650, 3, "", ""),
    ("Sue Ellen Marsh", "Bend, OR", 0, 4, 0, 780, 21, "", "Marshmallow"),
    ("Victor Kane", "Medford, OR", 3, 26, 860, 5200, 0, "", ""),
    ("Test User", "Local test account", 0, 0, 0, 0, 0, "", ""),
    ("Gus Whitfield", "Roseburg, OR", 0, 1, 0, 290, 0, "", ""),
    ("Nora Blake", "Astoria, OR", 0, 0, 0, 0, 0, "", ""),
]


def text(value, size):
    data = value.encode("cp437")
    if len(data) >= size:
        raise ValueError(f"{value!r} does not fit in {size} bytes")
    return data + b"\0" * (size - len(data))


def record(name, location, uploads, downloads, kb_up, kb_down, messages, expiry, alias):
    data = bytearray(RECORD_SIZE)
    data[0:36] = text(name, 36)
    data[47:78] = text(location, 31)
    data[165:185] = struct.pack("<5l", uploads, downloads, kb_up, kb_down, messages)
    data[191:200] = text(expiry, 9)
    data[200:231] = text(alias, 31)
    data[231:233] = struct.pack("<h", 0)
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "examples", "demo-bbs", "drive-c", "TRIBBS", "MWORK", "USERS.DAT")
    target = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "wb") as out:
        for user in USERS:
            out.write(record(*user))


if __name__ == "__main__":
    main()
