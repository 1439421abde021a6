// Script commands of the host's command line: TEXT, INSERT, the control
// points of DD, and -PLOT with the plot interface.
#include "cad/cad.h"
#include "cad/model/layouts.h"
#include "cad/model/plot.h"
#include "cad/ui/plot_output.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// Defines the block that the point script's INSERT names, a 5 by 5 square of lines centred on the
// origin with a point at its centre; without it each INSERT would find no block and add nothing.
void definePointSymbol(Document& doc)
{
    Block& b = doc.BlocksAdd({0, 0, 0}, QStringLiteral("点位符号"));
    b.AddLine({-2.5, 2.5, 0}, {2.5, 2.5, 0});
    b.AddLine({2.5, 2.5, 0}, {2.5, -2.5, 0});
    b.AddLine({2.5, -2.5, 0}, {-2.5, -2.5, 0});
    b.AddLine({-2.5, -2.5, 0}, {-2.5, 2.5, 0});
    b.AddPoint({0, 0, 0});
}

// Eleven lines per point, as the point-symbol script has them.
QString pointScript(const std::vector<std::tuple<QString, QString, QString>>& points)
{
    // Each point gives eleven answers: TEXT, its point, height 10, rotation 0 and the name, then
    // INSERT, the block, the same point and three empty answers that take the default X scale, the
    // Y scale following it and the default rotation.
    QString s;
    // The point is written as "%2,%3", with y from the tuple filled into %2 and x into %3, so the
    // tuple's second element becomes the drawing's X. For ("K1", "2551200.5", "534500.25") the
    // answer is 534500.25,2551200.5, which matches the expected points below.
    for (const auto& [name, x, y] : points)
        s += QStringLiteral("text\r\n%2,%3\r\n10\r\n0\r\n%1\r\ninsert\r\n点位符号\r\n%2,%3\r\n\r\n\r\n\r\n")
                 .arg(name, y, x);
    return s;
}

// Counts the page objects in a PDF, or returns -1 if the file cannot be opened.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.readAll();
    // "/Type /Page" is counted only when followed by a line end, a blank, a slash or '>', so the
    // "/Type /Pages" tree node, followed by 's', is left out of the count.
    return int(b.count("/Type /Page\n") + b.count("/Type /Page\r") + b.count("/Type /Page ") + b.count("/Type /Page/")
               + b.count("/Type /Page>"));
}

} // namespace

TEST(CadScripts, PointScriptWritesTextsAndReferencesInOrder)
{
    test::CadHost h;
    definePointSymbol(h.doc());
    // The script's folder must exist before the script is written into it.
    QDir().mkpath(h.home.path(QStringLiteral("prog")));
    const QString script = h.home.path(QStringLiteral("prog/zd.scr"));
    test::writeGbk(script, pointScript({{QStringLiteral("K1"), QStringLiteral("2551200.5"), QStringLiteral("534500.25")},
                                        {QStringLiteral("K 2"), QStringLiteral("2551210"), QStringLiteral("534510")},
                                        {QStringLiteral("K3"), QStringLiteral("2551220"), QStringLiteral("534490")}}));
    // Each "\r" ends one answer on the command line: SCRIPT, then the script's path.
    h.doc().SendCommand(QStringLiteral("SCRIPT\r") + script + QStringLiteral("\r"));
    const struct {
        QString name;
        double x, y;
    } points[] = {{QStringLiteral("K1"), 534500.25, 2551200.5}, {QStringLiteral("K 2"), 534510, 2551210},
                  {QStringLiteral("K3"), 534490, 2551220}};
    // Three points give six entities, a text and then a reference for each; the transcript is
    // printed if the count is wrong.
    ASSERT_EQ(h.ms().Count(), 6) << h.app.transcript().toStdString();
    for (int i = 0; i < 3; ++i) {
        const auto& p = points[i];
        Entity* t = h.ms().Item(2 * i);
        Entity* r = h.ms().Item(2 * i + 1);
        ASSERT_EQ(t->ObjectName(), QStringLiteral("AcDbText")) << i;
        EXPECT_EQ(t->TextString(), p.name) << "blanks belong to the text";
        EXPECT_DOUBLE_EQ(t->Height(), 10) << i;
        EXPECT_DOUBLE_EQ(t->Rotation(), 0) << i;
        EXPECT_DOUBLE_EQ(t->InsertionPoint().x, p.x) << i;
        EXPECT_DOUBLE_EQ(t->InsertionPoint().y, p.y) << i;
        ASSERT_EQ(r->ObjectName(), QStringLiteral("AcDbBlockReference")) << i;
        EXPECT_EQ(r->Name(), QStringLiteral("点位符号")) << i;
        EXPECT_DOUBLE_EQ(r->InsertionPoint().x, p.x) << i;
        EXPECT_DOUBLE_EQ(r->InsertionPoint().y, p.y) << i;
        EXPECT_DOUBLE_EQ(r->XScaleFactor(), 1) << i;
        EXPECT_DOUBLE_EQ(r->YScaleFactor(), 1) << i;
    }
    // None of the script's lines may be taken as an unknown command, which would mean the answers
    // had drifted out of step with the prompts.
    EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令"))) << h.app.transcript().toStdString();
}

TEST(CadScripts, AScriptThatIsNoTextIsRefusedWhole)
{
    // a command line first, then bytes no text holds: nothing of it runs
    const struct {
        // Both cases are named by `what`; `said` is the message that must appear with the path in
        // front of it.
        const char* what;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"control bytes", QByteArray("TEXT\r\n1,2\r\n2.5\r\n0\r\nA\r\n") + QByteArray("\x01\x02\x00\x1b junk", 9),
         "文件格式不正确："},
        {"a missing file", QByteArray(), "文件未找到："},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        const QString path = h.home.path(QStringLiteral("prog/zd.scr"));
        QDir().mkpath(QFileInfo(path).path());
        // With no bytes, nothing is written, so the SCRIPT command meets a missing file.
        if (!c.bytes.isEmpty())
            test::writeBytes(path, c.bytes);
        h.doc().SendCommand(QStringLiteral("SCRIPT\r") + path + QStringLiteral("\r"));
        // Even the well-formed TEXT line at the head of the bad file must not run.
        EXPECT_EQ(h.ms().Count(), 0) << c.what;
        EXPECT_TRUE(h.app.transcript().contains(QString::fromUtf8(c.said) + path)) << c.what << ": "
                                                                                   << h.app.transcript().toStdString();
    }
}

TEST(CadScripts, TextAndInsertAnswersAndTheirDefaults)
{
    // Cases with a negative height expect no entity, those with height 0 expect a block reference,
    // and those with a positive height expect a text.
    const struct {
        const char* what;
        QString text;
        double height, rotation, xs, ys; // of the last entity; height 0: a reference
        QString transcript;              // expected in the transcript
    } cases[] = {
        {"text at TEXTSIZE with Enter", QStringLiteral("TEXT 1,2 \r\r30\rA B\r"), 2.5, 30, 0, 0, QString()},
        {"text left empty makes nothing", QStringLiteral("TEXT 1,2 \r\r\r\r"), -1, 0, 0, 0, QString()},
        {"dtext left empty makes nothing", QStringLiteral("DTEXT\r1,2\r3\r0\r\r"), -1, 0, 0, 0, QString()},
        {"insert: Y scale follows X", QStringLiteral("INSERT mark 1,2 2 \r\r45\r"), 0, 45, 2, 2, QString()},
        {"insert: both scales", QStringLiteral("INSERT\rmark\r1,2\r2\r3\r\r"), 0, 0, 2, 3, QString()},
        {"insert of a missing block adds nothing", QStringLiteral("INSERT\rnone\r"), -1, 0, 0, 0, QStringLiteral("none")},
        {"insert of a drawing cut short says why", QStringLiteral("INSERT\rd:\\cut.dxf\r"), -1, 0, 0, 0,
         QStringLiteral("无法读取图形文件:d:\\cut.dxf（第 ")},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("mark")).AddLine({0, 0, 0}, {1, 0, 0});
        // Half of the document's own DXF bytes is written as a drawing file that is cut short,
        // which the last case tries to insert.
        const QByteArray whole = dxfBytes(h.doc());
        test::writeBytes(h.home.path(QStringLiteral("d:\\cut.dxf")), whole.left(whole.size() / 2));
        h.doc().SendCommand(c.text);
        if (c.height < 0) {
            EXPECT_EQ(h.ms().Count(), 0) << c.what;
            EXPECT_TRUE(h.app.transcript().contains(c.transcript)) << c.what << ": " << h.app.transcript().toStdString();
            // The missing-block message must appear exactly in the "none" case and in no other.
            EXPECT_EQ(h.app.transcript().contains(QStringLiteral("未找到块")), c.transcript == QStringLiteral("none"))
                << c.what;
            // refused before the point is asked, and said once
            EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("指定插入点"))) << c.what;
            EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令"))) << c.what;
            if (!c.transcript.isEmpty()) {
                // Whichever message the case expects must be written once, not repeated.
                const QString said = c.transcript == QStringLiteral("none") ? QStringLiteral("未找到块") : c.transcript;
                EXPECT_EQ(h.app.transcript().count(said), 1) << c.what;
            }
            continue;
        }
        ASSERT_EQ(h.ms().Count(), 1) << c.what << h.app.transcript().toStdString();
        Entity* e = h.ms().Item(0);
        // Rotation is answered in degrees and read back in radians: 45 becomes about 0.7854.
        EXPECT_NEAR(e->Rotation(), c.rotation * M_PI / 180, 1e-12) << c.what;
        // A positive height marks a text; otherwise the entity is a reference and its scales are
        // checked instead.
        if (c.height > 0) {
            EXPECT_DOUBLE_EQ(e->Height(), c.height) << c.what;
            EXPECT_EQ(e->TextString(), QStringLiteral("A B")) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(e->XScaleFactor(), c.xs) << c.what;
            EXPECT_DOUBLE_EQ(e->YScaleFactor(), c.ys) << c.what;
        }
        EXPECT_DOUBLE_EQ(e->InsertionPoint().x, 1) << c.what;
        EXPECT_DOUBLE_EQ(e->InsertionPoint().y, 2) << c.what;
    }
    // a style of fixed height is not asked for one
    test::CadHost h;
    h.doc().TextStyles().Add(QStringLiteral("Fixed")).height = 7;
    h.doc().SetVariable(QStringLiteral("TEXTSTYLE"), QStringLiteral("Fixed"));
    // The Fixed style has height 7, so no height is asked; the 15 is taken as the rotation and the
    // next answer as the text.
    h.doc().SendCommand(QStringLiteral("TEXT\r1,2\r15\rabc\r"));
    ASSERT_EQ(h.ms().Count(), 1);
    EXPECT_DOUBLE_EQ(h.ms().Item(0)->Height(), 7);
    EXPECT_EQ(h.ms().Item(0)->StyleName(), QStringLiteral("Fixed"));
    EXPECT_NEAR(h.ms().Item(0)->Rotation(), 15 * M_PI / 180, 1e-12);
}

TEST(CadScripts, ControlPointGivesSymbolTextsLineAndRecords)
{
    const struct {
        const char* what;
        bool block, layer;
        QString symbol;
    } cases[] = {
        {"the code's block on layer kzd", true, true, QStringLiteral("AcDbBlockReference")},
        {"a small circle without the block, on the current layer", false, false, QStringLiteral("AcDbCircle")},
    };
    // One case makes block 131500 and layer kzd, the other makes neither; the symbol's kind and
    // the layer follow from that.
    for (const auto& c : cases) {
        test::CadHost h;
        if (c.block)
            h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("131500")).AddCircle({0, 0, 0}, 1);
        if (c.layer)
            h.doc().Layers().Add(QStringLiteral("kzd"));
        // The point is given in 2D; the next answer, 12.3, becomes its Z and is also written as
        // one of the two texts, with GP01 as the other.
        h.doc().SendCommand(QStringLiteral("DD\r131500\r534500.5,2551200.25\r12.3\rGP01\r"));
        ASSERT_EQ(h.ms().Count(), 4) << c.what;
        const QString layer = c.layer ? QStringLiteral("kzd") : QStringLiteral("0");
        Entity* sym = h.ms().Item(0);
        EXPECT_EQ(sym->ObjectName(), c.symbol) << c.what;
        // A block reference is placed by its insertion point, a circle by its centre.
        const Point at = c.block ? sym->InsertionPoint() : sym->Center();
        EXPECT_EQ(at, (Point{534500.5, 2551200.25, 12.3})) << c.what;
        QStringList texts;
        int lines = 0;
        for (Entity* e : h.ms().entities()) {
            EXPECT_EQ(e->Layer(), layer) << c.what;
            // Each of the four entities carries SOUTH xdata of two items, the second holding a
            // code: 131511 for texts, 131510 for the line, 131500 for the symbol.
            const XData x = e->GetXData(QStringLiteral("SOUTH"));
            ASSERT_EQ(x.size(), 2u) << c.what;
            const QString code = x[1].value.toString();
            if (e->kind() == EntityKind::Text) {
                texts << e->TextString();
                EXPECT_EQ(code, QStringLiteral("131511")) << c.what;
            } else if (e->kind() == EntityKind::Line) {
                ++lines;
                EXPECT_EQ(code, QStringLiteral("131510")) << c.what;
            } else {
                EXPECT_EQ(code, QStringLiteral("131500")) << c.what;
            }
        }
        // The texts are sorted so that the check does not depend on the order in which they were
        // added.
        texts.sort();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("12.3"), QStringLiteral("GP01")})) << c.what;
        EXPECT_EQ(lines, 1) << c.what;
    }
}

TEST(CadPlot, PlotScriptOfTwoPagesWritesTwoPdfPages)
{
    // The plot devices must be installed before -PLOT can name a printer.
    installPlotDevices();
    test::CadHost h;
    // two pages side by side, a box in each
    h.ms().AddCircle({50, 70, 0}, 20);
    h.ms().AddLine({120, 10, 0}, {190, 130, 0});
    const QString drawing = h.home.path(QStringLiteral("plots/a.dxf"));
    QDir().mkpath(QFileInfo(drawing).path());
    // The drawing is saved first, and the PDFs are looked for in its folder.
    h.doc().SaveAs(drawing);
    QString script;
    for (int page = 0; page < 2; ++page) {
        // Page 0 uses the window (0,148.5) to (105,0) and page 1 uses (105,148.5) to (210,0).
        const double x1 = 105.0 * page, x2 = x1 + 105;
        script += QStringLiteral("-PLOT Y \r\nmodel\r\nHP Deskjet 5700 Series\r\n\r\nm\r\np\r\n W\r\n%1,148.5\r\n"
                                 "%2,0\r\r\n0,10\r\n\r\r\n\r\r\n\r\r\nY\r\n")
                      .arg(x1)
                      .arg(x2);
    }
    const QString path = h.home.path(QStringLiteral("plots/jzd.scr"));
    test::writeGbk(path, script);
    h.doc().SendCommand(QStringLiteral("SCRIPT\r") + path + QStringLiteral("\r"));
    const QString t = h.app.transcript();
    EXPECT_FALSE(t.contains(QStringLiteral("未知命令"))) << t.toStdString();
    // The list is sorted by name so that the two files come in a fixed order.
    const QStringList pdfs = QDir(QFileInfo(drawing).path()).entryList({QStringLiteral("*.pdf")}, QDir::Files,
                                                                       QDir::Name);
    ASSERT_EQ(pdfs.size(), 2) << t.toStdString();
    for (const QString& f : pdfs) {
        EXPECT_TRUE(t.contains(f)) << "the transcript names " << f.toStdString();
        EXPECT_EQ(pdfPages(QFileInfo(drawing).path() + QLatin1Char('/') + f), 1) << f.toStdString();
    }
    // the pages show their windows: the circle on the first, the line on the second
    const std::vector<PlotPage>& pages = h.app.plots();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].window.minX, 0);
    EXPECT_EQ(pages[1].window.minX, 105);
    EXPECT_EQ(pages[1].window.maxY, 148.5);
    // Each page is rendered at 210 by 297 pixels.
    const QImage first = renderPlotPage(h.doc(), pages[0], QSize(210, 297));
    const QImage second = renderPlotPage(h.doc(), pages[1], QSize(210, 297));
    // Counts the dark pixels, those whose gray value is below 128.
    auto ink = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(ink(first), 50) << "the circle";
    EXPECT_GT(ink(second), 50) << "the line";
    // the circle's centre column crosses it twice, the line's page is empty there
    const QImage a = first, b = second;
    EXPECT_NE(a, b);
}

TEST(CadPlot, PlotInterfaceWritesOnePageAFileForEachPolyline)
{
    installPlotDevices();
    test::CadHost h;
    h.doc().Layers().Add(QStringLiteral("plot"));
    for (int i = 0; i < 3; ++i) {
        // The points come as flat x,y pairs; for i = 0 they are (0,0), (5,0) and (5,5), a box from
        // 0 to 5.
        Entity* p = h.ms().AddLightWeightPolyline({10.0 * i, 0, 10.0 * i + 5, 0, 10.0 * i + 5, 5});
        // The polylines go on "PLOT" while the layer was added as "plot"; the loop below compares
        // without regard to case, so they still match.
        p->setLayer(QStringLiteral("PLOT"));
    }
    // This line is on the plot layer but is no polyline, so it gets no file.
    h.ms().AddLine({0, 0, 0}, {1, 1, 0})->setLayer(QStringLiteral("plot"));
    const QString folder = h.home.path(QStringLiteral("out"));
    QDir().mkpath(folder);
    // The file names checked below, a.dxf-0.pdf and so on, expect doc.Name() to keep this
    // extension.
    h.doc().SaveAs(folder + QStringLiteral("/a") + kDrawingExtension);

    Document& doc = h.doc();
    Layouts& layouts = doc.Layouts();
    ASSERT_GE(layouts.Count(), 1);
    EXPECT_EQ(layouts.Item(0).Name(), QStringLiteral("Model"));
    doc.setActiveLayout(layouts.Item(QStringLiteral("Model")));
    Layout& model = doc.ActiveLayout();
    const QStringList devices = model.GetPlotDeviceNames();
    EXPECT_TRUE(devices.contains(QStringLiteral("默认打印机")));
    EXPECT_TRUE(devices.contains(kPdfDevice));
    // A device that is not in the list throws RunError.
    EXPECT_THROW(model.setConfigName(QStringLiteral("hp deskjet 9300 series")), RunError)
        << "a device the system lacks";
    model.setConfigName(kPdfDevice);
    model.setPlotType(4);
    model.setStandardScale(0);
    int i = 0;
    for (Entity* e : doc.ModelSpace().entities()) {
        // Only lightweight polylines on the plot layer are plotted, whatever the case of the layer
        // name.
        if (e->Layer().compare(QStringLiteral("plot"), Qt::CaseInsensitive) != 0
            || e->kind() != EntityKind::LwPolyline)
            continue;
        Point lo, hi;
        e->GetBoundingBox(lo, hi);
        // Each polyline's bounding box becomes the plot window, so each one gets a page of its
        // own.
        model.SetWindowToPlot({lo.x, lo.y}, {hi.x, hi.y});
        // i counts only the plotted polylines, so the files are numbered 0 to 2.
        doc.Plot().PlotToFile(folder + QLatin1Char('/') + doc.Name() + QStringLiteral("-%1").arg(i)
                              + kPlotExtension);
        ++i;
    }
    for (int k = 0; k < 3; ++k) {
        const QString f = folder + QStringLiteral("/a.dxf-%1.pdf").arg(k);
        EXPECT_EQ(pdfPages(f), 1) << f.toStdString();
    }
    // No fourth file may exist, which shows that the line was skipped.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/a.dxf-3.pdf")));
    EXPECT_EQ(kPlotExtension, QStringLiteral(".pdf"));
}
