#!/usr/bin/env python3
"""合并平差文档 end to end, read back independently by python-docx.

python-docx writes a target and two sources: each source has sections of
A4 pages (portrait, landscape, portrait; or portrait, landscape), each with a
header of its own, a footnote, a comment and a bookmark; the target has one
A4 section with a header, and in some cases a footnote, a comment and a
bookmark of its own whose numbers (and names) the sources' clash with.
kelvor-run merges both sources into the target and writes it with
"save_document"; python-docx then reads every section's page size and
orientation, the header each section shows (each source's sections whole,
its last one included, then the target's own), every footnote and comment
mark against the notes it names, and every bookmark's number and name.
Usage: merged_sections.py <kelvor-run> <work folder>
"""
import os
import shutil
import sys

import docx
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.opc.packuri import PackURI
from docx.opc.part import Part
from docx.oxml import OxmlElement, parse_xml
from docx.oxml.ns import qn
from docx.shared import Mm
from scenario_run import run_scenario

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
W = "{%s}" % W_NS
R_ID = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
CT = "application/vnd.openxmlformats-officedocument.wordprocessingml.%s+xml"
A4 = (11906, 16838)  # twips, portrait


def notes_part(document, kind, body):
    root = {"footnotes": "footnotes", "comments": "comments"}[kind]
    xml = f'<w:{root} xmlns:w="{W_NS}">{body}</w:{root}>'
    part = Part(PackURI(f"/word/{kind}.xml"), CT % kind, xml.encode("utf-8"), document.part.package)
    document.part.relate_to(part, RT.FOOTNOTES if kind == "footnotes" else RT.COMMENTS)


def marked_paragraph(document, mark, bookmark):
    """A paragraph with footnote 1, comment 0 and bookmark 0 on its text."""
    p = document.add_paragraph()
    for tag in ("w:commentRangeStart", "w:bookmarkStart"):
        start = OxmlElement(tag)
        start.set(qn("w:id"), "0")
        if tag == "w:bookmarkStart":
            start.set(qn("w:name"), bookmark)
        p._p.append(start)
    p.add_run("正文" + mark)
    for tag in ("w:bookmarkEnd", "w:commentRangeEnd"):
        end = OxmlElement(tag)
        end.set(qn("w:id"), "0")
        p._p.append(end)
    for element in ("w:footnoteReference", "w:commentReference"):
        r = OxmlElement("w:r")
        ref = OxmlElement(element)
        ref.set(qn("w:id"), "1" if element == "w:footnoteReference" else "0")
        r.append(ref)
        p._p.append(r)
    separators = ('<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
                  '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/>'
                  '</w:r></w:p></w:footnote>')
    notes_part(document, "footnotes",
               separators + f'<w:footnote w:id="1"><w:p><w:r><w:t>脚注{mark}</w:t></w:r></w:p></w:footnote>')
    notes_part(document, "comments",
               f'<w:comment w:id="0" w:author="K" w:initials="K" w:date="2026-01-01T00:00:00Z"><w:p><w:r>'
               f'<w:t>批注{mark}</w:t></w:r></w:p></w:comment>')


def set_section(section, landscape, header):
    section.orientation = WD_ORIENT.LANDSCAPE if landscape else WD_ORIENT.PORTRAIT
    width, height = (Mm(297), Mm(210)) if landscape else (Mm(210), Mm(297))
    section.page_width, section.page_height = width, height
    section.header.is_linked_to_previous = True  # a new section's copied reference goes
    section.header.is_linked_to_previous = False
    section.header.paragraphs[0].text = header


def bookmark_name(mark, same_names):
    return "书签" if same_names else "书签" + mark


def source(path, mark, layout, same_names):
    d = docx.Document()
    for i, landscape in enumerate(layout):
        section = d.sections[0] if i == 0 else d.add_section(WD_SECTION.NEW_PAGE)
        set_section(section, landscape, f"页眉{mark}{i + 1}")
        if i == 1:
            marked_paragraph(d, mark, bookmark_name(mark, same_names))
        else:
            d.add_paragraph(f"{mark}{i + 1}")
    d.save(path)


def target(path, with_notes, same_names):
    d = docx.Document()
    set_section(d.sections[0], False, "页眉甲")
    if with_notes:
        marked_paragraph(d, "甲", bookmark_name("甲", same_names))
    else:
        d.add_paragraph("正文甲")
    d.save(path)


def run_case(runner, work, name, with_notes, layout, same_names):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    target(os.path.join(folder, "a.docx"), with_notes, same_names)
    for mark, file in (("乙", "b.docx"), ("丙", "c.docx")):
        source(os.path.join(folder, file), mark, layout, same_names)
    scenario = {
        "home": os.path.join(folder, "home"),
        "settings": {"版本更新日期=": "20070405"},
        "document": "a.docx",
        "copy_files": {"d:\\docs\\b.docx": "b.docx", "d:\\docs\\c.docx": "c.docx"},
        "files": {"d:\\seq.txt": "b\r\nc\r\n"},
        "answers": [{"kind": "open", "paths": ["d:\\seq.txt"]}, {"kind": "folder", "value": "d:\\docs"}],
        "run": ["hebingworddoc"],
        "save_document": "merged.docx",
    }
    failed = run_scenario(runner, folder, scenario)
    if failed:
        return [failed]
    return check(os.path.join(folder, "home", "merged.docx"), with_notes, layout, same_names)


def element_of(part):
    return part.element if hasattr(part, "element") else parse_xml(part.blob)


def text_of(element):
    return "".join(t.text or "" for t in element.iter(W + "t"))


def check(path, with_notes, layout, same_names):
    d = docx.Document(path)
    problems = []
    rels = d.part.rels
    # every section's page, and the header it shows (a section without its
    # own reference shows the one before it)
    want = [(landscape, f"页眉{mark}{i + 1}") for mark in "乙丙" for i, landscape in enumerate(layout)]
    want.append((False, "页眉甲"))
    shown = None
    got = []
    for s in d.sections:
        ref = [h for h in s._sectPr.findall(W + "headerReference") if h.get(W + "type") == "default"]
        if ref:
            rid = ref[0].get(R_ID)
            shown = text_of(element_of(rels[rid].target_part)) if rid in rels else f"unresolved {rid}"
        size = (s.page_width and s.page_width.twips, s.page_height and s.page_height.twips)
        landscape = size == A4[::-1] and s.orientation == WD_ORIENT.LANDSCAPE
        if size not in (A4, A4[::-1]):
            problems.append(f"section page size {size}")
        got.append((landscape, shown))
    if got != want:
        problems.append(f"sections (landscape, header): {got!r}, expected {want!r}")
    # every mark names a note of its own, which holds the text it was written with
    marks = ["乙", "丙"] + (["甲"] if with_notes else [])
    for kind, ref_tag, rel, prefix in (("footnote", "footnoteReference", RT.FOOTNOTES, "脚注"),
                                       ("comment", "commentReference", RT.COMMENTS, "批注")):
        parts = [r.target_part for r in rels.values() if r.reltype == rel]
        if len(parts) != 1:
            problems.append(f"{len(parts)} {kind} parts")
            continue
        notes = {n.get(W + "id"): text_of(n) for n in element_of(parts[0]).findall(W + kind)
                 if n.get(W + "type") is None}
        if sorted(notes.values()) != sorted(prefix + m for m in marks):
            problems.append(f"{kind}s {notes!r}")
        for p in d.paragraphs:
            for ref in p._p.iter(W + ref_tag):
                said = notes.get(ref.get(W + "id"))
                if said != prefix + p.text[-1:]:
                    problems.append(f"{kind} mark in {p.text!r} names {ref.get(W + 'id')}: {said!r}")
            if kind == "comment":
                starts = [e.get(W + "id") for e in p._p.iter(W + "commentRangeStart")]
                ends = [e.get(W + "id") for e in p._p.iter(W + "commentRangeEnd")]
                refs = [e.get(W + "id") for e in p._p.iter(W + ref_tag)]
                if not (starts == ends == refs):
                    problems.append(f"comment range in {p.text!r}: {starts} {ends} {refs}")
    # each bookmark keeps a number and a name of its own, its end naming the
    # same number; the target's keeps its name, a pasted one whose name the
    # target uses is renamed
    for p in d.paragraphs:
        starts = [(e.get(W + "id"), e.get(W + "name")) for e in p._p.iter(W + "bookmarkStart")]
        ends = [e.get(W + "id") for e in p._p.iter(W + "bookmarkEnd")]
        mark = p.text[-1:]
        renamed = same_names and with_notes and mark != "甲"
        name_ok = starts and (starts[0][1].startswith("书签_") if renamed
                              else starts[0][1] == bookmark_name(mark, same_names))
        if starts and ([i for i, _ in starts] != ends or not name_ok):
            problems.append(f"bookmark in {p.text!r}: {starts} {ends}")
    ids = [e.get(W + "id") for e in d.element.body.iter(W + "bookmarkStart")]
    if len(ids) != len(marks) or len(set(ids)) != len(ids):
        problems.append(f"bookmark numbers {ids}")
    names = [e.get(W + "name").lower() for e in d.element.body.iter(W + "bookmarkStart")]
    if len(set(names)) != len(names):
        problems.append(f"bookmark names {names}")
    return problems


def main():
    runner, work = sys.argv[1], sys.argv[2]
    problems = []
    three = (False, True, False)
    for name, with_notes, layout, same_names in (
            ("notes_clash", True, three, False),
            ("target_without_notes", False, three, False),
            ("landscape_last", False, (False, True), False),
            ("landscape_last_names_clash", True, (False, True), True)):
        problems += [f"{name}: {p}" for p in run_case(runner, work, name, with_notes, layout, same_names)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
