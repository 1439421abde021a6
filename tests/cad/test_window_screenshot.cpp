// Pictures of the CAD host window for a person to look at, written beside
// the test binary: the window over a small survey sheet (Chinese texts,
// polylines with bulges and widths, a control-point block), the box that
// says why a drawing was refused, and a large drawing's window while it loads. Run it under Xvfb with QT_QPA_PLATFORM=xcb
// to see the real window frame.
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/ui/cad_view.h"
#include "cad/ui/cad_window.h"
#include "platform/ui/qt_ui.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

QString picturePath(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

} // namespace

TEST(CadWindowPicture, FixtureSheet)
{
    test::TempHome home;
    Application app;
    home.context.setCad(&app);
    CadHostWindow win(app, home.ui);
    win.resize(1280, 860);
    home.answerOpen({test::fixture(QStringLiteral("fixtures/cadwin_sheet.dxf"))});
    win.openDrawing();
    ASSERT_EQ(home.ui.messages().size(), 0);
    ConnectToAutoCAD(home.context, {Forward::Visible, Forward::Activate});
    app.ZoomExtents();
    QApplication::processEvents();

    const QImage shot = win.grab().toImage();
    const QString out = picturePath("cadwin_sheet.png");
    ASSERT_TRUE(shot.save(out));
    std::cout << "picture: " << out.toStdString() << std::endl;

    // what must be in it: every colour the sheet uses
    const QImage view = win.view()->renderImage();
    for (int aci : {1, 3, 4, 5, 6, 7}) {
        bool seen = false;
        for (int y = 0; y < view.height() && !seen; ++y)
            for (int x = 0; x < view.width() && !seen; ++x)
                seen = (view.pixel(x, y) & 0xffffff) == (aciColour(aci) & 0xffffff);
        EXPECT_TRUE(seen) << "colour " << aci;
    }
    EXPECT_GT(win.scene().lastStats().texts, 10);
}

TEST(CadWindowPicture, RefusalBox)
{
    test::TempHome home;
    Application app;
    home.context.setCad(&app);
    QtUi ui;
    CadHostWindow win(app, ui);
    const QString folder = home.root() + QStringLiteral("/") + QString(QStringLiteral("外业测量成果资料")).repeated(6);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/layer.dxf");
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("fixtures/fuzz/dxf_layer_not_gbk.dxf")), file));
    const QString out = picturePath("cadwin_refusal.png");
    bool saved = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved = box->grab().toImage().save(out);
            box->accept();
        }
    });
    win.startOrShow(file);
    ASSERT_TRUE(saved);
    std::cout << "picture: " << out.toStdString() << std::endl;
}

TEST(CadWindowPicture, LoadingWindow)
{
    test::TempHome home;
    Application app;
    home.context.setCad(&app);
    CadHostWindow win(app, home.ui);
    win.resize(1024, 720);
    const QString file = home.root() + QStringLiteral("/测区地形图.dxf");
    {
        Document big(nullptr);
        for (int i = 0; i < 50000; ++i)
            big.ModelSpace().AddLine({double(i), 0, 0}, {double(i), 10, 0});
        writeDxf(big, file);
    }
    win.setProgressDelay(0);
    const QString out = picturePath("cadwin_loading.png");
    bool saved = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* panel = win.view()->progressPanel(); !saved && panel && panel->isVisible())
            saved = win.grab().toImage().save(out);
    });
    watch.start(0);
    win.startOrShow(file);
    watch.stop();
    ASSERT_TRUE(saved);
    std::cout << "picture: " << out.toStdString() << std::endl;
}
