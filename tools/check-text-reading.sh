#!/usr/bin/env bash
# A person's file is read through the checked reader (readDataLines,
# readDataText, TextReader::checked), which keeps the reading rule. What
# skips it is named so: the readers whose names end in "Unchecked", and a
# file opened for reading by hand (openRegularFile, QIODevice ReadOnly or
# ReadWrite, O_RDONLY, ifstream, fstream, fopen, QTextStream). Each such use
# carries its reason beside it, a comment on its line or on the line above;
# this fails on one without. Only the reader itself (platform/text_file.*)
# and the opener it stands on (platform/regular_file.*) are let through.
set -euo pipefail
cd "$(dirname "$0")/../src"
python3 - <<'PY'
import os, re, sys
own = {'platform/text_file.h', 'platform/text_file.cpp', 'platform/regular_file.h', 'platform/regular_file.cpp'}
ways = re.compile(r'\b\w*[uU]nchecked\s*\(|\bopenRegularFile\s*\(|::\s*(?:ReadOnly|ReadWrite)\b|\bO_RDONLY\b|\bi?fstream\b|\bfopen\s*\(|\bQTextStream\b')
# Comments and literals blanked, line breaks kept, so a call split over
# lines or a line after a comment is judged by its code.
token = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
def blank(m):
    return re.sub(r'[^\n]', ' ', m.group(0))
bad = []
for dp, _, fs in os.walk('.'):
    for f in fs:
        if not f.endswith(('.h', '.cpp')):
            continue
        p = os.path.relpath(os.path.join(dp, f), '.')
        if p in own:
            continue
        text = open(p, encoding='utf-8').read()
        code = token.sub(blank, text)
        said = {text.count('\n', 0, c.start()) for c in token.finditer(text) if c.group(0).startswith('//')}
        lines = code.split('\n')
        for m in ways.finditer(code):
            n = code.count('\n', 0, m.start())
            reason = n in said or (n - 1 in said and not lines[n - 1].strip())
            if not reason:
                bad.append(f'{p}:{n + 1}: {m.group(0).strip()} skips the reading rule: '
                           'readDataLines or TextReader::checked, or the reason beside it')
for b in bad:
    print(b)
sys.exit(1 if bad else 0)
PY
