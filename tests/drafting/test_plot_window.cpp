// The plot window's operations: one file per polyline of a layer or
// reference of a block, and all layouts.
#include "drafting/plot_window.h"
#include "drafting/ui/plotdwg.h"
#include "drafting_host.h"
#include "cad/ui/plot_output.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::u;

namespace {

// A host with the plot devices installed and the drawing named d:\a.dxf, so output names are built
// from "a.dxf". written() lists only the files in c:\Test, sorted by name.
struct PlotHost : test::DraftingHost {
    PlotHost()
    {
        installPlotDevices();
        doc().setFullName(home.path(QStringLiteral("d:\\a.dxf")));
    }
    QStringList written() const
    {
        return QDir(home.path(QStringLiteral("c:\\Test"))).entryList(QDir::Files, QDir::Name);
    }
};

} // namespace

// Layer "0" holds three squares, giving numbered files from 0. The plain line yields no file. The
// layer name matches in any letter case, so "WALLS" finds the square on "walls". An unknown layer
// writes nothing. In every case, even with no files, the layout plot type must end at 4,
// BACKGROUNDPLOT at 2 and the window state at 3.
TEST(PlotWindow, OneFilePerPolylineOfTheLayer)
{
    const struct {
        const char* name;
        const char* layer;
        QStringList files;
    } cases[] = {
        {"layer 0", "0", {"a.dxf-0.pdf", "a.dxf-1.pdf", "a.dxf-2.pdf"}},
        {"any letter case", "WALLS", {"a.dxf-0.pdf"}},
        {"no such layer", "none", {}},
    };
    for (const auto& c : cases) {
        PlotHost h;
        h.square(0, 0, 10);
        h.ms().AddLine({0, 0, 0}, {50, 50, 0});
        h.square(20, 0, 10);
        h.square(40, 0, 5);
        h.doc().Layers().Add(QStringLiteral("walls"));
        h.square(60, 0, 5)->setLayer(QStringLiteral("walls"));
        drafting::PlotWindow w(h.context);
        w.PlotAllPlotRgn(QString::fromLatin1(c.layer));
        EXPECT_EQ(h.written(), c.files) << c.name;
        // Plots and files are counted against each other. Each recorded plot goes to the default
        // printer with a valid window.
        EXPECT_EQ(int(h.app.plots().size()), int(c.files.size())) << c.name;
        for (const PlotPage& p : h.app.plots()) {
            EXPECT_EQ(p.device, kDefaultPrinter) << c.name;
            EXPECT_TRUE(p.window.valid()) << c.name;
        }
        EXPECT_EQ(h.doc().ActiveLayout().PlotType(), 4) << c.name;
        EXPECT_EQ(h.doc().GetVariable(QStringLiteral("BACKGROUNDPLOT")).toInt(), 2) << c.name;
        EXPECT_EQ(h.app.WindowState(), 3) << c.name;
    }
}

// The block is defined as "CIR", and references to "CIR" and "cir" are both matched by "Cir",
// giving two files. The second plot's window begins at x 47: the reference at x 50 minus the
// circle's radius 3. It goes to the PDF device, and the application is never activated.
TEST(PlotWindow, BlockReferencesOnTheFileDeviceWithoutConnecting)
{
    PlotHost h;
    h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("CIR")).AddCircle({0, 0, 0}, 3);
    h.ms().InsertBlock({0, 0, 0}, QStringLiteral("CIR"), 1, 1, 1, 0);
    h.square(0, 0, 10);
    h.ms().InsertBlock({50, 0, 0}, QStringLiteral("cir"), 1, 1, 1, 0);
    drafting::PlotWindow w(h.context);
    w.PlotAllPlotBlk(QStringLiteral("Cir"));
    EXPECT_EQ(h.written(), (QStringList{QStringLiteral("a.dxf-0.pdf"), QStringLiteral("a.dxf-1.pdf")}));
    ASSERT_EQ(h.app.plots().size(), 2u);
    EXPECT_EQ(h.app.plots()[1].device, kPdfDevice);
    EXPECT_DOUBLE_EQ(h.app.plots()[1].window.minX, 47);
    EXPECT_EQ(h.app.activations(), 0);
}

// Plotting all layouts writes one a.pdf, named from the drawing without its ".dxf". Clicking the
// form's cmd2 adds a.dxf-0.pdf for the one square and shows no message.
TEST(PlotWindow, LayoutsIntoTheTestFolderAndButtons)
{
    PlotHost h;
    h.square(0, 0, 10);
    drafting::PlotWindow w(h.context);
    w.PlotAllLayouts();
    EXPECT_EQ(h.written(), QStringList{QStringLiteral("a.pdf")});

    drafting::Plotdwg form(h.context);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form3"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("cmd1"))->text(), u("确定"));
    form.findChild<QPushButton*>(QStringLiteral("cmd2"))->click();
    EXPECT_EQ(h.written(),
              (QStringList{QStringLiteral("a.dxf-0.pdf"), QStringLiteral("a.pdf")}));
    EXPECT_TRUE(h.ui.messages().isEmpty());
}

// A folder where a plot file belongs is neither replaced nor written into:
// the plot fails and names the path.
TEST(PlotWindow, AFolderNamedAsThePlotFileIsSaid)
{
    // The polyline case names the full blocked file. The layouts case names only the folder with a
    // trailing backslash. Both messages use an upper-case drive letter and give error 75 after a
    // carriage return.
    const struct {
        const char* name;
        const char* folder; // below c:\Test
        void (*plot)(drafting::PlotWindow&);
        const char* said;
    } cases[] = {
        {"a polyline's file", "a.dxf-0.pdf", [](drafting::PlotWindow& w) { w.PlotAllPlotRgn(QStringLiteral("0")); },
         "无法写入:C:\\Test\\a.dxf-0.pdf\r错误号: 75"},
        {"the layouts' file", "a.pdf", [](drafting::PlotWindow& w) { w.PlotAllLayouts(); },
         "无法写入:C:\\Test\\\r错误号: 75"},
    };
    for (const auto& c : cases) {
        PlotHost h;
        h.square(0, 0, 10);
        const QString folder = h.home.path(QStringLiteral("c:\\Test\\") + QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder)) << c.name;
        drafting::PlotWindow w(h.context);
        c.plot(w);
        EXPECT_EQ(test::messageTexts(h.ui), QStringList{u(c.said)}) << c.name;
        // The folder must stay empty. written() is also empty, since it lists files only and skips
        // the blocking folder.
        EXPECT_TRUE(QDir(folder).isEmpty()) << c.name << ": nothing written inside";
        EXPECT_TRUE(h.written().isEmpty()) << c.name;
    }
}

TEST(PlotWindow, WithoutAHostTheStandardMessageOnce)
{
    test::TempHome home;
    drafting::PlotWindow w(home.context);
    w.cmd2_Click();
    w.cmd1_Click();
    w.PlotAllPlotBlk(QStringLiteral("x"));
    w.PlotAllLayouts();
    w.ListPrinters();
    // Five calls without a host produce exactly two copies of the standard message; the other
    // three calls add none.
    EXPECT_EQ(test::messageTexts(home),
              (QStringList{u("AutoCAD 没有运行或版本不符合！"), u("AutoCAD 没有运行或版本不符合！")}));
}
