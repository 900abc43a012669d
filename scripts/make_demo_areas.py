#!/usr/bin/env python3
"""Writes the file library of the demo BBS under examples/demo-bbs:
SYSDAT1.DAT, MWORK/FAREA.DAT, the area listings and index, the upload
directory with its three uploads, KORVEX.CHK and DISPLAY/README.TXT.

The output is the same on every run (but for the creation time that arj
stores in its archive); run it again after changing the tables
below and commit what it writes.
"""
import os
import pathlib
import shutil
import struct
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent / "examples" / "demo-bbs"
BBS = ROOT / "drive-c" / "TRIBBS"
WORK = ROOT / "work"

SYSOP = "Hank Brovik"
BOARD = "Korvex Demo BBS"
COL35 = " " * 34  # continuation lines carry their text from column 35


def cstring(text, size):
    """A NUL-terminated text in a fixed char array of the given size."""
    data = text.encode("cp437")
    assert len(data) < size, text
    return data + b"\0" * (size - len(data))


def sysdat1():
    record = bytearray(256)
    record[0:41] = cstring(BOARD, 41)
    record[41:82] = cstring(SYSOP, 41)
    record[82:91] = cstring("09-01-93", 9)
    record[91:95] = cstring("ZIP", 4)
    # nodes; calls, messages, uploads, downloads today
    record[95:105] = struct.pack("<5h", 1, 14, 6, 2, 9)
    # time limits, security levels, upload time ratio, keyboard timeout
    record[105:121] = struct.pack("<8h", 60, 90, 10, 100, 255, 10, 1, 5)
    record[121:125] = struct.pack("<l", 4217)  # total calls
    record[125:133] = struct.pack("<4h", 1, 1, 1, 1)  # US phones, scan uploads, auto-ANSI, mail check
    return bytes(record)


AREAS = [
    ("General", "GENERAL", False),
    ("Utils", "UTILS", True),
    ("Games", "GAMES", False),
]


def farea_record(name, base, indexed):
    record = bytearray(1280)
    record[0:41] = cstring(name, 41)
    record[41:122] = cstring("C:\\TRIBBS\\FILES\\" + base + "\\", 81)
    record[128:209] = cstring("C:\\TRIBBS\\UPLOADS", 81)
    record[209:290] = cstring("C:\\TRIBBS\\FILES\\" + base + ".LST", 81)
    record[290:371] = cstring("C:\\TRIBBS\\FILES\\UPLOADS.LST", 81)
    record[371:375] = struct.pack("<2h", 0, 0)  # CD-ROM area, alias area
    if indexed:
        record[375:456] = cstring("C:\\TRIBBS\\FILES\\" + base + ".IDX", 81)
    return bytes(record)


def name_line(name, size, date, text):
    return f"{name:<12}{size:>10}  {date}  {text}"


def counter_line(count, date):
    return f"{COL35}# Downloads: {count:<4}  Date: {date}"


def uploader_line(name):
    return f"{COL35}Uploaded By: {name}"


def listing(lines):
    """78-byte records: each line cut or padded to 76 characters, then CR LF."""
    out = b""
    for line in lines:
        assert len(line) <= 76 and (line.startswith("  ") or len(line) <= 74), line
        out += line.ljust(76).encode("cp437") + b"\r\n"
    return out


GENERAL = [
    name_line("PKZ204G.EXE", 202574, "02-01-93", "PKZIP 2.04g - the standard file"),
    COL35 + "compressor for DOS, self-extracting.",
    counter_line(12, "12-18-1993"),
    uploader_line(SYSOP),
    name_line("TELIX351.ZIP", 345102, "11-15-92", "Telix 3.51 communications program"),
    COL35 + "with SALT scripts and Zmodem.",
    name_line("DOOM19S.ZIP", 2193813, "09-05-93", "DOOM 1.9 shareware from id Software"),
    COL35 + "3-D action game, episode one.",
    counter_line(41, "12-19-1993"),
    name_line("QMODEM45.ZIP", 480221, "06-10-93", "Qmodem 4.5 test drive terminal"),
]

UTILS = [
    name_line("4DOS55.ZIP", 510334, "11-30-93", "4DOS 5.5 - COMMAND.COM replacement"),
    COL35 + "from JP Software.",
    name_line("LIST90.ZIP", 120541, "08-14-93", "LIST 9.0 file viewer by V. Buerg"),
    name_line("ARJ241A.EXE", 232107, "06-01-93", "ARJ 2.41a archiver by Robert Jung"),
    counter_line(3, "12-02-1993"),
    uploader_line("Tom Ashgrove"),
]

GAMES = [
    name_line("WOLF3D.ZIP", 700502, "05-05-92", "Wolfenstein 3-D shareware episode"),
    name_line("JILL1.ZIP", 641178, "01-20-93", "Jill of the Jungle, volume one"),
    COL35 + "Epic MegaGames platform game.",
    counter_line(7, "12-10-1993"),
    name_line("COMMANDR.ZIP", 288317, "03-12-91", "Commander Keen: Marooned on Mars"),
]


def index_file(names):
    """One 15-byte record per file (ten to a 150-byte block): the name in 13
    bytes, NUL-padded, and the number of its name line in the listing."""
    return b"".join(cstring(name, 13) + struct.pack("<h", number) for number, name in names)


README_TXT = (
    "NEWSTUFF.ZIP holds this month's new utilities for the board.\r\n"
    "Unpack it into a folder of its own and read NEWSTUFF.DOC.\r\n"
)

NEWSTUFF_FILES = {
    "NEWSTUFF.DOC": "New utilities, December 1993\r\n\r\nCLOCKFIX - keeps the BIOS clock honest.\r\n",
    "FILE_ID.DIZ": "New utilities for December 1993\r\nfrom the Korvex Demo BBS.\r\n",
}


def newstuff_zip():
    """A real zip archive, made with zip from files of a fixed date."""
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        stamp = 755_827_200  # 12-14-1993 00:00 UTC
        for name, text in NEWSTUFF_FILES.items():
            (folder / name).write_bytes(text.encode("cp437"))
            os.utime(folder / name, (stamp, stamp))
        environment = dict(os.environ, TZ="UTC")
        subprocess.run(["zip", "-q", "-X", "-D", "NEWSTUFF.ZIP", *NEWSTUFF_FILES], cwd=folder, check=True,
                       env=environment)
        return (folder / "NEWSTUFF.ZIP").read_bytes()


COOLGAME_FILES = {
    "COOLGAME.DOC": "Cool Game 1.0 - shareware. Register for $5.\r\n",
    "COOLGAME.BAT": "@ECHO OFF\r\nECHO Thanks for playing Cool Game!\r\n",
}


def coolgame_arj():
    """A real ARJ archive, made with arj from files of a fixed date."""
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        for name, text in COOLGAME_FILES.items():
            (folder / name).write_bytes(text.encode("cp437"))
            os.utime(folder / name, (755_827_200, 755_827_200))
        subprocess.run(["arj", "a", "-y", "COOLGAME.ARJ", *COOLGAME_FILES], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
        return (folder / "COOLGAME.ARJ").read_bytes()


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def main():
    if (BBS / "UPLOADS").exists():
        shutil.rmtree(BBS / "UPLOADS")
    write(BBS / "SYSDAT1.DAT", sysdat1())
    write(BBS / "MWORK" / "FAREA.DAT", b"".join(farea_record(*area) for area in AREAS))
    write(BBS / "FILES" / "GENERAL.LST", listing(GENERAL))
    write(BBS / "FILES" / "UTILS.LST", listing(UTILS))
    write(BBS / "FILES" / "UTILS.IDX", index_file([(1, "4DOS55.ZIP"), (3, "LIST90.ZIP"), (4, "ARJ241A.EXE")]))
    write(BBS / "FILES" / "GAMES.LST", listing(GAMES))

    uploads = {
        "NEWSTUFF.ZIP": newstuff_zip(),
        "README.TXT": README_TXT.encode("cp437"),
        "COOLGAME.ARJ": coolgame_arj(),
    }
    for name, data in uploads.items():
        write(BBS / "UPLOADS" / name, data)
    write(BBS / "FILES" / "UPLOADS.LST", listing([
        name_line("NEWSTUFF.ZIP", len(uploads["NEWSTUFF.ZIP"]), "12-20-93", "New utilities for December"),
        COL35 + "CLOCKFIX and friends.",
        name_line("README.TXT", len(uploads["README.TXT"]), "12-20-93", "Read this before NEWSTUFF.ZIP"),
        name_line("COOLGAME.ARJ", len(uploads["COOLGAME.ARJ"]), "12-20-93", "A cool new shareware game"),
        COL35 + "with sound card support.",
    ]))

    write(WORK / "KORVEX.CHK", b"DOOM\r\n")
    write(BBS / "DISPLAY" / "README.TXT",
          b"Bulletins are written here: korvex puts each bulletin into this\r\n"
          b"folder twice, as an .ANS file and as a .BBS file.\r\n")


if __name__ == "__main__":
    main()
