#!/usr/bin/env python3
"""Peak resident memory of korvex runs over adversarial files.

    bench/bad_input_rss.py [build-dir] [megabytes]

Each case is a copy of the demo board with one file replaced by a large
hostile one (default 100 MB where the case is "one huge line"); the run is
timed with /usr/bin/time -v and its "Maximum resident set size" printed,
next to that of `wc -l` over the same file (the cost of only reading it)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
MEGABYTES = int(sys.argv[2]) if len(sys.argv) > 2 else 100
KORVEX = os.path.join(BUILD, "korvex")
LIMIT = 65536
SEEN_WRK = b" 3000 \r\n"


def huge_line(fill=b"x"):
    return fill * (MEGABYTES << 20)


def long_lines(count, text):
    return b"".join(text(k) + b"\r\n" for k in range(count))


def lf_log():
    with open(os.path.join(SOURCE, "examples/demo-bbs/drive-c/TRIBBS/MWORK/CALLERS.LOG"), "rb") as f:
        calls = f.read().replace(b"\r\n", b"\n")
    return calls * ((MEGABYTES << 19) // len(calls))


def demo_cfg():
    with open(os.path.join(SOURCE, "examples/demo-bbs/work/KORVEX.CFG"), "rb") as f:
        return f.read()


# (name, file under the board, content maker, switches)
CASES = [
    ("KORVEX.CFG of one huge line", "work/KORVEX.CFG", lambda: huge_line(), []),
    ("KORVEX.CFG with 150 tally items of 64 KiB", "work/KORVEX.CFG",
     lambda: b"\r\n".join(demo_cfg().split(b"\r\n")[:11]) + b"\r\n" +
     long_lines(150, lambda k: b"%03d" % k + b"t" * (LIMIT - 3)), []),
    ("KORVEX.TTX of one huge line", "work/KORVEX.TTX", lambda: huge_line(), []),
    ("KORVEX.XCL of one huge line", "work/KORVEX.XCL", lambda: huge_line(), []),
    ("KORVEX.CLR of one huge item", "work/KORVEX.CLR", lambda: huge_line(), []),
    ("KORVEX.AFX of one huge number", "work/KORVEX.AFX", lambda: huge_line(b"7"), []),
    ("KORVEX.CHK of one huge line", "work/KORVEX.CHK", lambda: huge_line(), ["/D"]),
    ("KORVEX.WRK of one huge line", "work/KORVEX.WRK", lambda: huge_line(b"1"), []),
    ("KORVEX.WRK with 40 records of 64 KiB fields", "work/KORVEX.WRK",
     lambda: SEEN_WRK + long_lines(440, lambda k: b"%03d" % k + b"w" * (LIMIT - 3)), []),
    ("KORVEX.TIM of one huge line", "work/KORVEX.TIM", lambda: huge_line(b"1"), []),
    ("KORVEX.DOR of one huge line", "work/KORVEX.DOR", lambda: huge_line(), []),
    ("KORVEX.DLD of one huge line", "work/KORVEX.DLD", lambda: huge_line(), []),
    ("KORVEX.FIL with 200 names of 64 KiB", "work/KORVEX.FIL",
     lambda: long_lines(200, lambda k: b"%03d" % k + b"f" * (LIMIT - 10) + b", 50 "), []),
    ("KORVEX.GUY of one huge line", "work/KORVEX.GUY", lambda: huge_line(), []),
    ("DOORS.MNU of one huge line", "drive-c/TRIBBS/NWORK/DOORS.MNU", lambda: huge_line(), []),
    ("DOORS.MNU of one huge item", "drive-c/TRIBBS/NWORK/DOORS.MNU", lambda: b"header\r\n" + huge_line(), []),
    ("SYSDAT1.DAT of huge size", "drive-c/TRIBBS/SYSDAT1.DAT", lambda: huge_line(), []),
    ("FAREA.DAT without NUL bytes", "drive-c/TRIBBS/MWORK/FAREA.DAT", lambda: huge_line(), ["/D"]),
    ("USERS.DAT without NUL bytes, /R", "drive-c/TRIBBS/MWORK/USERS.DAT",
     lambda: (b"Joe Bloggs" + b"j" * 246) * ((MEGABYTES << 20) // 256), ["/R"]),
    ("CALLERS.LOG of one huge line", "drive-c/TRIBBS/MWORK/CALLERS.LOG", lambda: huge_line(), ["/F"]),
    ("CALLERS.LOG with LF line ends (half the size)", "drive-c/TRIBBS/MWORK/CALLERS.LOG", lambda: lf_log(), ["/F"]),
]


def peak_kb(command, cwd):
    result = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    match = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    return int(match.group(1))


def main():
    if not os.access(KORVEX, os.X_OK):
        sys.exit("no %s: build first" % KORVEX)
    print("%-46s %12s %12s" % ("case", "korvex MB", "wc -l MB"))
    for name, relative, make, switches in CASES:
        with tempfile.TemporaryDirectory() as board:
            shutil.copytree(os.path.join(SOURCE, "examples/demo-bbs"), board, dirs_exist_ok=True)
            if not relative.endswith("KORVEX.WRK"):
                with open(os.path.join(board, "work/KORVEX.WRK"), "wb") as f:
                    f.write(SEEN_WRK)
            path = os.path.join(board, relative)
            with open(path, "wb") as f:
                f.write(make())
            run = peak_kb([KORVEX] + switches, os.path.join(board, "work"))
            wc = peak_kb(["wc", "-l", path], board)
            print("%-46s %12.1f %12.1f" % (name, run / 1024, wc / 1024))


main()
