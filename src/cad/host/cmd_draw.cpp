// PLINE and CIRCLE: drawing by hand. Nothing is added until the command
// has every answer, so Esc leaves nothing half-made.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::cad::cmd {

namespace {

const QString kClose = QStringLiteral("Close");
const QString kUndo = QStringLiteral("Undo");

// PLINE: a lightweight polyline of straight pieces. C closes it (from three
// points on), U takes back the last point, Enter ends it.
void plineCommand(CommandInput& in)
{
    std::vector<Point> pts;
    while (pts.empty()) {
        const Reply a = ask(in, Question::point(QStringLiteral("指定起点:")).asWord());
        if (a.isEnter())
            return;
        pts.push_back(*a.point);
    }
    if (DocumentHost* host = in.document().host())
        host->appendTranscript(QStringLiteral("当前线宽为 0.0000\r\n"));
    bool closed = false;
    Sketch drawn(in); // the pieces given stay in view while the next point is asked
    while (true) {
        drawn.show(pts);
        const bool canClose = pts.size() >= 3;
        const QString prompt = pts.size() < 2 ? QStringLiteral("指定下一个点或 [放弃(U)]:")
            : canClose                        ? QStringLiteral("指定下一点或 [闭合(C)/放弃(U)]:")
                                              : QStringLiteral("指定下一点或 [放弃(U)]:");
        const Reply a = ask(in,
            Question::point(prompt)
                .asWord()
                .taking(canClose ? QStringList{kClose, kUndo} : QStringList{kUndo})
                .from(&pts.back()));
        if (a.isEnter())
            break;
        if (a.keyword == kUndo) {
            if (pts.size() > 1)
                pts.pop_back();
            else if (DocumentHost* host = in.document().host())
                host->appendTranscript(QStringLiteral("所有线段都已放弃。\r\n"));
            continue;
        }
        if (a.keyword == kClose) {
            closed = true;
            break;
        }
        pts.push_back(*a.point);
    }
    if (pts.size() < 2)
        return;
    std::vector<double> xy;
    for (const Point& p : pts)
        xy.insert(xy.end(), {p.x, p.y});
    Entity* e = in.document().ModelSpace().AddLightWeightPolyline(xy);
    if (closed)
        e->setClosed(true);
}

// CIRCLE: the centre, then the radius (or a point on the circle), or D and
// the diameter. The default is the last circle's radius, shown as it was typed.
void circleCommand(CommandInput& in)
{
    Document::CircleRadius& last = in.document().circleRadius();
    Reply a = ask(in, Question::point(QStringLiteral("指定圆的圆心:")).asWord());
    if (a.isEnter())
        return;
    const Point centre = *a.point;
    auto through = [&](const Reply& b, double factor) {
        if (b.point)
            return std::hypot(b.point->x - centre.x, b.point->y - centre.y) / factor;
        return *b.number / factor;
    };
    double r = last.radius;
    while (true) {
        a = ask(in,
            Question::point(QStringLiteral("指定圆的半径或 [直径(D)] <%1>:").arg(last.shown))
                .asWord()
                .taking({QStringLiteral("Diameter")})
                .from(&centre)
                .orNumber());
        if (a.keyword == QLatin1String("Diameter")) {
            const Reply d = ask(in,
                Question::point(QStringLiteral("指定圆的直径 <%1>:").arg(NumberText(2 * last.radius)))
                    .asWord()
                    .from(&centre)
                    .orNumber());
            r = d.isEnter() ? last.radius : through(d, 2);
        } else {
            r = a.isEnter() ? last.radius : through(a, 1);
        }
        if (r > 0)
            break;
        if (DocumentHost* host = in.document().host())
            host->appendTranscript(QStringLiteral("需要正的非零值。\r\n"));
    }
    in.document().ModelSpace().AddCircle(centre, r);
    if (r != last.radius)
        last.shown = a.number ? a.typed : NumberText(r);
    last.radius = r;
}

} // namespace

CommandRows drawingRows()
{
    return {
        {QStringLiteral("PLINE"), QStringLiteral("绘制多段线（C 闭合，U 放弃一点）"),
         {CommandMenu::Draw, 0, QStringLiteral("多段线(&P)")}, plineCommand},
        {QStringLiteral("CIRCLE"), QStringLiteral("绘制圆（圆心，半径或直径）"),
         {CommandMenu::Draw, 0, QStringLiteral("圆(&C)")}, circleCommand},
    };
}

} // namespace kelvor::cad::cmd
