// DIST, ZOOM, PAN, REDRAW and REGEN: measuring and looking, no change to
// the drawing.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "routines/routines.h"

#include <cmath>
#include <numbers>

namespace kelvor::cad::cmd {

namespace {

Application* hostOf(CommandInput& in)
{
    return dynamic_cast<Application*>(in.document().host());
}

} // namespace

// The whole-circle bearing from north, clockwise, of a step of dEast and
// dNorth, as degrees, minutes and seconds to a tenth ("45°00′00.0″").
QString surveyBearing(double dEast, double dNorth)
{
    double deg = std::atan2(dEast, dNorth) * 180 / std::numbers::pi;
    if (deg < 0)
        deg += 360;
    // rounded once, in tenths of a second, so that 59.95″ carries
    qint64 tenths = qint64(std::llround(deg * 36000));
    if (tenths >= 360LL * 36000)
        tenths -= 360LL * 36000;
    const qint64 d = tenths / 36000, m = tenths / 600 % 60, s = tenths % 600;
    return QStringLiteral("%1°%2′%3.%4″")
        .arg(d)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s / 10, 2, 10, QLatin1Char('0'))
        .arg(s % 10);
}

// DIST: two points; the distance, the bearing and the steps in the survey
// order (X north, Y east).
QString distReport(const Point& a, const Point& b)
{
    const double dE = b.x - a.x, dN = b.y - a.y;
    const double d = std::hypot(dE, dN);
    // points far apart can step past the largest number: that figure is not given
    auto figure = [](double v) {
        return std::isfinite(v) ? QString::number(v, 'f', 4) : QStringLiteral("数值超出范围。");
    };
    const QString bearing = std::isfinite(dE) && std::isfinite(dN) ? surveyBearing(dE, dN) : figure(HUGE_VAL);
    return QStringLiteral("距离 = %1，方位角 = %2\r\nΔX = %3，ΔY = %4\r\n").arg(figure(d), bearing, figure(dN), figure(dE));
}

namespace {

void distCommand(CommandInput& in)
{
    const Reply a = ask(in, Question::point(QStringLiteral("指定第一点:")).asWord());
    if (!a.point)
        return;
    const Reply b = ask(in, Question::point(QStringLiteral("指定第二点:")).asWord().from(&*a.point));
    if (!b.point)
        return;
    if (DocumentHost* host = in.document().host())
        host->appendTranscript(distReport(*a.point, *b.point));
}

// The view scaled about its centre; false when that view is past the
// numbers a drawing can hold.
bool zoomBy(Application& app, double factor)
{
    const Box v = app.currentView();
    if (!v.valid() || !(factor > 0))
        return true;
    const double cx = (v.minX + v.maxX) / 2, cy = (v.minY + v.maxY) / 2;
    const double hw = (v.maxX - v.minX) / 2 / factor, hh = (v.maxY - v.minY) / 2 / factor;
    const Point lo{cx - hw, cy - hh, 0}, hi{cx + hw, cy + hh, 0};
    if (!isFinite(lo) || !isFinite(hi) || !(hi.x > lo.x) || !(hi.y > lo.y))
        return false;
    app.ZoomWindow(lo, hi);
    return true;
}

// ZOOM: E extents (A all, the same here), W a window, P the previous view,
// a number (or nX) a factor of the view shown, a point the window's first corner.
void zoomCommand(CommandInput& in)
{
    Application* app = hostOf(in);
    const QStringList keywords{QStringLiteral("All"), QStringLiteral("Extents"), QStringLiteral("Previous"),
                               QStringLiteral("Window")};
    while (true) {
        // a factor (nX) is read here, and so is what is said when it is none
        const Reply a = ask(in, Question::point(QStringLiteral("指定窗口的角点，输入比例因子 (nX)，或者 "
                                                               "[全部(A)/范围(E)/上一个(P)/窗口(W)] <范围>:"))
                                    .taking(keywords)
                                    .asWord()
                                    .askedOnce());
        const QString t = a.given.kind == Input::Kind::Text ? a.typed : QString();
        const QString& k = a.keyword;
        if (a.isEnter() || k == QLatin1String("All") || k == QLatin1String("Extents")) {
            if (app)
                app->ZoomExtents();
            return;
        }
        if (k == QLatin1String("Previous")) {
            if (app && !app->ZoomPrevious())
                in.document().host()->appendTranscript(QStringLiteral("没有保存上一个视图。\r\n"));
            return;
        }
        std::optional<Point> first = a.point;
        if (k == QLatin1String("Window") || first) {
            if (!first)
                first = *ask(in, Question::point(QStringLiteral("指定第一个角点:")).asWord().needed()).point;
            const Point second = *ask(in, Question::point(QStringLiteral("指定对角点:")).asWord().needed()).point;
            if (app)
                app->ZoomWindow(*first, second);
            return;
        }
        QString n = t;
        if (n.endsWith(QLatin1Char('x'), Qt::CaseInsensitive))
            n.chop(1);
        if (const std::optional<double> f = numberOf(n); f && *f > 0 && (!app || zoomBy(*app, *f)))
            return;
        in.document().host()->appendTranscript(
            looksNumeric(n) ? kInvalidNumber + QStringLiteral("\r\n") : QStringLiteral("需要点或选项关键字。\r\n"));
    }
}

// PAN: the drawing moves from the base point to the second point.
void panCommand(CommandInput& in)
{
    const Point base = *ask(in, Question::point(QStringLiteral("指定基点或位移:")).asWord().needed()).point;
    Application* app = hostOf(in);
    while (true) {
        const Reply a = ask(in, Question::point(QStringLiteral("指定第二点:")).asWord().from(&base));
        const Point to = a.point ? *a.point : Point{2 * base.x, 2 * base.y, 0};
        const Box v = app ? app->currentView() : Box{};
        if (!v.valid())
            return;
        const double dx = to.x - base.x, dy = to.y - base.y;
        const Point lo{v.minX - dx, v.minY - dy, 0}, hi{v.maxX - dx, v.maxY - dy, 0};
        if (isFinite(lo) && isFinite(hi)) {
            app->ZoomWindow(lo, hi);
            return;
        }
        in.document().host()->appendTranscript(kInvalidNumber + QStringLiteral("\r\n"));
    }
}

void redrawCommand(CommandInput& in)
{
    if (Application* app = hostOf(in))
        app->Redraw();
}

void regenCommand(CommandInput& in)
{
    in.document().Regen(1);
    if (DocumentHost* host = in.document().host())
        host->appendTranscript(QStringLiteral("正在重生成模型。\r\n"));
}

// OSMODE typed: the running object snaps as the sum of their bits (1 ends,
// 2 midpoints, 4 centres, 8 nodes, 32 intersections, 64 insertion points,
// 128 perpendiculars, 512 nearest; 16384 keeps them off, as F3 does).
void osmodeCommand(CommandInput& in)
{
    Document& doc = in.document();
    const QString prompt = QStringLiteral("输入 OSMODE 的新值 <%1>:").arg(doc.GetVariable(QStringLiteral("OSMODE")).toInt());
    const Reply a = ask(in, Question::integer(prompt)
                                .fitting([](double v) { return v >= 0 && v <= 32767; })
                                .saying(QStringLiteral("需要 0 到 32767 之间的整数。")));
    if (!a.isEnter())
        doc.SetVariable(QStringLiteral("OSMODE"), a.integer());
}

} // namespace

CommandRows viewingRows()
{
    return {
        {QStringLiteral("DIST"), QStringLiteral("量两点的距离、方位角与坐标增量"),
         {CommandMenu::Modify, 2, QStringLiteral("距离(&D)")}, distCommand},
        {QStringLiteral("ZOOM"), QStringLiteral("缩放视图（范围、窗口、上一个、比例）"),
         {CommandMenu::Modify, 2, QStringLiteral("缩放视图(&Z)")}, zoomCommand},
        {QStringLiteral("PAN"), QStringLiteral("平移视图（基点，第二点）"),
         {CommandMenu::Modify, 2, QStringLiteral("平移(&A)")}, panCommand},
        {QStringLiteral("REDRAW"), QStringLiteral("重画视图"),
         {CommandMenu::Modify, 2, QStringLiteral("重画(&W)")}, redrawCommand},
        {QStringLiteral("REGEN"), QStringLiteral("重生成图形"),
         {CommandMenu::Modify, 2, QStringLiteral("重生成(&G)")}, regenCommand},
        {QStringLiteral("OSMODE"), QStringLiteral("对象捕捉模式（端点 1、中点 2、圆心 4、节点 8、交点 32、插入点 64、垂足 128、最近点 512 之和）"),
         {}, osmodeCommand},
    };
}

} // namespace kelvor::cad::cmd
