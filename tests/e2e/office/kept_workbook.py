#!/usr/bin/env python3
"""A workbook the person opened is saved under its own name keeping what the
sheet host does not model, read back independently by openpyxl.

openpyxl writes a workbook with formulas, number formats, fonts, fills,
borders, a merged title, a column width, a defined name and a second sheet.
kelvor-run opens it as the running workbook (active cell B7), 高程检查 writes
its row at the active cell (over a filled cell and over a formula), and
"save_workbook" saves it over its own file. openpyxl then reads everything
the file held as it was, the new values, and the request to recalculate.
Usage: kept_workbook.py <kelvor-run> <work folder>
"""
import os
import shutil
import sys

import openpyxl
from openpyxl.styles import Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from scenario_run import run_scenario

HERE = os.path.dirname(os.path.abspath(__file__))
YELLOW = PatternFill("solid", fgColor="FFFF00")


def make(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "数据"
    ws["A1"] = "高程检查"
    ws["A1"].font = Font(bold=True, name="宋体")
    ws["A1"].fill = YELLOW
    ws.merge_cells("A1:C1")
    ws["B3"] = 3100.125
    ws["B3"].number_format = "0.000"
    ws["B3"].border = Border(left=Side(style="thin"), bottom=Side(style="double"))
    ws["C3"] = 12.5
    ws["D3"] = "=B3*2"
    ws["E3"] = "=SUM(B3:C3)"
    ws["B7"] = "old"
    ws["B7"].fill = YELLOW
    ws["C7"] = "=1+1"
    ws["D7"] = "kept"
    ws.column_dimensions["B"].width = 18.5
    other = wb.create_sheet("其他")
    other["A1"] = "保留"
    other["B2"] = "=数据!B3"
    wb.defined_names.append(DefinedName("基准", attr_text="数据!$B$3"))
    wb.save(path)


def check(path):
    wb = openpyxl.load_workbook(path)
    ws = wb["数据"]
    problems = []
    want = {
        "A1": "高程检查", "B3": 3100.125, "C3": 12.5, "D3": "=B3*2", "E3": "=SUM(B3:C3)",
        # the command's row: B7 over a filled cell, C7 over a formula
        "A7": "45.23", "B7": "45.18", "C7": "5.0", "D7": "kept", "E7": "205.0", "F7": "196.0",
    }
    for address, value in want.items():
        if ws[address].value != value:
            problems.append(f"{address}: {ws[address].value!r}, expected {value!r}")
    checks = [
        ("A1 bold", ws["A1"].font.bold is True and ws["A1"].font.name == "宋体"),
        ("A1 filled", ws["A1"].fill.fgColor.rgb == "00FFFF00"),
        ("B3 format", ws["B3"].number_format == "0.000"),
        ("B3 borders", (ws["B3"].border.left.style, ws["B3"].border.bottom.style) == ("thin", "double")),
        ("B7 keeps its fill", ws["B7"].fill.fgColor.rgb == "00FFFF00"),
        ("merged title", [str(r) for r in ws.merged_cells.ranges] == ["A1:C1"]),
        ("column width", ws.column_dimensions["B"].width == 18.5),
        ("other sheet", wb.sheetnames == ["数据", "其他"] and wb["其他"]["A1"].value == "保留"
         and wb["其他"]["B2"].value == "=数据!B3"),
        ("defined name", "基准" in wb.defined_names and wb.defined_names["基准"].attr_text == "数据!$B$3"),
        ("recalculated on open", wb.calculation.fullCalcOnLoad is True),
    ]
    problems += [name for name, ok in checks if not ok]
    return problems


def main():
    runner, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    make(os.path.join(work, "book.xlsx"))
    scenario = {
        "home": os.path.join(work, "home"),
        "settings": {"版本更新日期=": "20070405"},
        "drawing": os.path.join(HERE, "..", "drawings", "landuse.dxf"),
        "workbook": {"file": os.path.join(work, "book.xlsx"), "active": "B7"},
        "answers": [{"kind": "button", "value": "OK"},
                    {"kind": "entity", "handle": "34", "point": [205.04, 196.01, 0]}],
        "run": ["laheightcheck"],
        "save_workbook": "d:\\book.xlsx",
    }
    failed = run_scenario(runner, work, scenario)
    if failed:
        print(failed)
        return 1
    saved = [os.path.join(root, name) for root, _, names in os.walk(os.path.join(work, "home"))
             for name in names if name == "book.xlsx"]
    if len(saved) != 1:
        print(f"saved workbooks: {saved}")
        return 1
    problems = check(saved[0])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
