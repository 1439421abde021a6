/*
 * Tests the workbook model's xlsx and csv reading and writing, and SheetHost's saving over a file
 * it opened. A sample book with awkward texts and exact doubles goes through writeXlsx and
 * readXlsx, or through the in-memory xlsxBytes and readXlsxBytes. expectSameCells then compares
 * the result with the original by position and by value type. Small xlsx packages built by hand
 * with buildZipPackage stand for files from other programs. Reading them must follow the package
 * relationships, record lost features in Workbook::dropped, and raise RunError with PathFileAccess
 * for damaged parts. The save tests open such a package with SheetHost, change a few cells and
 * compare the saved part's bytes.
 */
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/sheet/sheet_files.h"
#include "platform/sheet/sheet_host.h"
#include "platform/zip_package.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::sheet;

namespace {

// Two sheets; repeated, spaced, Chinese and awkward texts; numbers that need
// every digit; the second sheet active at B7.
Workbook sampleBook()
{
    // A new Workbook holds one sheet, which is renamed here rather than appended.
    Workbook book;
    Sheet& first = book.sheets()[0];
    first.setName(QStringLiteral("地类"));
    // The same text in two cells tests that shared strings are stored once; the leading zero must
    // keep it a text.
    first.setCell(5, 5, QStringLiteral("011"));
    first.setCell(6, 5, QStringLiteral("011"));
    first.setCell(5, 7, 356.8);
    // The sum is 0.30000000000000004, which survives only if all 17 significant digits are
    // written.
    first.setCell(6, 7, 0.1 + 0.2);
    first.setCell(7, 7, -1e-300);
    // This value is beyond the range where a double holds every integer, so it round-trips only
    // through its exact shortest form.
    first.setCell(8, 7, 123456789012345678.0);
    first.setCell(1, 1, QStringLiteral("  前后空格  "));
    first.setCell(1, 2, QStringLiteral("a<b>&\"c\""));
    first.setCell(1, 3, QStringLiteral("two\nlines"));
    // A bell control character, followed by text shaped like an _xHHHH_ escape, which must come
    // back literally.
    first.setCell(1, 4, QStringLiteral("bell\x07_x0041_"));
    // A cell at row 65536, column 256 checks that large indices survive.
    first.setCell(65536, 256, QStringLiteral("corner"));
    first.setActiveCell(3, 3);
    Sheet second(QStringLiteral("Sheet 2"));
    second.setCell(7, 2, 45.23);
    // Columns 26 and 27 must be addressed as Z and AA, the step where column letters carry.
    second.setCell(1, 26, QStringLiteral("Z"));
    second.setCell(1, 27, QStringLiteral("AA"));
    second.setActiveCell(7, 2);
    book.sheets().append(second);
    // The second sheet is active, so reading must restore an active index other than 0.
    book.setActiveIndex(1);
    return book;
}

void expectSameCells(const Workbook& got, const Workbook& want, const char* what)
{
    // An ASSERT failure here ends only this helper; the calling test goes on.
    ASSERT_EQ(got.sheets().size(), want.sheets().size()) << what;
    EXPECT_EQ(got.activeIndex(), want.activeIndex()) << what;
    for (qsizetype i = 0; i < want.sheets().size(); ++i) {
        const Sheet& g = got.sheets()[i];
        const Sheet& w = want.sheets()[i];
        EXPECT_EQ(g.name(), w.name()) << what << " sheet " << i;
        EXPECT_EQ(g.activeRow(), w.activeRow()) << what << " sheet " << i;
        EXPECT_EQ(g.activeColumn(), w.activeColumn()) << what << " sheet " << i;
        // Cells are compared by position, so both lists must come in the same order.
        const auto gc = g.cells();
        const auto wc = w.cells();
        ASSERT_EQ(gc.size(), wc.size()) << what << " sheet " << i;
        for (qsizetype k = 0; k < wc.size(); ++k) {
            const QString where = QStringLiteral("%1 sheet %2 %3").arg(QLatin1String(what)).arg(i).arg(
                cellAddress(wc[k].row, wc[k].column));
            EXPECT_EQ(gc[k].row, wc[k].row) << where.toStdString();
            EXPECT_EQ(gc[k].column, wc[k].column) << where.toStdString();
            // The type is compared as well as the value, so that a double 356.8 read back as the
            // text "356.8" fails.
            EXPECT_EQ(gc[k].value.typeId(), wc[k].value.typeId()) << where.toStdString();
            EXPECT_EQ(gc[k].value, wc[k].value) << where.toStdString();
        }
    }
}

// A small workbook as another program writes it: inline and rich shared
// strings, a formula with its cached value, a styled cell, merged cells.
QByteArray foreignXlsx(const QByteArray& sheetExtra, const QByteArray& cellExtra = QByteArray())
{
    // Both namespace strings and the relationship type prefix are spliced into the parts below.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rels = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The root relationship targets an absolute "/xl/workbook.xml". The workbook uses an "x:"
    // prefix, the sheet lives at "sheets/data.xml", and the shared strings at "strings.xml", so a
    // reader must follow relationships rather than fixed names. Shared string 0 is "plain"; string
    // 1 joins the runs "ri" and "ch " into "rich " and leaves out the phonetic text. The second
    // cell of row 2 has no address, so it falls in column B. Row 3 has no number, so it follows as
    // row 3. cellExtra ends row 2, and sheetExtra follows sheetData.
    return buildZipPackage({
        {QStringLiteral("_rels/.rels"),
         "<Relationships " + rels + "><Relationship Id=\"a\" Type=\"" + type +
             "officeDocument\" Target=\"/xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<x:sheets><x:sheet name=\"Data\" sheetId=\"3\" r:id=\"s1\"/></x:sheets></x:workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships " + rels + "><Relationship Id=\"s1\" Type=\"" + type +
             "worksheet\" Target=\"sheets/data.xml\"/><Relationship Id=\"ss\" Type=\"" + type +
             "sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
        {QStringLiteral("xl/strings.xml"),
         "<sst " + ns + "><si><t>plain</t></si><si><r><t>ri</t></r><r><rPr/><t xml:space=\"preserve\">ch </t></r>"
                        "<rPh><t>PHONETIC</t></rPh></si></sst>"},
        {QStringLiteral("xl/sheets/data.xml"),
         "<worksheet " + ns + "><sheetViews><sheetView tabSelected=\"1\"><selection activeCell=\"C4\"/></sheetView>"
                              "</sheetViews><sheetData><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>inline</t></is></c>"
                              "<c t=\"s\"><v>1</v></c><c r=\"D2\" t=\"s\"><v>0</v></c>" + cellExtra +
             "</row><row><c><v>2.5E+3</v></c><c r=\"B3\" t=\"b\"><v>1</v></c><c r=\"C3\" t=\"e\"><v>#DIV/0!</v></c>"
             "<c r=\"D3\"/></row></sheetData>" + sheetExtra + "</worksheet>"},
    });
}

} // namespace

TEST(SheetFiles, XlsxRoundTripKeepsSheetsCellsAndActiveCell)
{
    test::TempHome home;
    const Workbook book = sampleBook();
    // The drive-style path is accepted under TempHome; the csv test below finds such a file with
    // paths::resolve.
    writeXlsx(book, QStringLiteral("d:\\book.xlsx"));
    const Workbook back = readXlsx(QStringLiteral("d:\\book.xlsx"));
    expectSameCells(back, book, "xlsx");
    // The program's own output uses nothing that reading must drop.
    EXPECT_FALSE(back.dropped.any());
    // Repeated texts are stored once.
    const QByteArray strings =
        ZipPackage::open(QStringLiteral("d:\\book.xlsx")).read(QStringLiteral("xl/sharedStrings.xml"));
    // The "011" used twice appears once among the shared strings.
    EXPECT_EQ(strings.count("<t>011</t>"), 1) << strings.constData();
}

TEST(SheetFiles, TextsWithLineEndsAndControlCharactersComeBackWhole)
{
    // The texts hold a bare CR, a CR LF pair, NUL characters and a literal "_x000D_", which must
    // not be taken as an escape.
    for (const QString& text : {QStringLiteral("a,b\r"), QStringLiteral("x\r\ny"), QString::fromUtf16(u"12\0\0%"),
                                QStringLiteral("_x000D_ as typed")}) {
        Workbook book;
        book.activeSheet().setCell(1, 1, text);
        const Workbook back = readXlsxBytes(xlsxBytes(book));
        // Compared as a QVariant, so the value must come back as a string too.
        EXPECT_EQ(back.activeSheet().cell(1, 1), QVariant(text)) << text.toStdString();
    }
}

TEST(SheetFiles, SheetNamesAreWrittenAsSpreadsheetsAcceptThem)
{
    const struct {
        QStringList given;
        QStringList written;
    } cases[] = {
        {{"a[1]:b*c?/d\\e"}, {"a_1__b_c__d_e"}},
        {{"Sheet1", "sheet1", "Sheet1"}, {"Sheet1", "sheet1 (2)", "Sheet1 (3)"}},
        {{QString(40, u'长')}, {QString(31, u'长')}},
        {{QString(31, u'x'), QString(31, u'x')}, {QString(31, u'x'), QString(27, u'x') + " (2)"}},
        {{""}, {"Sheet"}},
    };
    for (const auto& c : cases) {
        Workbook book;
        // The default sheet is removed, so that the book holds only the given names.
        book.sheets().clear();
        for (const QString& n : c.given)
            book.sheets().append(Sheet(n));
        const Workbook back = readXlsxBytes(xlsxBytes(book));
        QStringList got;
        for (const Sheet& s : back.sheets())
            got << s.name();
        EXPECT_EQ(got, c.written) << c.given.join(u'|').toStdString();
    }
}

TEST(SheetFiles, ForeignXlsxReadsValuesAndNotesWhatItCannotKeep)
{
    // Each case adds one feature through sheetExtra or cellExtra and names the dropped flag it
    // should set. The plain case sets only the formats flag.
    const struct {
        const char* name;
        QByteArray sheetExtra;
        QByteArray cellExtra;
        bool formulas, formats, merged, beyond;
    } cases[] = {
        {"plain", "", "", false, false, false, false},
        {"formula", "", "<c r=\"E2\"><f>1+1</f><v>2</v></c>", true, false, false, false},
        {"styled cell", "", "<c r=\"E2\" s=\"3\"><v>2</v></c>", false, true, false, false},
        {"merged", "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>", "", false, false, true, false},
        {"beyond the rows", "", "<c r=\"XFD2\"><v>2</v></c>", false, false, false, true},
    };
    for (const auto& c : cases) {
        // The file name is given so that error messages can name it.
        const Workbook book = readXlsxBytes(foreignXlsx(c.sheetExtra, c.cellExtra), QStringLiteral("f.xlsx"));
        ASSERT_EQ(book.sheets().size(), 1) << c.name;
        const Sheet& s = book.activeSheet();
        EXPECT_EQ(s.name(), QStringLiteral("Data")) << c.name;
        EXPECT_EQ(s.cell(2, 1), QVariant(QStringLiteral("inline"))) << c.name;
        EXPECT_EQ(s.cell(2, 2), QVariant(QStringLiteral("rich "))) << c.name;
        EXPECT_EQ(s.cell(2, 4), QVariant(QStringLiteral("plain"))) << c.name;
        // "2.5E+3" reads as the double 2500.
        EXPECT_EQ(s.cell(3, 1), QVariant(2500.0)) << c.name;
        // A boolean 1 reads as the text "TRUE", and an error cell keeps its error text.
        EXPECT_EQ(s.cell(3, 2), QVariant(QStringLiteral("TRUE"))) << c.name;
        EXPECT_EQ(s.cell(3, 3), QVariant(QStringLiteral("#DIV/0!"))) << c.name;
        // D3 has no value, so it reads as an invalid QVariant, the same as a cell never set.
        EXPECT_FALSE(s.cell(3, 4).isValid()) << c.name;
        // The sheet view's active cell C4 becomes row 4, column 3.
        EXPECT_EQ(s.activeRow(), 4) << c.name;
        EXPECT_EQ(s.activeColumn(), 3) << c.name;
        if (c.formulas) {
            // The formula itself is dropped, but its cached value 2 is kept as the cell's value.
            EXPECT_EQ(s.cell(2, 5), QVariant(2.0)) << c.name << ": the cached value";
        }
        EXPECT_EQ(book.dropped.formulas, c.formulas) << c.name;
        // The rich shared string always costs its run formats.
        EXPECT_TRUE(book.dropped.formats) << c.name;
        EXPECT_EQ(book.dropped.mergedCells, c.merged) << c.name;
        EXPECT_EQ(book.dropped.beyondBounds, c.beyond) << c.name;
    }
}

TEST(SheetFiles, DamagedXlsxFailsNamingThePart)
{
    const QByteArray good = foreignXlsx(QByteArray());
    // Each damaged input names the text its error must mention: the file-level complaint, the
    // missing workbook, the broken part's path, or the address of the bad cell. Shared index 9 is
    // out of range, since only two strings exist. "inf", "nan" and the overflowing "1e400" are
    // refused as numbers, and "2E" as an address.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* mentions;
    } cases[] = {
        {"not a zip", "PK but no", "不是有效的 .xlsx 文件"},
        {"no workbook", buildZipPackage({{QStringLiteral("a.xml"), "<a/>"}}), "没有工作簿部件"},
        {"broken sheet", foreignXlsx("<unclosed>"), "xl/sheets/data.xml"},
        {"bad shared index", foreignXlsx(QByteArray(), "<c r=\"E2\" t=\"s\"><v>9</v></c>"), "E2"},
        {"bad number", foreignXlsx(QByteArray(), "<c r=\"E2\"><v>abc</v></c>"), "E2"},
        {"infinite number", foreignXlsx(QByteArray(), "<c r=\"E3\"><v>inf</v></c>"), "E3"},
        {"not a number", foreignXlsx(QByteArray(), "<c r=\"E4\"><v>nan</v></c>"), "E4"},
        {"overflowing number", foreignXlsx(QByteArray(), "<c r=\"E5\"><v>1e400</v></c>"), "E5"},
        {"bad address", foreignXlsx(QByteArray(), "<c r=\"2E\"><v>1</v></c>"), "2E"},
    };
    for (const auto& c : cases) {
        try {
            readXlsxBytes(c.bytes, QStringLiteral("f.xlsx"));
            // Reaching this line means the read did not raise.
            ADD_FAILURE() << c.name << ": read";
        } catch (const RunError& e) {
            // Every kind of damage raises the same error number.
            EXPECT_EQ(e.number(), err::PathFileAccess) << c.name;
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.mentions))) << c.name << ": "
                                                                            << e.description().toStdString();
        }
    }
    // The undamaged package still reads, so each failure above comes from its damage alone.
    EXPECT_EQ(readXlsxBytes(good).activeSheet().cell(2, 1), QVariant(QStringLiteral("inline")));
}

TEST(SheetFiles, CsvRoundTripOfTheActiveSheet)
{
    test::TempHome home;
    Workbook book;
    Sheet& s = book.activeSheet();
    s.setCell(1, 1, QStringLiteral("011"));
    s.setCell(1, 2, 356.8);
    s.setCell(1, 4, QStringLiteral("a,b"));
    s.setCell(2, 1, QStringLiteral("say \"hi\""));
    s.setCell(2, 2, QStringLiteral("two\r\nlines"));
    // "12.50" must come back as text with its trailing zero, not as a number.
    s.setCell(2, 3, QStringLiteral("12.50"));
    s.setCell(3, 3, 0.1 + 0.2);
    s.setCell(4, 1, QStringLiteral("地类"));
    s.setCell(4, 2, -1e-5);
    writeCsv(book, QStringLiteral("d:\\a.csv"));
    const QByteArray bytes = test::readBytes(paths::resolve(QStringLiteral("d:\\a.csv")));
    // The file begins with the UTF-8 byte-order mark. The empty C1 is an empty field, the text
    // with a comma is quoted, and rows end in CR LF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "011,356.8,,\"a,b\"\r\n")) << bytes.constData();
    const Workbook back = readCsv(QStringLiteral("d:\\a.csv"));
    const auto got = back.activeSheet().cells();
    const auto want = s.cells();
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].row, want[i].row) << i;
        EXPECT_EQ(got[i].column, want[i].column) << i;
        // Types must match, so "011" and "12.50" return as texts while 356.8 and 0.1 + 0.2 return
        // as doubles.
        EXPECT_EQ(got[i].value.typeId(), want[i].value.typeId()) << i;
        EXPECT_EQ(got[i].value, want[i].value) << i;
    }
    // The sheet is named after the file's base name.
    EXPECT_EQ(back.activeSheet().name(), QStringLiteral("a"));
    // An unterminated quote is a damaged file, while a missing file gets its own error number.
    EXPECT_EQ(test::errorOf([] { readCsvBytes("\"open"); }), err::PathFileAccess);
    EXPECT_EQ(test::errorOf([] { readCsv(QStringLiteral("d:\\none.csv")); }), err::FileNotFound);
}

// A workbook is saved over its own file keeping what the host does not
// model: the cells it changed are written into the sheet as read, each
// keeping its format and losing its formula; the other formulas, merges and
// formats stay, and the file asks for recalculation on open.
TEST(SheetFiles, SavingOverItsFileKeepsWhatTheHostDoesNotModel)
{
    test::TempHome home;
    const QString opened = home.path("formula.xlsx");
    // E2 is styled and holds a formula; F2's formula depends on E2, and A1:B1 is merged.
    test::writeBytes(opened, foreignXlsx("<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>",
                                         "<c r=\"E2\" s=\"3\"><f>1+1</f><v>2</v></c><c r=\"F2\"><f>E2*2</f><v>4</v></c>"));
    SheetHost host;
    host.open(opened);
    host.setCell(2, 5, 5.0);                      // E2: over a formula
    host.setCell(2, 3, QStringLiteral("<新>"));   // C2: between the row's cells
    host.setCell(2, 4, QVariant());               // D2: emptied
    host.setCell(9, 1, QStringLiteral("row 9"));  // a row of its own
    // Saved in place without asking anything, the save returns the path written.
    EXPECT_EQ(host.save(home.ui), opened) << "saved in place without a question";
    EXPECT_TRUE(home.ui.messages().isEmpty());

    const ZipPackage saved = ZipPackage::open(opened);
    const QString sheet = QString::fromUtf8(saved.read(QStringLiteral("xl/sheets/data.xml")));
    // Each case names a part, a fragment, and whether the part must contain it.
    const struct {
        const char* name;
        QString part;
        QString holds;
        bool held;
    } cases[] = {
        {"written cell keeps its format", sheet, QStringLiteral("<c r=\"E2\" s=\"3\"><v>5</v></c>"), true},
        {"written cell loses its formula", sheet, QStringLiteral("<f>1+1</f>"), false},
        {"other formula kept", sheet, QStringLiteral("<c r=\"F2\"><f>E2*2</f><v>4</v></c>"), true},
        {"text between cells, escaped", sheet,
         QStringLiteral("<c t=\"s\"><v>1</v></c><c r=\"C2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">&lt;新&gt;</t>"
                        "</is></c><c r=\"E2\""),
         true},
        {"emptied cell gone", sheet, QStringLiteral("r=\"D2\""), false},
        {"new row after the last", sheet, QStringLiteral("<c r=\"D3\"/></row><row r=\"9\"><c r=\"A9\""), true},
        {"merge kept", sheet, QStringLiteral("<mergeCell ref=\"A1:B1\"/>"), true},
        {"recalculated on open", QString::fromUtf8(saved.read(QStringLiteral("xl/workbook.xml"))),
         QStringLiteral("<x:calcPr fullCalcOnLoad=\"1\"/></x:workbook>"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.part.contains(c.holds), c.held) << c.name << ":\n" << c.part.toStdString();
    const Workbook back = readXlsx(opened);
    const Sheet& s = back.activeSheet();
    EXPECT_EQ(s.cell(2, 5), QVariant(5.0));
    // F2 still holds its cached 4; the saved file itself carries no recalculation.
    EXPECT_EQ(s.cell(2, 6), QVariant(4.0));
    EXPECT_EQ(s.cell(2, 3), QVariant(QStringLiteral("<新>")));
    EXPECT_FALSE(s.cell(2, 4).isValid());
    EXPECT_EQ(s.cell(2, 2), QVariant(QStringLiteral("rich "))) << "a cell without its address stays in its place";
    EXPECT_EQ(s.cell(9, 1), QVariant(QStringLiteral("row 9")));
}

namespace {

// A workbook of one sheet whose part is exactly these bytes.
QByteArray workbookOfSheet(const QByteArray& sheet)
{
    // Builds a one-sheet package, with the sheet named "点", whose xl/sheet.xml holds the given
    // bytes unchanged, so that saves can be compared byte for byte.
    const QByteArray rels = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return buildZipPackage({
        {QStringLiteral("_rels/.rels"), "<Relationships " + rels + "><Relationship Id=\"a\" Type=\"" + type +
                                            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"点\" sheetId=\"1\" r:id=\"s1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships " + rels + "><Relationship Id=\"s1\" Type=\"" +
                                                           type + "worksheet\" Target=\"sheet.xml\"/></Relationships>"},
        {QStringLiteral("xl/sheet.xml"), sheet},
    });
}

} // namespace

// Saved over its file, a sheet keeps every byte the host did not change:
// texts of any script before and after the changes, rows past the bounds
// (not read, but kept), a byte-order mark.
TEST(SheetFiles, SavingOverItsFileKeepsEveryByteItDidNotChange)
{
    const QByteArray ns = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Text in several scripts before the change. C3's value 1 is what the tests change to 7.
    const QByteArray before = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>测站\xF0\xA0\x80\x80点</t></is></c></row>"
                              "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>北京</t></is></c><c r=\"C3\"><v>1</v></c></row>";
    // After the change come an escaped ampersand and row 70000, which lies past the bounds and is
    // kept without being read.
    const QByteArray after = "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>后&amp;面</t></is></c></row>"
                             "<row r=\"70000\"><c r=\"A70000\" t=\"inlineStr\"><is><t>界外</t></is></c></row>";
    // The row that setting A4 must add, inserted between row 3 and the rows after it.
    const QByteArray newRow = "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">新</t></is></c></row>";
    // Each expected part is the original with "<v>1</v>" replaced by "<v>7</v>" and the new row 4
    // inserted in order. An empty "<sheetData/>" is opened up to hold both rows, while what
    // follows it stays.
    const struct {
        const char* name;
        QByteArray sheet;
        QByteArray saved;
        bool beyond; // cells past the bounds noted
    } cases[] = {
        {"texts before and after, a row past the bounds", ns + "<sheetData>" + before + after + "</sheetData></worksheet>",
         ns + "<sheetData>" + QByteArray(before).replace("<v>1</v>", "<v>7</v>") + newRow + after +
             "</sheetData></worksheet>",
         true},
        {"a byte-order mark", "\xEF\xBB\xBF" + ns + "<sheetData>" + before + after + "</sheetData></worksheet>",
         "\xEF\xBB\xBF" + ns + "<sheetData>" + QByteArray(before).replace("<v>1</v>", "<v>7</v>") + newRow + after +
             "</sheetData></worksheet>",
         true},
        {"new rows after the last", ns + "<sheetData>" + before + "</sheetData></worksheet>",
         ns + "<sheetData>" + QByteArray(before).replace("<v>1</v>", "<v>7</v>") + newRow + "</sheetData></worksheet>",
         false},
        {"an empty sheet", ns + "<sheetData/><pageMargins/></worksheet>",
         ns + "<sheetData><row r=\"3\"><c r=\"C3\"><v>7</v></c></row>" + newRow + "</sheetData><pageMargins/></worksheet>",
         false},
        {"an empty row past the bounds", ns + "<sheetData>" + before + "<row r=\"80000\"/></sheetData></worksheet>",
         ns + "<sheetData>" + QByteArray(before).replace("<v>1</v>", "<v>7</v>") + newRow +
             "<row r=\"80000\"/></sheetData></worksheet>",
         false},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString opened = home.path("points.xlsx");
        test::writeBytes(opened, workbookOfSheet(c.sheet));
        SheetHost host;
        host.open(opened);
        // Only rows past the bounds that hold cells are noted; an empty row 80000 is not.
        EXPECT_EQ(host.workbook()->dropped.beyondBounds, c.beyond) << c.name;
        host.setCell(3, 3, 7.0);
        host.setCell(4, 1, QStringLiteral("新"));
        EXPECT_EQ(host.save(home.ui), opened) << c.name;
        const QByteArray saved = ZipPackage::open(opened).read(QStringLiteral("xl/sheet.xml"));
        // The whole sheet part must match byte for byte, including any byte-order mark.
        EXPECT_EQ(saved, c.saved) << c.name;
        const Workbook back = readXlsx(opened);
        EXPECT_EQ(back.activeSheet().cell(4, 1), QVariant(QStringLiteral("新"))) << c.name;
    }
}

// A written cell that heads a shared formula would take the formula from the
// cells sharing it: such a workbook is saved under another name only.
TEST(SheetFiles, SavingOverAFileItCannotKeepAsksForANewName)
{
    test::TempHome home;
    const QString opened = home.path("formula.xlsx");
    // E2 heads a shared formula over E2:F2, and F2 refers to it by index only.
    test::writeBytes(opened, foreignXlsx(QByteArray(), "<c r=\"E2\"><f t=\"shared\" ref=\"E2:F2\" si=\"0\">1+1</f>"
                                                       "<v>2</v></c><c r=\"F2\"><f t=\"shared\" si=\"0\"/><v>2</v></c>"));
    const QByteArray before = test::readBytes(opened);
    SheetHost host;
    host.open(opened);
    // A change away from the shared formula's cells still allows saving in place.
    host.setCell(9, 9, QStringLiteral("new"));
    EXPECT_EQ(host.save(home.ui), opened) << "the shared formula's cells untouched: kept";
    host.setCell(2, 5, QStringLiteral("new"));

    // Cancelled: nothing written.
    home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    // A cancelled save returns an empty string and writes nothing.
    EXPECT_EQ(host.save(home.ui), QString());
    // The same name again is refused.
    home.answer(QStringLiteral("save"), opened);
    EXPECT_EQ(host.save(home.ui), QString());
    // Choosing the opened file's own name is refused with a warning message, and again nothing is
    // saved.
    EXPECT_EQ(test::lastMessage(home).value(QStringLiteral("icon")).toString(), QStringLiteral("exclamation"));
    const QByteArray kept = test::readBytes(opened);
    // The file differs from its first bytes only because of the earlier in-place save.
    EXPECT_NE(kept, before);
    // Another name is written, and from then on saving goes there quietly.
    const QString other = home.path("copy.xlsx");
    home.answer(QStringLiteral("save"), other);
    EXPECT_EQ(host.save(home.ui), other);
    // Saving under the new name leaves the opened file untouched.
    EXPECT_EQ(test::readBytes(opened), kept);
    EXPECT_EQ(readXlsx(other).activeSheet().cell(9, 9), QVariant(QStringLiteral("new")));
    EXPECT_EQ(readXlsx(other).activeSheet().cell(2, 5), QVariant(QStringLiteral("new")));
    host.setCell(9, 9, QStringLiteral("again"));
    // From now on, saves go to the new name without asking.
    EXPECT_EQ(host.save(home.ui), other);
    EXPECT_EQ(readXlsx(other).activeSheet().cell(9, 9), QVariant(QStringLiteral("again")));
}

// Writes our sample for the openpyxl check (KELVOR_SHEET_EXPORT_DIR), and
// reads back the file openpyxl wrote there, listing what we read.
TEST(SheetFiles, ExportForIndependentCheck)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("KELVOR_SHEET_EXPORT_DIR"));
    // The check script sets the directory; ordinary test runs skip this test.
    if (dir.isEmpty())
        GTEST_SKIP() << "run by check_sheet_xlsx.py";
    // Dumps each sheet's name, active cell and cells as JSON, keyed by address, with doubles as
    // numbers and other values as strings.
    auto dump = [](const Workbook& book) {
        QJsonArray sheets;
        for (const Sheet& s : book.sheets()) {
            QJsonObject cells;
            for (const Sheet::Cell& c : s.cells())
                cells.insert(cellAddress(c.row, c.column), c.value.typeId() == QMetaType::Double
                                                               ? QJsonValue(c.value.toDouble())
                                                               : QJsonValue(c.value.toString()));
            sheets.append(QJsonObject{{QStringLiteral("name"), s.name()},
                                      {QStringLiteral("active"), cellAddress(s.activeRow(), s.activeColumn())},
                                      {QStringLiteral("cells"), cells}});
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("active"), book.activeIndex()},
                                         {QStringLiteral("sheets"), sheets}})
            .toJson();
    };
    const Workbook book = sampleBook();
    writeXlsx(book, dir + QStringLiteral("/ours.xlsx"));
    test::writeBytes(dir + QStringLiteral("/ours.json"), dump(book));
    const QString theirs = dir + QStringLiteral("/theirs.xlsx");
    // The other program's file is read only if the check script has already written it.
    if (QFile::exists(theirs))
        test::writeBytes(dir + QStringLiteral("/theirs_read.json"), dump(readXlsx(theirs)));
}
