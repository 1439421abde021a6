#!/usr/bin/env python3
"""Counts the units under src/ that lie in an include cycle.

A unit is a header with its source (a.h and a.cpp of one folder); a cycle
is a strongly connected component of two or more units of the graph of
their includes. Prints each cycle, then the count; fails when there is any.
`--list` prints the cycles only, without failing.
"""
import os
import re
import sys

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def graph():
    edges = {}
    for folder, _, files in os.walk(SRC):
        for f in files:
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, f)
            unit = os.path.splitext(os.path.relpath(path, SRC))[0]
            out = edges.setdefault(unit, set())
            with open(path, encoding='utf-8', errors='replace') as text:
                for line in text:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    # beside the file first, as the compiler looks, then from src/
                    for base in (folder, SRC):
                        target = os.path.join(base, m.group(1))
                        if os.path.exists(target):
                            other = os.path.splitext(os.path.relpath(target, SRC))[0]
                            if other != unit:
                                out.add(other)
                            break
    return edges


def components(edges):
    # Tarjan's algorithm, without recursion: a long chain of includes
    # would pass Python's recursion limit.
    index, low, on, stack, found, n = {}, {}, set(), [], [], 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = n
        n += 1
        stack.append(root)
        on.add(root)
        while work:
            v, it = work[-1]
            w = next(it, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = n
                    n += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(edges.get(w, ())))))
                elif w in on:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                c = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    c.append(w)
                    if w == v:
                        break
                if len(c) > 1:
                    found.append(sorted(c))
    return found


def main():
    cycles = components(graph())
    for c in sorted(cycles, key=lambda c: (-len(c), c)):
        print(f'{len(c)} units: ' + ' '.join(c))
    total = sum(len(c) for c in cycles)
    print(f'cycles: {len(cycles)}, units in cycles: {total}')
    return 1 if total and '--list' not in sys.argv[1:] else 0


if __name__ == '__main__':
    sys.exit(main())
