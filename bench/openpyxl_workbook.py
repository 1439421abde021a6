#!/usr/bin/env python3
"""openpyxl doing what the workbook benchmark's host does: load the workbook,
write one cell, save it under a new name. Prints the seconds it took.
Usage: openpyxl_workbook.py <workbook.xlsx> <saved.xlsx>
"""
import sys
import time

import openpyxl


def main():
    source, saved = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    book = openpyxl.load_workbook(source)
    book.active.cell(row=2, column=2).value = 12.5
    book.save(saved)
    print(f"{time.perf_counter() - start:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
