/*
 * Toolbar, floating-bar and CAD-menu commands for the host. Small pure helpers map toolbar
 * captions to command names, toggle the compact toolbar by its tag, pick the menu a floating-bar
 * tag shows, and place or snap that bar on screen. The Context-taking handlers connect to the CAD
 * host, merge dropped files into watch.txt and add a popup to the CAD menu bar.
 * registerBarCommands binds two handlers under the names the menu table gives their items.
 */
#include "bars.h"

#include "shell_commands.h"

#include "cad/cad.h"
#include "platform/commands.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QFileInfo>

#include <map>

namespace kelvor::app {

// ---------------------------------------------------------------- Toolbar1

QString compactKey()
{
    return QStringLiteral("参数设定");
}

QString toolbarItem(const QString& key)
{
    // Built once, on the first call. An indexed value such as "shengchenglinshikuai(0)" has the
    // form itemKey gives an indexed menu element, and an unknown caption (empty included) yields
    // an empty string.
    static const std::map<QString, QString> items = {
        {QStringLiteral("浮动条"), QStringLiteral("openfudongqiao")},
        {QStringLiteral("多义线加点"), QStringLiteral("lwpolyinsertpoint")},
        {QStringLiteral("打点检测"), QStringLiteral("fangfano2")},
        {QStringLiteral("三点地物"), QStringLiteral("sdcassobj")},
        {QStringLiteral("文字修改"), QStringLiteral("texttools")},
        {QStringLiteral("规范文字注记"), QStringLiteral("crooslinetext")},
        {QStringLiteral("建立临时块"), QStringLiteral("shengchenglinshikuai(0)")},
        {QStringLiteral("插入临时块"), QStringLiteral("shengchenglinshikuai(1)")},
        {QStringLiteral("坐标标注"), QStringLiteral("zhuobiaozhuji")},
        {QStringLiteral("修改线型宽度"), QStringLiteral("polylinewidth")},
    };
    auto it = items.find(key);
    return it == items.end() ? QString() : it->second;
}

CompactSwitch compactSwitch(const QString& tag)
{
    CompactSwitch s;
    // Tags toggle: "0" gives the compact, topmost layout and hands back the tag "1", while "1"
    // restores the normal caption and height and hands back "0". Any other tag returns the switch
    // as default-constructed.
    if (tag == QLatin1String("0")) {
        s.change = true;
        s.topmost = true;
        s.caption = QStringLiteral("横向工具条");
        s.compactHeight = true;
        s.tag = QStringLiteral("1");
    } else if (tag == QLatin1String("1")) {
        s.change = true;
        s.topmost = false;
        s.caption = QStringLiteral("Kelvor2007");
        s.compactHeight = false;
        s.tag = QStringLiteral("0");
    }
    return s;
}

// ---------------------------------------------------------------- floating bar

QString floatMenuName(const QString& formTag)
{
    // The names returned are top-level menus of the menu table. An empty tag counts as "0", and
    // any tag other than "0" to "2" gives an empty name.
    if (formTag.isEmpty() || formTag == QLatin1String("0"))
        return QStringLiteral("south");
    if (formTag == QLatin1String("1"))
        return QStringLiteral("guangwugaoshu");
    if (formTag == QLatin1String("2"))
        return QStringLiteral("tools");
    return QString();
}

QPoint floatBarHome(const QSize& screen, const QSize& bar)
{
    // The bar sits flush right and 500 pixels above the bottom edge: a 1920x1080 screen and a
    // 300x40 bar give (1620, 540).
    return {screen.width() - bar.width(), screen.height() - bar.height() - 500};
}

QPoint snapFloatBar(const QPoint& topLeft, const QSize& bar, const QSize& screen)
{
    // Each edge snaps within a 200-pixel band, in a fixed order: with a 1920x1080 screen and a
    // 300x40 bar, (1500, 100) becomes (1620, 0).
    int left = topLeft.x();
    int top = topLeft.y();
    // in this order: the bottom rule wins over the top one on a tiny screen
    if (top < 200)
        top = 0;
    if (left < 200)
        left = 0;
    if (left > screen.width() - bar.width() - 200)
        left = screen.width() - bar.width();
    // On a screen shorter than the bar height plus 500, this limit is negative. For example, a
    // screen height of 500 with a 40-high bar moves a top already snapped to 0 up to -40.
    if (top > screen.height() - bar.height() - 500)
        top = screen.height() - bar.height() - 500;
    return {left, top};
}

void openfudongqiao_Click(Context& ctx)
{
    openForm(ctx, QStringLiteral("float"));
}

void floatHandOver(Context& ctx)
{
    // The returned application is discarded, and failure is silent, so nothing follows either way.
    cad::ConnectToAutoCAD(ctx, cad::kFullForward, cad::ConnectFailure::Silent);
}

void floatExit(Context& ctx)
{
    // The host keeps running; nothing is stored.
    ctx.state().ended = true;
}

void joinDroppedFiles(Context& ctx, const QStringList& files)
{
    // Each readable dropped file adds its lines, in drop order, to this one scratch file. The file
    // opens in a text window only when the whole write committed.
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    try {
        TextWriter out(watch);
        for (const QString& file : files) {
            QStringList lines;
            try {
                // a folder is a name that cannot be read, told by its number
                if (QFileInfo(paths::resolve(file)).isDir())
                    raise(err::PathFileAccess);
                // A folder and a read error share one path: toldBadData gets the first chance to
                // report, otherwise the error number and the Windows path are shown.
                lines = readDataLines(file);
            } catch (const RunError& e) {
                // One bad file must not cost the user the others.
                if (!toldBadData(ctx.ui(), e, paths::toWindows(file)))
                    ctx.ui().message(QStringLiteral("错误:%1\r%2").arg(e.number()).arg(paths::toWindows(file)),
                                     QString(), Icon::Critical);
                continue;
            }
            for (const QString& line : lines)
                out.writeLine(line);
        }
        // A failure here, or when opening the writer, reports only the error number and skips the
        // text window.
        out.commit();
    } catch (const RunError& e) {
        ctx.ui().message(QStringLiteral("错误:%1").arg(e.number()), QString(), Icon::Critical);
        return;
    }
    ctx.ui().openTextWindow(watch);
}

// ---------------------------------------------------------------- CAD menu

void CADtogongjulan_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(
        ctx, {cad::Forward::Visible, cad::Forward::Maximise, cad::Forward::Activate}, cad::ConnectFailure::Standard);
    if (!app)
        return;

    // Two ESC characters lead each macro, as ^C^C does in AutoCAD menus, cancelling any command in
    // progress.
    const QString esc2 = QString(2, QChar(27));
    const struct {
        const char* label;
        const char* macro;
        const char* help;
    } items[] = {
        {"&T图像透明度", "_transparency ", "用来控制图像的透明/Kelvor"},
        {"&K图像框架", "_imageframe ", "打开或关闭图像的框架/Kelvor"},
    };

    cad::MenuGroup* group = nullptr;
    cad::PopupMenu* menu = nullptr;
    // Pointers start null, so a host call that fails inside cad::attempt leaves them null and the
    // steps needing them are skipped.
    cad::attempt([&] { group = &app->MenuGroupsItem(0); });
    cad::attempt([&] {
        if (group)
            menu = &group->MenusAdd(QStringLiteral("集成功能"));
    });
    if (!menu)
        return;
    for (const auto& it : items) {
        cad::MenuItem* item = nullptr;
        cad::attempt([&] {
            // Count() + 1 appends after the existing items, keeping the table's order.
            item = &menu->AddMenuItem(menu->Count() + 1, QString::fromUtf8(it.label), esc2 + QString::fromUtf8(it.macro));
        });
        cad::attempt([&] {
            if (item)
                item->HelpString = QString::fromUtf8(it.help);
        });
    }
    cad::attempt([&] { menu->AddSeparator(menu->Count()); });
    // The popup goes after the bar's last menu.
    cad::attempt([&] { menu->InsertInMenuBar(app->MenuBarCount() + 1); });
}

void registerBarCommands(CommandRegistry& registry)
{
    // These names match the app-owned items of the same names in the menu table's file menu.
    registry.add(QStringLiteral("openfudongqiao"), openfudongqiao_Click);
    registry.add(QStringLiteral("CADtogongjulan"), CADtogongjulan_Click);
}

} // namespace kelvor::app
