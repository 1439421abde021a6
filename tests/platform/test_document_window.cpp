/*
 * These tests drive a DocumentWindow through a WindowHome fixture: a temporary home, a doc::Hosts
 * bound to that home's UI, and the window, with the window's name prompt and message callbacks
 * replaced by recorders. Each test writes a .docx into the home, opens it with openPath, and then
 * checks what the window exposes. That includes the Word application reported as running, the
 * flattened view text and the title, the names asked for and messages told, the saved file's
 * content, and the pixels of a drawn table.
 */
#include "platform/doc/docx.h"
#include "platform/text_file.h"
#include "platform/zip_package.h"
#include "platform/ui/document_window.h"

#include "../support/doc_builder.h"
#include "../support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace kelvor;
using kelvor::test::DocBuilder;
using kelvor::test::u;

namespace {

// Members are built in declaration order, and the order matters: hosts takes &home.ui and window
// takes hosts, so moving a member above the one it uses would hand it an unbuilt object.
struct WindowHome {
    test::TempHome home;
    doc::Hosts hosts{&home.ui};
    DocumentWindow window{hosts};
    // Each prompt is recorded as "save" or "open", each message as told, and every prompt returns
    // answer, which stays empty unless a test sets it.
    QStringList asked;
    QStringList told;
    QString answer;

    WindowHome()
    {
        window.askName = [this](bool forSaving) {
            asked << (forSaving ? u("save") : u("open"));
            return answer;
        };
        window.tell = [this](const QString& t) { told << t; };
    }
    // `body`, when given, is the document part's body instead of the builder's.
    QString write(const QString& name, const DocBuilder& b, const QByteArray& body = QByteArray())
    {
        const QString path = home.path(name);
        // The builder is always built; when a raw body is given, its result is replaced by a
        // package holding only a minimal word/document.xml.
        QByteArray bytes = doc::docxBytes(b.build());
        if (!body.isEmpty()) {
            const QByteArray xml = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                   "<w:body>" + body + "</w:body></w:document>";
            bytes = buildZipPackage({{u("word/document.xml"), xml}});
        }
        writeFileBytes(path, bytes);
        return path;
    }
};

} // namespace

TEST(DocumentWindow, RunsOnlyWhileItHoldsADocument)
{
    WindowHome w;
    EXPECT_FALSE(w.window.isVisible());
    // With no document open, asking for the running Word application gives null and, as the next
    // check expects, leaves the window shown.
    EXPECT_EQ(w.hosts.runningWord(), nullptr);
    EXPECT_TRUE(w.window.isVisible()) << "shown for the person to open a document";
    ASSERT_TRUE(w.window.openPath(w.write(u("a.docx"), DocBuilder().para(u("甲\t乙")).table({{u("1"), u("2")}}))));
    EXPECT_EQ(w.hosts.runningWord(), static_cast<WordApplication*>(&w.window.instance()));
    // The tab stays inside the paragraph, and each table cell comes out on its own line after a
    // blank line.
    EXPECT_EQ(w.window.viewText(), u("甲\t乙\n\n1\n2\n\n"));
    EXPECT_EQ(w.window.windowTitle(), u("a.docx - Kelvor 文档"));
    // A missing file fails with a single message naming the path and the reason, and the document
    // opened before stays the running one.
    EXPECT_FALSE(w.window.openPath(w.home.path(u("none.docx"))));
    EXPECT_EQ(w.told, QStringList{u("不能打开文件:") + w.home.path(u("none.docx")) + u("\n无法打开此文件")});
    EXPECT_EQ(w.hosts.runningWord(), static_cast<WordApplication*>(&w.window.instance())) << "a failed open keeps the document";
}

TEST(DocumentWindow, SavingWhatWouldLoseContentAsksANewName)
{
    const QByteArray bold = "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>甲</w:t></w:r></w:p>";
    // a table in a cell comes in as the cell's paragraphs: the only structure not kept
    const QByteArray nested = "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>甲</w:t></w:r></w:p></w:tc></w:tr>"
                              "</w:tbl></w:tc></w:tr></w:tbl>";
    // In the expected texts, a paragraph ends with \r, and in the nested case both the inner and
    // the outer cell close with \a.
    const struct {
        const char* name;
        QByteArray body;
        QString answer;
        QStringList asked;
        bool saved;
        QString text; // of the file saved
    } cases[] = {
        {"plain document saved in place", QByteArray(), QString(), {}, true, u("新甲\r")},
        {"formatted document saved in place", bold, QString(), {}, true, u("新甲\r")},
        {"nested table: a new name", nested, u("b.docx"), {u("save")}, true, u("新甲\a\a\r")},
        {"nested table: cancelled", nested, QString(), {u("save")}, false, QString()},
    };
    for (const auto& c : cases) {
        WindowHome w;
        const QString a = w.write(u("a.docx"), DocBuilder().para(u("甲")), c.body);
        const QString original = doc::readDocx(a).content().text();
        ASSERT_TRUE(w.window.openPath(a)) << c.name;
        // Inserting at position 0 changes the document, so save has something to write.
        w.window.instance().activeDocument().replace(0, 0, u("新"));
        // An empty answer makes the prompt come back empty, which the cancelled row expects to
        // leave nothing saved.
        w.answer = c.answer.isEmpty() ? QString() : w.home.path(c.answer);
        EXPECT_EQ(w.window.save(), c.saved) << c.name;
        EXPECT_EQ(w.asked, c.asked) << c.name;
        const QString target = c.answer.isEmpty() ? a : w.home.path(c.answer);
        if (c.saved) {
            EXPECT_EQ(doc::readDocx(target).content().text(), c.text) << c.name;
        }
        // Whether the nested table is saved under a new name or cancelled, the opened file must
        // keep its original text.
        if (c.body == nested) {
            EXPECT_EQ(doc::readDocx(a).content().text(), original) << c.name << ": the original stays";
        }
        if (c.body == bold) {
            // The raw part is read so that the run properties can be seen: the inserted text must
            // have joined the existing bold run and not started a plain one.
            const QByteArray part = ZipPackage::open(a).read(u("word/document.xml"));
            EXPECT_TRUE(part.contains("<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">新甲</w:t>"))
                << c.name << ": the new text is as bold as the text it went into\n" << part.toStdString();
        }
    }
}

TEST(DocumentWindow, TablesAreDrawnAsAGridOfCells)
{
    WindowHome w;
    ASSERT_TRUE(w.window.openPath(w.write(
        u("t.docx"), DocBuilder().para(u("表前")).table({{u("甲"), u("乙")}, {u("1"), u("22")}}).para(u("表后")))));
    // Sizing, showing and processing events lets the viewport lay out and paint before it is
    // grabbed and before cursorRect is read.
    w.window.resize(600, 400);
    w.window.show();
    QApplication::processEvents();
    QTextEdit* view = w.window.view();
    QTextTable* table = nullptr;
    for (QTextFrame* f : view->document()->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(f);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), u("22"));

    // cell lines: three across the first row's padding, three down the
    // first column's padding, and none beside the paragraph before
    const QImage shot = view->viewport()->grab().toImage();
    const QRect first = view->cursorRect(table->cellAt(0, 0).firstCursorPosition());
    const QRect last = view->cursorRect(table->cellAt(1, 0).firstCursorPosition());
    // The lambda counts lines as light-to-dark transitions (gray below 160) while it walks from
    // `from` by `step`, within the image and the step limit. For example, the pixels light, dark,
    // dark, light, dark count as 2.
    const auto lines = [&](QPoint from, QPoint step, int steps = 100000) {
        int n = 0;
        bool dark = false;
        for (QPoint p = from; shot.rect().contains(p) && steps-- > 0; p += step) {
            const bool d = qGray(shot.pixel(p)) < 160;
            n += d && !dark;
            dark = d;
        }
        return n;
    };
    // Two columns are bounded by three vertical rules.
    EXPECT_EQ(lines({0, first.top() - 1}, {1, 0}), 3);
    // The scan starts 8 pixels above the first cell and runs to about 4 pixels below the last
    // row's cursor; two rows are bounded by three horizontal rules.
    EXPECT_EQ(lines({first.left() - 2, first.top() - 8}, {0, 1}, last.bottom() + 13 - first.top()), 3);
    const QRect before = view->cursorRect(QTextCursor(view->document()));
    EXPECT_EQ(lines({0, before.top() - 1}, {1, 0}), 0);
}
