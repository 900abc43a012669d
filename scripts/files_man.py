#!/usr/bin/env python3
"""Writes the korvex.5 manual page from docs/files.md, so that both hold the
same text:  python3 scripts/files_man.py docs/files.md > docs/man/korvex.5"""
import re
import sys


def roff_text(text):
    text = text.replace("\\", "\\e")
    text = re.sub(r"\[([^\]]+)\]\(#[^)]*\)", r"\1", text)  # in-page links: their words
    text = re.sub(r"`([^`]+)`", r"\\fB\1\\fR", text)
    text = re.sub(r"\*([A-Za-z][^*]*[A-Za-z])\*", r"\\fI\1\\fR", text)
    text = text.replace("-", "\\-")
    return text


def line_start(text):
    # A line that begins with "." or "'" would be a request.
    return "\\&" + text if text[:1] in (".", "'") else text


def table(rows):
    cells = [[c.strip() for c in row.strip().strip("|").split("|")] for row in rows]
    header, body = cells[0], cells[2:]
    # Headings in bold; the last column takes the width that is left.
    heading = " ".join(["lb"] * len(header))
    body_format = " ".join(["l"] * (len(header) - 1) + ["lx"])
    out = [".TS", "allbox tab(\t);", heading, body_format + "."]
    out.append("\t".join(roff_text(c) for c in header))
    for row in body:
        out.append("\t".join("T{\n" + line_start(roff_text(c)) + "\nT}" for c in row))
    out.append(".TE")
    return out


def convert(markdown):
    out = ['.TH KORVEX 5 "" "korvex" "File Formats"', ".nh", ".ad l"]
    lines = markdown.split("\n")
    i = 0
    paragraph = []

    def flush():
        # The list of links at the top has no use in a manual page.
        if paragraph and paragraph[0].startswith("Contents:"):
            paragraph.clear()
        if paragraph:
            out.extend([".PP", line_start(roff_text(" ".join(paragraph)))])
            paragraph.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("# "):
            flush()
            out += [".SH NAME", "korvex \\- the files korvex reads and writes, and the situation numbers of KORVEX.LOG",
                    ".SH DESCRIPTION"]
        elif line.startswith("## "):
            flush()
            out.append(".SH " + roff_text(line[3:]).upper())
        elif line.startswith("### "):
            flush()
            out.append(".SS " + roff_text(line[4:]))
        elif line.startswith("    "):
            flush()
            out += [".PP", ".nf", ".ft CR"]
            while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
                if lines[i] == "" and not (i + 1 < len(lines) and lines[i + 1].startswith("    ")):
                    break
                out.append(line_start(lines[i][4:].replace("\\", "\\e").replace("-", "\\-")))
                i += 1
            out += [".ft R", ".fi"]
            continue
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out += table(rows)
            continue
        elif line.startswith("- "):
            flush()
            item = [line[2:]]
            i += 1
            while i < len(lines) and lines[i].startswith("  ") and not lines[i].startswith("    "):
                item.append(lines[i].strip())
                i += 1
            out += [".IP \\(bu 2"] + [line_start(roff_text(t)) for t in item]
            continue
        elif line.strip() == "":
            flush()
        else:
            paragraph.append(line)
        i += 1
    flush()
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.stdout.write(convert(open(sys.argv[1], encoding="utf-8").read()))
