// The common drawing inserted into the open one, and the sheet drawing of a
// picked point opened from the sheet folder.
#include "sheets/sheet_files.h"
#include "sheet_drawings.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::sheets;
using test::u;

namespace {

// A drawing of two lines, the second from (2,0) to (2,1), written as DXF after its folder is made.
void writeCommonDrawing(const test::TempHome& home, const QString& name)
{
    cad::Document doc;
    doc.ModelSpace().AddLine({0, 0, 0}, {2, 0, 0});
    doc.ModelSpace().AddLine({2, 0, 0}, {2, 1, 0});
    const QString file = home.path(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    cad::writeDxf(doc, file);
}

} // namespace

TEST(SheetFiles, CommonDrawingLandsLooseAtTheOrigin)
{
    test::CadHost host;
    writeCommonDrawing(host.home, QStringLiteral("d:\\common\\frame.dxf"));
    // The blanks around the name must be trimmed for the file to be found.
    host.home.context.state().commonFile = QStringLiteral("  d:\\common\\frame.dxf ");
    insertdwgfiles_Click(host.home.context);

    // Only the two lines remain, no block reference. The second keeps its own coordinates, so the
    // insert was at the origin and unscaled.
    const auto all = host.ms().entities();
    ASSERT_EQ(all.size(), 2u);
    for (cad::Entity* e : all)
        EXPECT_EQ(e->kind(), cad::EntityKind::Line) << "no reference left";
    EXPECT_EQ(all[1]->StartPoint(), (cad::Point{2, 0, 0}));
    EXPECT_EQ(all[1]->EndPoint(), (cad::Point{2, 1, 0}));
    // The block definition, named after the file, stays in the drawing.
    EXPECT_NE(host.doc().findBlock(QStringLiteral("frame")), nullptr) << "the definition stays";
    EXPECT_TRUE(host.home.ui.messages().isEmpty());
}

// Older exporters write 0x1A after EOF, and texts may hold control bytes:
// what the reader takes is inserted.
TEST(SheetFiles, CommonDrawingsTheReaderTakesAreInserted)
{
    const struct {
        const char* what;
        QByteArray tail;    // after EOF
        QByteArray control; // put into the text
    } cases[] = {
        {"0x1A after EOF", "\x1A", ""},
        {"a control byte in a text", "", "\x01"},
    };
    for (const auto& c : cases) {
        test::CadHost host;
        cad::Document doc;
        doc.ModelSpace().AddText(QStringLiteral("K7"), {1, 1, 0}, 2);
        // The text's value line in the generated DXF is rewritten to carry the control byte, and
        // the tail follows EOF.
        const QByteArray bytes = cad::dxfBytes(doc).replace("\r\nK7\r\n", "\r\nK" + c.control + "7\r\n") + c.tail;
        QDir().mkpath(host.home.path(QStringLiteral("d:\\common")));
        test::writeBytes(host.home.path(QStringLiteral("d:\\common\\old.dxf")), bytes);
        host.home.context.state().commonFile = QStringLiteral("d:\\common\\old.dxf");
        insertdwgfiles_Click(host.home.context);
        // Exactly one entity is inserted, and its text keeps the control byte as read.
        ASSERT_EQ(host.ms().Count(), 1) << c.what;
        EXPECT_EQ(host.ms().Item(0)->TextString(), QStringLiteral("K") + QString::fromLatin1(c.control) + QStringLiteral("7"))
            << c.what;
        EXPECT_TRUE(host.home.ui.messages().isEmpty()) << c.what;
    }
}

TEST(SheetFiles, CommonDrawingFailures)
{
    const QString none = u("请在[输出]菜单中的[通用文件名为空]下选择所需的文件！");
    const struct {
        const char* what;
        const char* common;
        bool stopped;
        QString message; // its start; empty: none
    } cases[] = {
        {"none chosen", "", false, none},
        {"none chosen, host stopped", "", true, none},
        {"missing file", "d:\\common\\gone.dxf", false, u("无法读取图形文件:d:\\common\\gone.dxf（文件不存在）")},
        {"cut short", "d:\\common\\cut.dxf", false, u("无法读取图形文件:d:\\common\\cut.dxf（第 ")},
        {"host stopped", "d:\\common\\frame.dxf", true, {}},
    };
    for (const auto& c : cases) {
        test::CadHost host;
        writeCommonDrawing(host.home, QStringLiteral("d:\\common\\frame.dxf"));
        const QByteArray whole = test::readBytes(host.home.path(QStringLiteral("d:\\common\\frame.dxf")));
        // cut.dxf is the common drawing with its last 20 bytes dropped, so the reader fails part
        // way through.
        test::writeBytes(host.home.path(QStringLiteral("d:\\common\\cut.dxf")), whole.left(whole.size() - 20));
        host.home.context.state().commonFile = u(c.common);
        host.app.setRunning(!c.stopped);
        insertdwgfiles_Click(host.home.context);
        EXPECT_EQ(host.ms().Count(), 0) << c.what;
        // A failed read leaves neither entities nor a block named after the file.
        EXPECT_EQ(host.doc().findBlock(QStringLiteral("cut")), nullptr) << c.what << ": nothing of it is kept";
        if (!c.message.isEmpty()) {
            const QJsonObject m = test::lastMessage(host.home);
            EXPECT_TRUE(m.value("text").toString().startsWith(c.message)) << c.what << ": " << m.value("text").toString().toStdString();
            EXPECT_EQ(m.value("title").toString(), u("错误")) << c.what;
            EXPECT_EQ(m.value("icon").toString(), u("critical")) << c.what;
        } else {
            EXPECT_TRUE(host.home.ui.messages().isEmpty()) << c.what;
        }
    }
}

TEST(SheetFiles, SheetDrawingOfAPickedPoint)
{
    const struct {
        const char* what;
        double x, y;
        const char* instead; // the kind answered in place of the pick ("esc", "enter"), or null
        bool stopped;
        const char* opened;  // "" when the message shows
    } cases[] = {
        {"inside", 534520, 2551350, nullptr, false, "2551.20-534.50.dxf"},
        {"on the west edge", 534500, 2551300, nullptr, false, "2551.20-534.50.dxf"},
        {"on the south edge", 534600, 2551200, nullptr, false, "2551.20-534.50.dxf"},
        {"on the east edge: the next sheet", 534750, 2551300, nullptr, false, "2551.20-534.75.dxf"},
        {"no such sheet drawing", 534000, 2551300, nullptr, false, ""},
        {"Esc", 0, 0, "esc", false, ""},
        {"Enter", 0, 0, "enter", false, ""},
        {"host stopped", 534520, 2551350, nullptr, true, ""},
    };
    for (const auto& c : cases) {
        test::CadHost host;
        // The sheet folder is taken from this setting; only the two sheet drawings below exist in
        // it.
        host.home.settings.WriteSetting(QStringLiteral("Queltdxfilesavepath="), QStringLiteral("D:\\SHEETS"));
        for (const char* f : {"2551.20-534.50.dxf", "2551.20-534.75.dxf"})
            test::writeSheetDrawing(host.home, QStringLiteral("D:\\SHEETS\\") + u(f), QString(), {0, 0, 0});
        cad::Document& before = host.doc();
        if (c.instead)
            host.answer(QString::fromLatin1(c.instead));
        else
            host.answerPoint(c.x, c.y);
        host.app.setRunning(!c.stopped);
        openzhidingtufu_Click(host.home.context);
        // The host is set running again before the checks, for the next case's sake.
        host.app.setRunning(true);
        if (*c.opened) {
            EXPECT_EQ(host.app.DocumentsCount(), 2) << c.what;
            EXPECT_EQ(host.doc().Name(), u(c.opened)) << c.what;
            EXPECT_TRUE(host.home.ui.messages().isEmpty()) << c.what;
        } else {
            // When nothing opens, the active drawing stays the same, and the same message shows
            // for a missing sheet, Esc, Enter and a stopped host.
            EXPECT_EQ(&host.doc(), &before) << c.what;
            const QJsonObject m = test::lastMessage(host.home);
            EXPECT_EQ(m.value("text").toString(), u("无法找到文件或其它错误!")) << c.what;
            EXPECT_EQ(m.value("title").toString(), u("提示")) << c.what;
            EXPECT_EQ(m.value("icon").toString(), u("critical")) << c.what;
        }
    }
}
