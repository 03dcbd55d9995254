#!/usr/bin/python3
"""Checks that the source folders form layers.

Usage: layers.py SOURCE_DIR

Every folder with sources is a layer: an #include "X.h" of a header that
lives in another folder is an edge from the including folder to that one.
No folder may reach itself again along those edges, and no file in a
Qt-free folder includes Qt, directly or through the headers it includes.
A header name found in two folders fails too: the edges would be guesses.
"""

import os
import re
import sys

QT_FREE = ["engine/common", "engine", "vars/table", "app/launcher", "wlclip"]
SOURCE_SUFFIXES = (".cpp", ".h")
SKIPPED = {".git", "docs"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folders(root):
    found = {}
    for path, dirs, files in os.walk(root):
        rel = os.path.relpath(path, root)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED and not (rel == "." and d.startswith("build")))
        sources = sorted(f for f in files if f.endswith(SOURCE_SUFFIXES))
        if sources:
            found["." if rel == "." else rel.replace(os.sep, "/")] = sources
    return found


def main():
    root = sys.argv[1]
    units = folders(root)
    failures = []

    owner = {}
    for folder, files in units.items():
        for name in files:
            if name.endswith(".h"):
                if name in owner:
                    failures.append(f"{name} is in both {owner[name]}/ and {folder}/")
                owner[name] = folder

    edges = {folder: {} for folder in units}   # folder -> {folder: first include}
    qt = {}        # file -> its first Qt include
    includes = {}  # file -> [(where, the project's header it includes)]
    for folder, files in units.items():
        for name in files:
            file = f"{folder}/{name}"
            includes[file] = []
            with open(os.path.join(root, folder, name), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, header = match.groups()
                    where = f"{file}:{number}"
                    if kind == "<" and re.match(r"Q[A-Za-z]*($|/)", header):
                        qt.setdefault(file, f"{where} <{header}>")
                    target = owner.get(os.path.basename(header)) if kind == '"' else None
                    if target:
                        includes[file].append((where, f"{target}/{os.path.basename(header)}"))
                        if target != folder:
                            edges[folder].setdefault(target, f'{where} "{header}"')

    # A cycle shows as an edge back to a folder still on the depth-first path.
    state = {}
    path = []

    def visit(folder):
        state[folder] = "open"
        path.append(folder)
        for target in sorted(edges[folder]):
            if state.get(target) == "open":
                cycle = path[path.index(target):] + [target]
                steps = [edges[a][b] for a, b in zip(cycle, cycle[1:])]
                failures.append("folder cycle " + " -> ".join(f"{f}/" for f in cycle)
                                + "".join(f"\n    {step}" for step in steps))
            elif target not in state:
                visit(target)
        path.pop()
        state[folder] = "done"

    for folder in sorted(units):
        if folder not in state:
            visit(folder)

    # The way from a file to a Qt include, or None.
    ways = {}

    def way_to_qt(file):
        if file not in ways:
            ways[file] = None   # a header cycle ends here; #pragma once would too
            if file in qt:
                ways[file] = [qt[file]]
            else:
                for where, header in includes[file]:
                    rest = way_to_qt(header)
                    if rest:
                        ways[file] = [where] + rest
                        break
        return ways[file]

    for folder in QT_FREE:
        if folder not in units:
            failures.append(f"{folder}/ is listed as Qt-free but holds no sources")
            continue
        for name in units[folder]:
            way = way_to_qt(f"{folder}/{name}")
            if way:
                failures.append(f"{folder}/ is Qt-free but includes Qt:" + "".join(f"\n    {w}" for w in way))

    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"{len(units)} folders, {sum(len(e) for e in edges.values())} edges between them, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
