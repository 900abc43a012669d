#!/usr/bin/env python3
"""Generates a large board for the file-library benchmark (the same bytes on
every run):

  OUT/work/                  KORVEX.CFG, KORVEX.DRV ("C: ../drive-c")
  OUT/drive-c/TRIBBS/        SYSDAT1.DAT, MWORK/FAREA.DAT (200 areas),
                             FILES/Annn.LST (2,000 entries each) and, for
                             every second area, FILES/Annn.IDX
  OUT/drive-c/TRIBBS/MWORK/CALLERS.LOG   calls with 100,000 downloads
  OUT/NIGHTLY.LOG            one night's calls with 100 downloads, to be
                             appended to CALLERS.LOG after the first run

usage: gen_areas.py OUT [--areas N] [--entries N] [--downloads N] [--nightly N]
"""
import argparse
import pathlib
import random
import struct

COL35 = " " * 34
CALL_DOWNLOADS = 10  # downloads per call
FIRST_NAMES = ["Mary", "Tom", "Lena", "Ray", "Ann", "Bob", "Cora", "Dave", "Edna", "Fred", "Gina", "Hugo",
               "Iris", "Jack", "Kate", "Luke", "Mona", "Ned", "Olga", "Pete"]
LAST_NAMES = ["Quill", "Ashgrove", "Voss", "Dunmore", "Baker", "Hollis", "Marsh", "Tanner", "Webb", "York"]
WORDS = ["utility", "game", "shareware", "viewer", "archiver", "editor", "terminal", "graphics", "sound",
         "driver", "update", "demo", "fix", "tools", "for DOS", "for Windows", "with source", "freeware"]


def cstring(text, size):
    data = text.encode("cp437")
    assert len(data) < size, text
    return data + b"\0" * (size - len(data))


def sysdat1():
    record = bytearray(256)
    record[0:41] = cstring("Benchmark BBS", 41)
    record[41:82] = cstring("Hank Brovik", 41)
    record[82:91] = cstring("01-01-93", 9)
    record[91:95] = cstring("ZIP", 4)
    return bytes(record)


def area_base(area):
    return f"A{area:03d}"


def farea(areas):
    out = b""
    for area in range(1, areas + 1):
        base = area_base(area)
        record = bytearray(1280)
        record[0:41] = cstring(f"Area {area}", 41)
        record[41:122] = cstring(f"C:\\TRIBBS\\FILES\\{base}\\", 81)
        record[128:209] = cstring("C:\\TRIBBS\\UPLOADS", 81)
        record[209:290] = cstring(f"C:\\TRIBBS\\FILES\\{base}.LST", 81)
        record[290:371] = cstring("C:\\TRIBBS\\FILES\\UPLOADS.LST", 81)
        if area % 2 == 0:
            record[375:456] = cstring(f"C:\\TRIBBS\\FILES\\{base}.IDX", 81)
        out += bytes(record)
    return out


def file_name(area, entry):
    return f"F{area:03d}{entry:04d}.ZIP"


def record(line):
    return line.ljust(76)[:76].encode("cp437") + b"\r\n"


def listing(rng, area, entries):
    """Name lines with 0 to 2 description lines; some entries already carry a
    counter line and an uploader line."""
    out = []
    lines = 0
    index = []
    for entry in range(1, entries + 1):
        name = file_name(area, entry)
        words = " ".join(rng.choice(WORDS) for _ in range(3))
        out.append(record(f"{name:<12}{rng.randrange(1000, 3000000):>10}  01-01-93  {words}"))
        lines += 1
        index.append((name, lines))
        for _ in range(rng.randrange(3)):
            out.append(record(COL35 + " ".join(rng.choice(WORDS) for _ in range(4))))
            lines += 1
        if rng.random() < 0.3:
            out.append(record(f"{COL35}# Downloads: {rng.randrange(1, 300):<4}  Date: 11-30-1993"))
            lines += 1
        if rng.random() < 0.2:
            out.append(record(f"{COL35}Uploaded By: {rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)}"))
            lines += 1
    return b"".join(out), index


def index_file(index):
    """15-byte records, ten to a 150-byte block: the name and its line."""
    return b"".join(cstring(name, 13) + struct.pack("<h", min(line, 32767)) for name, line in index)


def calls(rng, downloads, areas, entries, day):
    """Calls of ten downloads each; about one download in a hundred names a
    file that no area holds."""
    lines = []
    clock = 0  # minutes since midnight
    for call in range(0, downloads, CALL_DOWNLOADS):
        caller = f"{rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)}"
        hour, minute = divmod(clock, 60)
        stamp = f"12-{day:02d}-93 {hour % 24:02d}:{minute:02d}"
        lines.append("*" * 40)
        lines.append(f"{caller} Logged on at {stamp} at 14400 baud ")
        lines.append("     Selected File Menu")
        for _ in range(min(CALL_DOWNLOADS, downloads - call)):
            if rng.random() < 0.01:
                name = f"GONE{rng.randrange(10000):04d}.ZIP"
            else:
                name = file_name(rng.randrange(1, areas + 1), rng.randrange(1, entries + 1))
            lines.append(f"     Downloaded file {name}")
        lines.append(f"     Logged off at 12-{day:02d}-93 {hour % 24:02d}:{(minute + 9) % 60:02d}")
        clock = (clock + 11) % (24 * 60)
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--areas", type=int, default=200)
    parser.add_argument("--entries", type=int, default=2000)
    parser.add_argument("--downloads", type=int, default=100_000)
    parser.add_argument("--nightly", type=int, default=100)
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    bbs = out / "drive-c" / "TRIBBS"
    rng = random.Random(1993)

    write(out / "work" / "KORVEX.CFG",
          b"Benchmark BBS\r\nC:\\TRIBBS\r\n\r\nLASTCALL\r\nTALLY\r\nNEWCALL\r\nTOP15\r\nHOURLY\r\n"
          b"NONE\r\nNONE\r\nNONE\r\n")
    write(out / "work" / "KORVEX.DRV", b"C: ../drive-c\r\n")
    write(bbs / "SYSDAT1.DAT", sysdat1())
    write(bbs / "MWORK" / "FAREA.DAT", farea(args.areas))
    (bbs / "DISPLAY").mkdir(parents=True, exist_ok=True)
    (bbs / "UPLOADS").mkdir(parents=True, exist_ok=True)
    for area in range(1, args.areas + 1):
        content, index = listing(rng, area, args.entries)
        write(bbs / "FILES" / f"{area_base(area)}.LST", content)
        if area % 2 == 0:
            write(bbs / "FILES" / f"{area_base(area)}.IDX", index_file(index))
    write(bbs / "MWORK" / "CALLERS.LOG", calls(rng, args.downloads, args.areas, args.entries, 20))
    write(out / "NIGHTLY.LOG", calls(rng, args.nightly, args.areas, args.entries, 21))


if __name__ == "__main__":
    main()
