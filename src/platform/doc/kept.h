#pragma once
#include "platform/zip_package.h"

#include <QList>
#include <QString>
#include <memory>

// What a document carries that the host does not interpret: the XML of its
// formatting, pictures, fields and marks as read, and every part of its
// package. The model's units point at it, so it travels with the text it
// belongs to through edits, copying and saving.
namespace kelvor::doc {

// The package a document was read from, less its document part. Imports of
// copied content add styles, numbering and pictures to it; copies of a
// document share it.
struct Package {
    QString documentPart;
    QList<ZipEntry> parts; // in package order
    QString root;          // the document part's root start tag, as read
    QString prologue;      // what stood before the body (a page background)
    int drawingIds = 0;    // the largest drawing id (wp:docPr) in use

    const ZipEntry* part(const QString& name) const;
    // Replaces the part of that name, or adds it at the end.
    void setPart(const QString& name, const QByteArray& data);
    // "word/_rels/document.xml.rels"
    QString documentRels() const;
};

// An element around runs in a paragraph (hyperlink, tracked insertion,
// simple field, content control); nested ones point at their outer one.
struct Wrap {
    std::shared_ptr<const Wrap> outer;
    QString start; // its start tag, as read
    QString name;  // its qualified name, for the end tag
};
using WrapPtr = std::shared_ptr<const Wrap>;

// Where kept XML stood: among a paragraph's runs, between paragraphs and
// tables of the body, between rows, between cells, between a cell's
// paragraphs, after a cell's last paragraph, after a table's last row.
enum class Where : unsigned char { Paragraph, Body, Table, Row, Cell, CellEnd, TableEnd };

// XML kept with a unit: a run holding a picture, field characters or a
// symbol; a bookmark; a tracked deletion. It goes before the unit, in the
// element around it that stands where it stood (after the cell or table
// the unit ends, for CellEnd and TableEnd); written nowhere else.
struct Item {
    WrapPtr wrap;
    QString xml;
    Where where = Where::Paragraph;
};

// A section's properties as read (<w:sectPr>), with the package whose
// relationships its header and footer references name.
struct SectionXml {
    QString xml;
    std::shared_ptr<Package> origin;
};

struct Kept {
    std::shared_ptr<Package> origin; // whose styles, numbering and relationships the XML names
    WrapPtr wrap;      // characters: the elements around their run
    QString run;       // characters: their run's <w:rPr>
    QString paragraph; // paragraph and cell marks: <w:pPr>, less section properties
    QString cell;      // cell marks: <w:tcPr>
    QString row;       // row marks: <w:tblPrEx> and <w:trPr>
    QString table;     // row marks: their table's <w:tblPr> and <w:tblGrid>
    QList<Item> before;
};
using KeptPtr = std::shared_ptr<const Kept>;

} // namespace kelvor::doc
