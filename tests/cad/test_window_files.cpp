// The drawing window's files and status bar: saving says where, the
// question over a file changed on disk does what each answer says, 关闭
// closes the active drawing, the status bar reads the pointer's place.
#include "cad/cad.h"
#include "platform/paths.h"
#include "window_person.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;

namespace {

QAction* fileAction(CadHostWindow& w, const QString& text)
{
    for (QAction* menu : w.menuBar()->actions())
        if (menu->text().startsWith(QStringLiteral("文件")) && menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text().startsWith(text))
                    return a;
    return nullptr;
}

// d:\maps\m.dxf, open and changed in the window.
struct SavedSheet : Host {
    const QString file = QStringLiteral("d:\\maps\\m.dxf");
    QString native;
    SavedSheet()
    {
        QDir().mkpath(home.path(QStringLiteral("d:\\maps")));
        Document fresh;
        fresh.SaveAs(file);
        app.DocumentsOpen(file);
        app.DocumentsItem(0).Close();
        showing({0, 0}, {100, 100});
        ms().AddLine({0, 0, 0}, {10, 10, 0});
        native = paths::resolve(file);
    }
    QString history() const { return win.commandHistory()->toPlainText(); }
};

} // namespace

TEST(CadWindowFiles, CtrlSSaysWhereTheDrawingWentAtEverySave)
{
    SavedSheet h;
    QAction* save = fileAction(h.win, QStringLiteral("保存"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    const QString line = QStringLiteral("已保存：%1").arg(paths::shown(h.native));
    for (int n = 1; n <= 2; ++n) {
        h.ms().AddLine({0, 0, 0}, {double(n), 0, 0});
        save->trigger();
        EXPECT_TRUE(h.doc().Saved()) << n;
        EXPECT_EQ(h.history().count(line), n) << h.history().toStdString();
    }
    EXPECT_TRUE(h.history().endsWith(QStringLiteral("命令: "))) << "the prompt follows on its own line";
}

// Another program saved the file since it was read: the question says what
// each answer does, and the answer does it, in a save and in a close.
TEST(CadWindowFiles, TheChangedOnDiskQuestionDoesWhatItsAnswersSay)
{
    const QByteArray theirs = "  0\r\nEOF\r\n";
    const struct {
        const char* what;
        bool closing;
        const char* button;
        const char* saveAs; // the other name 否 offers in a save; "" to cancel that too
        bool overwritten, savedElsewhere, closed;
        const char* said;
    } cases[] = {
        {"save, 是 saves over", false, "Yes", "", true, false, false, "已保存：%1"},
        {"save, 否 offers another name", false, "No", "d:\\maps\\n.dxf", false, true, false, "未覆盖：%1"},
        {"save, 否 and no other name", false, "No", "", false, false, false, "未覆盖：%1"},
        {"save, 取消 does nothing", false, "Cancel", "", false, false, false, "未保存：%1"},
        {"close, 是 saves over and closes", true, "Yes", "", true, false, true, "已保存：%1"},
        {"close, 否 closes without saving", true, "No", "", false, false, true, "未保存：%1"},
        {"close, 取消 goes back", true, "Cancel", "", false, false, false, "未关闭：%1"},
    };
    for (const auto& c : cases) {
        SavedSheet h;
        test::writeBytes(h.native, theirs); // another copy on the shared drive saved meanwhile
        if (c.closing)
            h.home.answer(QStringLiteral("button"), QStringLiteral("Yes")); // save the changes
        h.home.answer(QStringLiteral("button"), QString::fromLatin1(c.button));
        if (!c.closing && QString::fromLatin1(c.button) == QLatin1String("No"))
            h.home.answer(QStringLiteral("save"), QString::fromLatin1(c.saveAs));
        if (c.closing)
            fileAction(h.win, QStringLiteral("关闭"))->trigger();
        else
            h.win.saveDrawing();
        const QJsonArray shown = h.home.ui.messages();
        ASSERT_EQ(shown.size(), c.closing ? 2 : 1) << c.what;
        const QString question = shown.last().toObject()[QStringLiteral("text")].toString();
        EXPECT_TRUE(question.startsWith(QStringLiteral("文件“%1”已被其他程序修改。").arg(paths::shown(h.native))))
            << c.what << ": " << question.toStdString();
        for (const char* each : {"是：", "否：", "取消："})
            EXPECT_TRUE(question.contains(QString::fromUtf8(each))) << c.what << ": " << question.toStdString();
        EXPECT_EQ(shown.last().toObject()[QStringLiteral("buttons")].toString(), QStringLiteral("YesNoCancel"))
            << c.what;
        EXPECT_EQ(test::readBytes(h.native) != theirs, c.overwritten) << c.what;
        const QString elsewhere = paths::resolve(QStringLiteral("d:\\maps\\n.dxf"));
        EXPECT_EQ(QFileInfo::exists(elsewhere), c.savedElsewhere) << c.what;
        EXPECT_EQ(h.app.DocumentsCount() == 0, c.closed) << c.what;
        EXPECT_TRUE(h.history().contains(QString::fromUtf8(c.said).arg(paths::shown(h.native))))
            << c.what << "\n" << h.history().toStdString();
        if (c.savedElsewhere) {
            EXPECT_TRUE(h.history().contains(QStringLiteral("已保存：%1").arg(paths::shown(elsewhere)))) << c.what;
        }
        if (!c.closed && !c.overwritten && !c.savedElsewhere) {
            EXPECT_FALSE(h.doc().Saved()) << c.what << ": still to be saved";
        }
    }
}

TEST(CadWindowFiles, CloseTakesTheActiveDrawingWithTheSaveQuestion)
{
    const struct {
        const char* what;
        const char* button; // to "是否保存…"; "" when the drawing is unchanged
        bool closed;
    } cases[] = {
        {"unchanged: closed without a question", "", true},
        {"否: closed, the changes let go", "No", true},
        {"取消: kept", "Cancel", false},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        h.app.DocumentsAdd();
        Document& second = h.app.ActiveDocument();
        const QString name = second.Name();
        if (*c.button) {
            second.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
            h.home.answer(QStringLiteral("button"), QString::fromLatin1(c.button));
        }
        QAction* close = fileAction(h.win, QStringLiteral("关闭"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
        close->trigger();
        EXPECT_EQ(h.home.ui.messages().size(), *c.button ? 1 : 0) << c.what;
        EXPECT_EQ(h.app.DocumentsCount(), c.closed ? 1 : 2) << c.what;
        if (c.closed) {
            EXPECT_NE(h.win.scene().document(), &second) << c.what << ": the window shows another drawing";
            EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("已关闭：%1").arg(name)))
                << c.what;
        }
    }
}

TEST(CadWindowFiles, TheStatusBarReadsThePointerAtTheDrawingsPrecision)
{
    const struct {
        const char* what;
        int luprec;
        Point at;
        const char* reads;
    } cases[] = {
        {"four places", 4, {12.34567, 56.78912, 0}, "12.3457, 56.7891"},
        {"two places", 2, {12.34567, 56.78912, 0}, "12.35, 56.79"},
        {"no places", 0, {12.6, 56.2, 0}, "13, 56"},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        // a view where the point lies on the pixel (100, 100): the pointer is known to a pixel only
        ViewTransform v = h.win.view()->view();
        v.scale = 4;
        v.cx = c.at.x - (100 - v.width / 2.0) / 4;
        v.cy = c.at.y - (v.height / 2.0 - 100) / 4;
        h.win.view()->setView(v);
        h.doc().SetVariable(QStringLiteral("LUPREC"), c.luprec);
        const QPoint at(100, 100);
        QMouseEvent move(QEvent::MouseMove, at, h.win.view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.win.view(), &move);
        EXPECT_EQ(h.win.coordinateReadout()->text(), QString::fromLatin1(c.reads)) << c.what;
    }
    // the snapped point while the marker shows
    Host h;
    h.ms().AddLine({10, 10, 0}, {60, 10, 0});
    h.showing({0, 0}, {100, 100});
    h.doc().SetVariable(QStringLiteral("OSMODE"), 1);
    QString read;
    h.person.then([&] {
        const QPoint at = (h.win.view()->toScreen({10, 10, 0}) + QPointF(4, -3)).toPoint();
        QMouseEvent move(QEvent::MouseMove, at, h.win.view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.win.view(), &move);
        read = h.win.coordinateReadout()->text();
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    EXPECT_THROW(h.doc().Utility().GetPoint(QStringLiteral("指定点:")), RunError);
    EXPECT_EQ(read, QStringLiteral("10.0000, 10.0000"));
}
