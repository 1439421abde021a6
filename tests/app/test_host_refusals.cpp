// What the host windows tell a person about a file they cannot open or
// save: a Chinese reason, the file named once, and nothing of the file's
// bytes shown as Latin-1 letters.
#include "cad/cad.h"
#include "cad/ui/cad_window.h"
#include "platform/doc/host.h"
#include "platform/sheet/sheet_files.h"
#include "platform/ui/document_window.h"
#include "platform/ui/sheet_window.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvor;
using kelvor::test::u;

namespace {

// Hosts builds one temporary home and three windows (CAD, sheet, document) over that home's
// scripted UI. Members are built in declaration order, so home exists before any window takes
// home.ui, and each host exists before its window.
struct Hosts {
    test::TempHome home;
    cad::Application cadHost;
    CadHostWindow cad{cadHost, home.ui};
    sheet::SheetHost sheetHost;
    SheetWindow sheet{sheetHost, home.ui};
    doc::Hosts docHosts{&home.ui};
    DocumentWindow doc{docHosts};
    QStringList told;

    Hosts()
    {
        // The CAD window's progress delay is set to 1 << 30, which is 1073741824.
        cad.setProgressDelay(1 << 30);
        cadHost.setRunning(true);
        // The document window reports through its tell callback rather than through the home's
        // messages, so its texts are gathered here in told.
        doc.tell = [this](const QString& t) { told << t; };
        // a file where a folder should be: nothing can be written below it
        test::writeBytes(home.path(u("blocked")), "a file");
    }
    QString lastText() const
    {
        // The latest text the document window told wins. Only when it told nothing does this fall
        // back to the "text" field of the last message recorded in the home, which is where the
        // CAD and sheet windows speak.
        return told.isEmpty() ? test::lastMessage(home).value(QStringLiteral("text")).toString() : told.last();
    }
};

// Random bytes whose high half would read as Latin-1 letters.
const QByteArray kJunk = QByteArray::fromHex("ddece356d8ba85e9ab98e7a88be7b9a100ff0d0a");

} // namespace

TEST(HostRefusals, ChineseTheFileOnceAndNoStrayBytes)
{
    // Each case gives a file name relative to the home and an action that makes one host open or
    // save it. Every "blocked/..." name lies below the plain file the constructor wrote, so that
    // save has to fail.
    const struct {
        const char* what;
        const char* file;
        std::function<void(Hosts&, const QString& path)> act;
    } cases[] = {
        {"drawing of random bytes", "junk.dxf",
         [](Hosts& h, const QString& path) {
             test::writeBytes(path, kJunk);
             h.home.answerOpen({path});
             h.cad.openDrawing();
         }},
        {"drawing that cannot be written", "blocked/out.dxf",
         [](Hosts& h, const QString& path) {
             h.home.answer(u("save"), path);
             h.cad.saveDrawingAs();
         }},
        {"workbook that is no zip", "b.xlsx",
         [](Hosts& h, const QString& path) {
             test::writeBytes(path, kJunk);
             h.home.answerOpen({path});
             h.sheet.openWorkbook();
         }},
        {"workbook that cannot be written", "blocked/b.xlsx",
         [](Hosts& h, const QString& path) {
             // A new workbook is made first so that saveAs has something to write.
             h.sheetHost.newWorkbook();
             h.home.answer(u("save"), path);
             h.sheet.saveAs();
         }},
        {"document that is no zip", "c.docx",
         [](Hosts& h, const QString& path) {
             test::writeBytes(path, kJunk);
             h.doc.openPath(path);
         }},
        {"document that cannot be written", "blocked/c.docx",
         [](Hosts& h, const QString& path) {
             // A one-unit document is adopted so the save has content to attempt.
             h.doc.instance().adopt(doc::Document(doc::textUnits(u("甲\r"))));
             h.doc.saveAs(path);
         }},
    };
    for (const auto& c : cases) {
        // A fresh Hosts for each case means a fresh home and an empty told, so one case's message
        // can never pass another case's checks.
        Hosts h;
        const QString path = h.home.path(QString::fromLatin1(c.file));
        c.act(h, path);
        const QString text = h.lastText();
        ASSERT_FALSE(text.isEmpty()) << c.what;
        const QString name = QFileInfo(path).fileName();
        // The path ends with the file name, so a name count of exactly one also proves the name is
        // not repeated anywhere outside the path.
        EXPECT_EQ(text.count(name), 1) << c.what << ": " << text.toStdString();
        EXPECT_EQ(text.count(path), 1) << c.what << ": " << text.toStdString();
        // The reason is whatever follows the path. It must hold at least one character at or above
        // U+4E00, where the CJK ideographs begin.
        const QString reason = text.mid(text.indexOf(path) + path.size());
        EXPECT_TRUE(std::any_of(reason.begin(), reason.end(), [](QChar ch) { return ch.unicode() >= 0x4e00; }))
            << c.what << ": " << text.toStdString();
        // No character anywhere in the text, path included, may fall in U+0080 to U+00FF. That is
        // where raw high bytes read as Latin-1 would land.
        EXPECT_TRUE(std::none_of(text.begin(), text.end(),
                                 [](QChar ch) { return ch.unicode() >= 0x80 && ch.unicode() <= 0xff; }))
            << c.what << ": " << text.toStdString();
    }
}
