// The drawing window started for a drawing, as "kelvor --cad x.dxf" starts
// it: the new drawing the host opens with does not stay beside it.
#include "cad/ui/cad_window.h"
#include "cad_host.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;

TEST(WindowStart, TheNewDrawingGivesWayToTheOneAskedForUntouched)
{
    const struct {
        const char* what;
        bool drawnOn;       // the new drawing was drawn on first
        const char* asked;  // the drawing asked for
        QStringList names;  // the open drawings after
    } cases[] = {
        {"a drawing asked for", false, "d:\\maps\\a.dxf", {QStringLiteral("a.dxf")}},
        {"the new drawing drawn on stays", true, "d:\\maps\\a.dxf",
         {QStringLiteral("Drawing1.dxf"), QStringLiteral("a.dxf")}},
        {"a drawing that does not open", false, "d:\\maps\\missing.dxf", {QStringLiteral("Drawing1.dxf")}},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        CadHostWindow win(h.app, h.home.ui);
        QDir().mkpath(h.home.path(QStringLiteral("d:\\maps")));
        test::writeGbk(h.home.path(QStringLiteral("d:\\maps\\a.dxf")),
                       QStringLiteral("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
        if (c.drawnOn)
            h.ms().AddLine({0, 0, 0}, {1, 1, 0});
        if (QString::fromUtf8(c.asked).contains(QStringLiteral("missing")))
            h.home.answer(QStringLiteral("button"), QStringLiteral("OK"));
        win.startOrShow(QString::fromUtf8(c.asked));
        QApplication::processEvents();
        QStringList names;
        for (int i = 0; i < h.app.DocumentsCount(); ++i)
            names << h.app.DocumentsItem(i).Name();
        EXPECT_EQ(names, c.names) << c.what;
    }
}
