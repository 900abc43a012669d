#!/usr/bin/env python3
"""Builds a synthetic TriBBS tree for benchmarks: a caller log of a chosen
size, 143 tally items (configuration lines and 30 doors; --tally-items
changes the number, at most 150), a user file and a small file-area set.
The same arguments always give the same bytes.

  gen_tree.py TREE --megabytes 1000        new tree with a log of about 1000 MB
  gen_tree.py TREE --calls 5000            new tree with a log of 5000 calls
  gen_tree.py TREE --append 100            append 100 more calls to the log

Layout: TREE/work (KORVEX.CFG, KORVEX.DRV), TREE/drive-c/BBS (MWORK, NWORK,
FILES, DISPLAY), and TREE/patterns.txt: the event texts and the tally
items, one per line, for grep.
"""
import argparse
import os
import random
import struct

SEPARATOR = "*" * 60
CONFIG_TALLY = 120
DOORS = 30
USERS = 500
CALLS_PER_DAY = 90
CUSTOM_EVENTS = [("Cht", "Paged SysOp"), ("Qwk", "QWK packet"), ("Blt", "Read bulletin")]
FIXED_EVENTS = ["Logged on at", "Downloaded file", "Selected File Menu", "Uploaded file", "Entered message",
                "Selected Message Menu", "Logged off at", "NEW USER Added", "Carrier Detected!"]
AREAS = 5
FILES_PER_AREA = 40
SPEEDS = ["0", "2400", "9600", "14400", "16800", "28800"]
NEW_USER_SHARE = 0.003  # about one call in 300 is a first call
CARRIER_SHARE = 0.02

FIRST = ["Mary", "Tom", "Lena", "Ray", "Dale", "Sue", "Victor", "Gus", "Nora", "Hank", "Ann", "Bo", "Cy", "Della",
         "Earl", "Fay", "Glen", "Hope", "Ivan", "June", "Kurt", "Lola", "Milo", "Nell", "Otis", "Pam", "Quinn"]
LAST = ["Quill", "Ashgrove", "Voss", "Dunmore", "Perkins", "Marsh", "Kane", "Whitfield", "Blake", "Brovik", "Lee",
        "Ek", "Ro", "Hart", "Stone", "Moss", "Reed", "Lamb", "Fox", "Wolfe", "Crane", "Sharp", "Pike", "Dale"]


def all_tally_items():
    items = [f"Read bulletin {k}" for k in range(1, 21)]
    items += [f"Joined conference {k}" for k in range(1, 41)]
    items += [f"Searched files for {w}" for w in ("GAME", "UTIL", "GIF", "MOD", "ANSI", "EDIT", "TERM", "BBS",
                                                   "DOOR", "FONT", "ZIP", "ARJ", "WORD", "CALC", "BASE", "MAIL",
                                                   "FAX", "VIRUS", "DISK", "SOUND")]
    items += [f"Played {g}" for g in ("Chess", "Checkers", "Hangman", "Trivia", "Poker", "Blackjack", "Slots",
                                       "Keno", "Bingo", "Yahtzee")]
    items += [f"Viewed {t}" for t in ("Who's Online", "Last Callers", "User List", "System Stats", "Top Uploaders",
                                       "Top Downloaders", "Newsletter", "Rules", "Door List", "File Stats",
                                       "Msg Stats", "Calendar", "Weather", "Sports", "Horoscope", "Birthdays",
                                       "Voting Booth", "Graffiti Wall", "Oneliners", "Time Bank", "Trivia Scores",
                                       "Door Scores", "BBS List", "Net News", "Help", "Menus", "Mail Index",
                                       "Tag List", "Quote", "Art Gallery")]
    assert len(items) == CONFIG_TALLY
    return items


def tally_items(count):
    return all_tally_items()[:count - DOORS]


def door_names():
    return [f"Adventure Door {k:02d}" for k in range(1, DOORS + 1)]


def file_names():
    return [[f"A{a}F{f:03d}.ZIP" for f in range(FILES_PER_AREA)] for a in range(1, AREAS + 1)]


def user_names():
    rng = random.Random(7)
    names = [f"{first} {last}" for first in FIRST for last in LAST]
    rng.shuffle(names)
    return names[:USERS]


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def crlf(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def text_field(value, size):
    data = value.encode("cp437")
    return data + b"\0" * (size - len(data))


def make_static_files(tree, tally_count):
    work = os.path.join(tree, "work")
    bbs = os.path.join(tree, "drive-c", "BBS")
    config = ["Benchmark BBS", "C:\\BBS", "OK", "LASTCALL", "TALLY", "NEWCALL", "TOP15", "HOURLY"]
    config += [f"{label} = {text}" for label, text in CUSTOM_EVENTS]
    config += tally_items(tally_count)
    write_bytes(os.path.join(work, "KORVEX.CFG"), crlf(config))
    write_bytes(os.path.join(work, "KORVEX.DRV"), crlf(["C: ../drive-c"]))
    doors = ["11 14 15 9"] + [f"{chr(65 + k % 26)},{name},C:\\DOORS\\D{k:02d}.BAT,10"
                              for k, name in enumerate(door_names())]
    write_bytes(os.path.join(bbs, "NWORK", "DOORS.MNU"), crlf(doors))
    patterns = FIXED_EVENTS + [text for _, text in CUSTOM_EVENTS] + tally_items(tally_count) + door_names()
    write_bytes(os.path.join(tree, "patterns.txt"), ("\n".join(patterns) + "\n").encode("cp437"))

    users = bytearray()
    for k, name in enumerate(user_names()):
        record = bytearray(256)
        record[0:36] = text_field(name, 36)
        record[47:78] = text_field(f"Town {k % 97}, OR", 31)
        record[165:185] = struct.pack("<5l", k % 13, k % 31, k * 7, k * 11, k % 50)
        users += record
    write_bytes(os.path.join(bbs, "MWORK", "USERS.DAT"), bytes(users))

    areas = bytearray()
    for a, names in enumerate(file_names(), start=1):
        record = bytearray(1280)
        record[0:41] = text_field(f"Area {a}", 41)
        record[128:209] = text_field("C:\\BBS\\UPLOADS", 81)
        record[209:290] = text_field(f"C:\\BBS\\FILES\\AREA{a}.LST", 81)
        record[290:371] = text_field("C:\\BBS\\FILES\\UPLOADS.LST", 81)
        areas += record
        listing = []
        for name in names:
            listing.append(f"{name:<13}  {12345:>7}  12-01-93  A file of area {a}".ljust(76)[:76])
            listing.append("  a second description line".ljust(76))
        write_bytes(os.path.join(bbs, "FILES", f"AREA{a}.LST"), crlf(listing))
    write_bytes(os.path.join(bbs, "MWORK", "FAREA.DAT"), bytes(areas))
    write_bytes(os.path.join(bbs, "FILES", "UPLOADS.LST"), b"")
    os.makedirs(os.path.join(bbs, "UPLOADS"), exist_ok=True)
    os.makedirs(os.path.join(bbs, "DISPLAY"), exist_ok=True)


class CallWriter:
    """Calls of a varied shape; the n-th call is the same whatever was asked for."""

    def __init__(self):
        self.names = user_names()
        self.files = [f for area in file_names() for f in area]
        self.tally = all_tally_items()
        self.doors = door_names()

    def call(self, number):
        rng = random.Random(number)
        day = number // CALLS_PER_DAY
        month, mday, year = 1 + day // 28 % 12, 1 + day % 28, 94 + day // 336 % 6
        date = f"{month:02d}-{mday:02d}-{year:02d}"
        minute = (number % CALLS_PER_DAY) * 16 + rng.randrange(10)
        on = f"{minute // 60:02d}:{minute % 60:02d}"
        name = self.names[rng.randrange(len(self.names))]
        lines = [f"{name} Logged on at {date} {on}, at {rng.choice(SPEEDS)} baud"]
        if rng.random() < NEW_USER_SHARE:
            lines.append("    NEW USER Added")
        for _ in range(rng.randrange(4, 14)):
            kind = rng.random()
            if kind < 0.15:
                lines.append("    Selected File Menu")
            elif kind < 0.30:
                lines.append(f"    Downloaded file: {rng.choice(self.files):<13}(Zmodem)")
            elif kind < 0.33:
                lines.append(f"    Uploaded file: UP{number % 100000:05d}.ZIP")
            elif kind < 0.43:
                lines.append("    Selected Message Menu")
            elif kind < 0.53:
                lines.append(f"    Entered message in General to {rng.choice(self.names)}")
            elif kind < 0.63:
                lines.append(f"    Opened door: {rng.choice(self.doors)}")
                lines.append("    Returned from door")
            elif kind < 0.88:
                lines.append(f"    {rng.choice(self.tally)}")
            elif kind < 0.93:
                lines.append(f"    {rng.choice(CUSTOM_EVENTS)[1]} at {on}")
            else:
                lines.append(f"    Scanned {rng.randrange(10, 500)} new messages")
        if rng.random() < CARRIER_SHARE:
            lines.append("    Loss of Carrier Detected!")
        else:
            off = min(minute + rng.randrange(3, 15), 23 * 60 + 59)
            lines.append(f"{name} Logged off at {date} {off // 60:02d}:{off % 60:02d}")
        lines.append(SEPARATOR)
        return "\r\n".join(lines) + "\r\n"


def write_calls(log_path, first, count=None, megabytes=None, mode="ab"):
    writer = CallWriter()
    limit = None if megabytes is None else int(megabytes * 1_000_000)
    written = 0
    number = first
    chunk = []
    chunk_size = 0
    with open(log_path, mode) as out:
        while (count is None or number < first + count) and (limit is None or written < limit):
            text = writer.call(number).encode("cp437")
            chunk.append(text)
            chunk_size += len(text)
            written += len(text)
            number += 1
            if chunk_size > 1 << 22:
                out.write(b"".join(chunk))
                chunk, chunk_size = [], 0
        out.write(b"".join(chunk))
    return number


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tree")
    size = parser.add_mutually_exclusive_group(required=True)
    size.add_argument("--megabytes", type=float)
    size.add_argument("--calls", type=int)
    size.add_argument("--append", type=int, metavar="CALLS")
    parser.add_argument("--tally-items", type=int, default=143, choices=range(DOORS, DOORS + CONFIG_TALLY + 1),
                        metavar="N")
    options = parser.parse_args()
    log_path = os.path.join(options.tree, "drive-c", "BBS", "MWORK", "CALLERS.LOG")
    next_path = os.path.join(options.tree, "next-call")
    if options.append is not None:
        with open(next_path) as f:
            first = int(f.read())
        last = write_calls(log_path, first, count=options.append)
    else:
        make_static_files(options.tree, options.tally_items)
        write_bytes(log_path, (SEPARATOR + "\r\n").encode())
        last = write_calls(log_path, 0, count=options.calls, megabytes=options.megabytes)
    with open(next_path, "w") as f:
        f.write(str(last))


if __name__ == "__main__":
    main()
