// OFFSET: a parallel copy of a line, polyline, arc or circle at a distance
// towards a side point, or through a point.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"

#include <cmath>

namespace kelvor::cad::cmd {

namespace {

// One new entity of the same kind, by its kind's row; null (nothing added)
// when the copy would be degenerate or the kind has no offset.
Entity* offsetEntity(Entity& e, const Pt2& p, double dist, bool through)
{
    const auto offset = kindRow(e.kind()).offset;
    const std::optional<geom::Curve> c = offset ? geom::curveOf(e) : std::nullopt;
    return c ? offset(e, *c, p, dist, through) : nullptr;
}

void offsetCommand(CommandInput& in)
{
    const QString first
        = ask(in, Question::keyword(QStringLiteral("指定偏移距离或 [通过(T)] <通过>:"), {}).whole()).text;
    bool through = isEnter(first); // the first default is through a point
    double dist = 0;
    if (!through) {
        const QString k = matchKeyword(first, {QStringLiteral("Through"), QStringLiteral("Erase"),
                                               QStringLiteral("Layer")});
        if (k == QLatin1String("Through")) {
            through = true;
        } else {
            dist = numberOf(first).value_or(0);
            if (!(dist > 0))
                fault(fail::Failed, QStringLiteral("offset: \"%1\" is no distance").arg(first));
        }
    }
    while (true) {
        const Reply a = ask(in, Question::entity(QStringLiteral("选择要偏移的对象，或 [退出(E)] <退出>:"))
                                    .taking({QStringLiteral("Exit")}));
        if (a.isEnter() || a.keyword == QLatin1String("Exit"))
            return;
        Entity* e = a.entity;
        if (!e)
            continue; // asked again
        const std::optional<Point> p =
            ask(in, Question::point(through ? QStringLiteral("指定通过点:") : QStringLiteral("指定要偏移的那一侧上的点:"))
                        .askedOnce())
                .point;
        if (!p)
            return;
        if (!e->isErased() && e->owner()->isModelSpace())
            offsetEntity(*e, {p->x, p->y}, dist, through);
    }
}

} // namespace

CommandRows offsetRows()
{
    return {
        {QStringLiteral("OFFSET"), QStringLiteral("偏移复制直线、多段线、圆弧、圆"),
         {}, offsetCommand},
    };
}

} // namespace kelvor::cad::cmd
