#!/usr/bin/env bash
# Fails when code outside src/platform/ opens a file a person gives by a way
# that skips the reading rule (encoding, junk refused): readDataLines,
# readDataText and TextReader::checked are the ways in. Flagged: the
# unchecked readTextLines / readTextFile, a TextReader built on a path,
# QFile, QTextStream, ifstream or fopen opened for reading. A file that is
# not a person's text (a drawing, a scenario, bytes copied whole) is let
# through by the list below, one line each with its reason.
set -euo pipefail
cd "$(dirname "$0")/../src"
python3 - <<'PY'
import os, re, sys
allowed = {
    'app/scenario.cpp': 'the runner reports the files a run left, junk included',
    'app/startup.cpp': 'the hand-over file of a second start, written by the program itself',
    'main/run.cpp': 'a scenario is JSON, not a text file of the crew',
    'cad/dxf/dxf_reader.cpp': 'drawings are read by the DXF reader and its own checks',
    'coords/cass_plot.cpp': 'the one-key data file is copied byte for byte, not read as text',
    'coords/line_stream.cpp': 'the zone change streams files of any size and keeps the rule itself',
    'quelt/export.cpp': 'reads back the scratch list of cells it wrote a moment before',
    'sheets/folder_batch.cpp': 'reads back the file list it wrote a moment before',
    'relief/point_checks.cpp': 'reads the vertex dump the check wrote itself',
}
ways = [
    (re.compile(r'\breadTextLines\s*\('), 'readTextLines skips the junk check: readDataLines'),
    (re.compile(r'\breadTextFile\s*\('), 'readTextFile skips the junk check: readDataText'),
    # a variable built on a path, not a function declared to give one
    (re.compile(r'(?<!::)\bTextReader\s*\(|\bTextReader\s+\w+\s*\((?![^)]*(\bconst\b|&))[^)]+\)'),
     'a TextReader built on a path skips the junk check: TextReader::checked'),
    (re.compile(r'\bopen\s*\(\s*(QIODevice|QFile)::ReadOnly|\bQTextStream\b|\bifstream\b|\bfopen\s*\('),
     'a file opened for reading by hand: readDataLines or TextReader::checked'),
]
bad = []
needed = set()
for dp, _, fs in os.walk('.'):
    for f in fs:
        if not f.endswith(('.h', '.cpp')):
            continue
        p = os.path.relpath(os.path.join(dp, f), '.')
        if p.startswith('platform/'):
            continue
        for n, line in enumerate(open(p, encoding='utf-8'), 1):
            code = line.split('//')[0]
            for pattern, why in ways:
                if pattern.search(code):
                    if p in allowed:
                        needed.add(p)
                    else:
                        bad.append(f'{p}:{n}: {why}')
for p in sorted(set(allowed) - needed):
    print(f'note: {p} is let through but reads nothing by hand any more: drop its line')
for b in bad:
    print(b)
sys.exit(1 if bad else 0)
PY
