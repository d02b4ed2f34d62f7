"""Checks every size that the documents write for a file the build makes
against that file:

  doc_sizes.py TREE

TREE is a source tree whose build/ holds the release (build/release) and
the build trees that made it. Its README.md and docs/*.md are read for
  - a table row whose first cell names a file in backquotes, under a column
    whose heading says "bytes" and names no other file: the cell's first number;
  - a file in backquotes followed, within the sentence, by a number of bytes
    ("`build/windows/randexit.exe` (x64): 10,240 bytes");
  - `make bench`'s lines "randexit.exe (TREE) size: N bytes" (build/TREE's
    exe) and "size of the tool at most ...: N bytes" (build/native's tool).
A name with a slash is a path under TREE; a bare one, a file of the release.
A size whose file is not there fails too: a figure nothing can check is not
written.
"""

import glob
import os
import re
import sys

NUMBER = r"(\d{1,3}(?:,\d{3})+|\d+)"
BACKQUOTED_SIZE = re.compile(r"`([\w./-]+\.(?:exe|zip|deb|tar\.gz|json)|build/[\w./-]+)`[^`\n.;]{0,40}?\b" + NUMBER + r" bytes\b")
BENCH_EXE = re.compile(r"^randexit\.exe \(([\w-]+)\) size: " + NUMBER + r" bytes$", re.MULTILINE)
BENCH_TOOL = re.compile(r"size of the tool at most [^:]*: " + NUMBER + r" bytes$", re.MULTILINE)
FIRST_CELL_FILE = re.compile(r"^`([^`]+)`")


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def written_sizes(text):
    """(file as written, size written) for every size the text gives a file."""
    found = []
    lines = text.splitlines()
    for index, line in enumerate(lines):
        # A table: a heading row, then |---|, then rows.
        if index + 1 < len(lines) and re.fullmatch(r"\s*\|?(\s*:?-+:?\s*\|)+\s*:?-*:?\s*\|?\s*", lines[index + 1]) \
                and line.lstrip().startswith("|"):
            # A column of the first cell's file's bytes, not of another file's.
            columns = [i for i, heading in enumerate(cells(line)) if "bytes" in heading.lower() and "`" not in heading]
            for row in lines[index + 2:]:
                if not row.lstrip().startswith("|"):
                    break
                values = cells(row)
                named = FIRST_CELL_FILE.match(values[0]) if values else None
                for column in columns:
                    number = re.match(NUMBER, values[column]) if named and column < len(values) else None
                    if number:
                        found.append((named.group(1), number.group(1)))
    for name, number in BACKQUOTED_SIZE.findall(text):
        found.append((name, number))
    for tree, number in BENCH_EXE.findall(text):
        found.append((f"build/{tree}/randexit.exe", number))
    for number in BENCH_TOOL.findall(text):
        found.append(("build/native/randexit", number))
    return found


def main(tree):
    problems, checked = [], 0
    documents = [os.path.join(tree, "README.md")] + sorted(glob.glob(os.path.join(tree, "docs", "*.md")))
    for document in documents:
        with open(document, encoding="utf-8") as handle:
            text = handle.read()
        for name, number in written_sizes(text):
            path = os.path.join(tree, name) if "/" in name else os.path.join(tree, "build", "release", name)
            where = f"{os.path.relpath(document, tree)}: {name} written as {number} bytes"
            if not os.path.isfile(path):
                problems.append(f"{where}, but there is no {os.path.relpath(path, tree)} to measure")
                continue
            size = os.path.getsize(path)
            if int(number.replace(",", "")) != size:
                problems.append(f"{where}, but it is {size}")
            checked += 1
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    print(f"{checked} sizes in the documents checked against their files")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: doc_sizes.py TREE")
    sys.exit(main(sys.argv[1]))
