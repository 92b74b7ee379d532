#!/usr/bin/python3
"""check-includes.py ARCHITECTURE SOURCES [LIBRARY=FILE ...] [qt:MODULE=FOLDER ...]
No product source includes a header of a layer above its own. The layers are
the table of docs/architecture.md whose columns are Library, Folder and May
include: a library may include its own headers, those of the libraries it
names and, through them, of the libraries those name; a path names one
header (`module/CZelvano.h`). SOURCES lists each product target with its
sources, as CMake knows them (one line a target: name, tab, its sources
separated by semicolons, relative to the source tree). Every #include of
every source, in quotes or in brackets, counts when it names a product file;
a library the table leaves out, and a source in a folder of the table that
no library lists, are refused too. Each LIBRARY=FILE adds a file
to a library's sources, as the check's own fixture plants one. Each
qt:MODULE=FOLDER names a Qt module that only the libraries whose rows name it
(`Qt Charts`) may include, and the folder of its headers: an include of one
of them (<QChartView>, <QtCharts/QChartView>) by any other library is
refused."""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
NAME = re.compile(r'`([^`]+)`')


def layer_table(architecture):
    """{library: (folder, [what it may include])} from the doc's table."""
    table, inside = {}, False
    for line in open(architecture, encoding="utf-8"):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.startswith("|") and cells[:3] == ["Library", "Folder", "May include"]:
            inside = True
            continue
        if not inside:
            continue
        if not line.startswith("|"):
            break
        if set(cells[0]) <= set("-: "):
            continue
        uses = NAME.findall(cells[2]) if len(cells) > 2 else []
        for library in NAME.findall(cells[0]):
            table[library] = (NAME.findall(cells[1])[0].rstrip("/"), uses)
    if not table:
        sys.exit(f"{architecture}: no table of Library, Folder and May include")
    return table


def allowed(table, library, seen=None):
    """The libraries and single headers a library may include."""
    seen = set() if seen is None else seen
    if library in seen:
        return seen
    seen.add(library)
    for use in table[library][1]:
        if use in table:
            allowed(table, use, seen)
        else:
            seen.add(use)
    return seen


def main():
    architecture, listing = sys.argv[1], sys.argv[2]
    planted = [a for a in sys.argv[3:] if not a.startswith("qt:")]
    qt_headers = {}   # header name: the Qt module it belongs to
    for item in sys.argv[3:]:
        if item.startswith("qt:"):
            module, _, folder = item[3:].partition("=")
            for name in os.listdir(folder):
                qt_headers[name] = module
                qt_headers[f"{os.path.basename(folder)}/{name}"] = module
    root = os.path.dirname(os.path.dirname(os.path.abspath(architecture)))
    table = layer_table(architecture)
    sources = defaultdict(list)   # library: [path relative to the root, or absolute]
    for line in open(listing, encoding="utf-8"):
        target, _, files = line.rstrip("\n").partition("\t")
        sources[target] += [f for f in files.split(";") if f]
    for item in planted:
        library, _, path = item.partition("=")
        sources[library].append(os.path.abspath(path))

    faults = [f"{library}: a product library that the layers of {os.path.basename(architecture)} do not place"
              for library in sorted(sources) if library not in table]
    faults += [f"{library}: in the layers, but no product library" for library in sorted(table)
               if library not in sources]
    owner = {}   # product file relative to the root: its library
    for library, files in sources.items():
        for path in files:
            if not os.path.isabs(path):
                owner[path] = library

    def resolve(name, includer):
        """The product file an include names, or None (Qt, the system)."""
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
        if beside in owner:
            return beside
        parts = [p for p in os.path.normpath(name).split(os.sep) if p not in ("..", ".")]
        suffix = os.sep + os.path.join(*parts)
        found = [path for path in owner if (os.sep + path).endswith(suffix)]
        return found[0] if len(found) == 1 else None

    # A source that no library lists would go unchecked.
    for folder in sorted({folder for folder, _ in table.values()}):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            path = os.path.join(folder, name)
            if name.endswith((".h", ".cpp")) and path not in owner:
                faults.append(f"{path}: a source that no product library lists")

    upward = 0
    qt_faults = 0
    for library, files in sorted(sources.items()):
        if library not in table:
            continue
        may = allowed(table, library)
        for path in files:
            full = path if os.path.isabs(path) else os.path.join(root, path)
            shown = os.path.relpath(full, root)
            if not os.path.exists(full) or not full.startswith(root + os.sep):
                continue
            for number, line in enumerate(open(full, encoding="utf-8", errors="replace"), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                module = qt_headers.get(match.group(1))
                if module is not None and module not in may:
                    qt_faults += 1
                    faults.append(f"{shown}:{number}: {library} includes {match.group(1)} of {module}")
                    continue
                header = resolve(match.group(1), shown)
                if header is None or owner[header] in may or header in may:
                    continue
                upward += 1
                faults.append(f"{shown}:{number}: {library} includes {header} of {owner[header]}")
    if faults:
        print("\n".join(faults))
        print(f"{upward} upward includes")
        if qt_faults:
            print(f"{qt_faults} includes of a Qt module that the layer does not name")
        sys.exit(1)
    print(f"no upward include in {sum(len(f) for f in sources.values())} sources of {len(sources)} libraries")


main()
