// ERASE, MOVE, COPY, ROTATE, SCALE, MIRROR, EXPLODE and DDEDIT: changing
// what was drawn. Every question comes before the first change, so Esc
// leaves the drawing as it was.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "cad/model/undo.h"
#include "routines/routines.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace kelvor::cad::cmd {

namespace {

constexpr double kPi = std::numbers::pi;

void say(CommandInput& in, const QString& text)
{
    if (DocumentHost* host = in.document().host())
        host->appendTranscript(text + QStringLiteral("\r\n"));
}

void eraseCommand(CommandInput& in)
{
    for (Entity* e : selectEditable(in))
        e->Delete();
}

void moveCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = askPoint(in, QStringLiteral("指定基点:"));
    const Answer a = ask(in, QStringLiteral("指定第二个点或 <使用第一个点作为位移>:"), {}, &base);
    // Enter: the base point is the displacement
    const Point to = a.point ? *a.point : Point{2 * base.x, 2 * base.y, 2 * base.z};
    for (Entity* e : chosen)
        e->Move(base, to);
}

// COPY: a copy for every second point until Enter; U takes back the last.
void copyCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = askPoint(in, QStringLiteral("指定基点:"));
    UndoHistory& history = in.document().history();
    std::vector<size_t> copies; // where each copy starts in the history
    while (true) {
        const Answer a = ask(in, copies.empty() ? QStringLiteral("指定第二个点或 <使用第一个点作为位移>:")
                                                : QStringLiteral("指定第二个点或 [放弃(U)] <退出>:"),
                             copies.empty() ? QStringList{} : QStringList{QStringLiteral("Undo")}, &base);
        if (a.keyword == QLatin1String("Undo")) {
            history.rollback(copies.back());
            copies.pop_back();
            continue;
        }
        if (a.isEnter() && !copies.empty())
            return;
        const Point to = a.point ? *a.point : Point{2 * base.x, 2 * base.y, 2 * base.z};
        copies.push_back(history.mark());
        for (Entity* e : chosen)
            e->Copy()->Move(base, to);
        if (!a.point)
            return; // the displacement copies once
    }
}

void rotateCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = askPoint(in, QStringLiteral("指定基点:"));
    const Answer a = ask(in, QStringLiteral("指定旋转角度 <0>:"), {}, &base, true);
    double degrees = 0;
    if (a.point)
        degrees = std::atan2(a.point->y - base.y, a.point->x - base.x) * 180 / kPi;
    else if (a.number)
        degrees = *a.number;
    if (degrees == 0)
        return;
    for (Entity* e : chosen)
        e->Rotate(base, degrees * kPi / 180);
}

void scaleCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = askPoint(in, QStringLiteral("指定基点:"));
    double factor = 0;
    while (!(factor > 0)) {
        const Answer a = ask(in, QStringLiteral("指定比例因子:"), {}, &base, true);
        factor = a.point ? std::hypot(a.point->x - base.x, a.point->y - base.y) : a.number.value_or(0);
        if (!(factor > 0))
            say(in, QStringLiteral("需要正的非零值。"));
    }
    for (Entity* e : chosen)
        e->ScaleEntity(base, factor);
}

// Gives the copy e of source the mirror image m of source's geometry; theta
// is the mirror line's direction.
void mirrorInPlace(Entity* e, const Entity& source, const std::function<Point(const Point&)>& m, double theta)
{
    switch (source.kind()) {
    case EntityKind::Line:
        e->setStartPoint(m(source.StartPoint()));
        e->setEndPoint(m(source.EndPoint()));
        break;
    case EntityKind::Point:
        e->setCoordinate3(m(source.Coordinate3()));
        break;
    case EntityKind::Circle:
        e->setCenter(m(source.Center()));
        break;
    case EntityKind::Arc:
        e->setCenter(m(source.Center()));
        e->setAngles(2 * theta - source.EndAngle(), 2 * theta - source.StartAngle());
        break;
    case EntityKind::LwPolyline:
    case EntityKind::Polyline2d:
    case EntityKind::Polyline3d: {
        std::vector<Vertex> v = source.vertices();
        for (Vertex& x : v) {
            const Point p = m({x.x, x.y, x.z});
            x.x = p.x;
            x.y = p.y;
            x.bulge = -x.bulge;
        }
        e->setVertices(std::move(v));
        break;
    }
    case EntityKind::Text:
        e->setInsertionPoint(m(source.InsertionPoint()));
        if (source.Alignment() != AlignLeft)
            e->setTextAlignmentPoint(m(source.TextAlignmentPoint()));
        break;
    case EntityKind::MText:
        e->setInsertionPoint(m(source.InsertionPoint()));
        break;
    case EntityKind::BlockReference:
        e->setInsertionPoint(m(source.InsertionPoint()));
        e->setRotation(2 * theta - source.Rotation());
        e->setScaleFactors(source.XScaleFactor(), -source.YScaleFactor(), source.ZScaleFactor());
        break;
    default:
        break;
    }
}

} // namespace

Entity* mirrorCopy(Entity& source, const Point& a, const Point& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    if (!(len2 > 0))
        fault(fail::Failed, QStringLiteral("the mirror line needs two points"));
    const double theta = std::atan2(dy, dx);
    auto m = [&](const Point& p) {
        const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
        const double fx = a.x + t * dx, fy = a.y + t * dy;
        return Point{2 * fx - p.x, 2 * fy - p.y, p.z};
    };
    const EntityKind kind = source.kind();
    if (kind == EntityKind::Foreign || kind == EntityKind::Region || kind == EntityKind::RasterImage)
        fault(fail::NoMember, QStringLiteral("%1 cannot be mirrored").arg(source.ObjectName()));
    Entity* e = source.Copy();
    try {
        mirrorInPlace(e, source, m, theta);
    } catch (const RunError&) {
        e->Delete(); // no half-mirrored copy stays
        throw;
    }
    return e;
}

namespace {

void mirrorCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point a = askPoint(in, QStringLiteral("指定镜像线的第一点:"));
    Point b = a;
    while (b.x == a.x && b.y == a.y)
        b = askPoint(in, QStringLiteral("指定镜像线的第二点:"));
    const QString erase = in.nextKeyword(QStringLiteral("要删除源对象吗？[是(Y)/否(N)] <N>:"),
                                         {QStringLiteral("Yes"), QStringLiteral("No")});
    int refused = 0;
    for (Entity* e : chosen) {
        try {
            mirrorCopy(*e, a, b);
        } catch (const RunError&) {
            ++refused;
            continue;
        }
        if (erase == QLatin1String("Yes"))
            e->Delete();
    }
    if (refused)
        say(in, QStringLiteral("%1 个对象无法镜像。").arg(refused));
}

// A polyline's pieces as lines and arcs with its properties; the polyline goes.
void explodePolyline(Entity& e)
{
    const std::optional<geom::Curve> c = geom::curveOf(e);
    Block& space = *e.owner();
    for (const geom::Seg& s : c ? c->segs : std::vector<geom::Seg>{}) {
        Entity* part = nullptr;
        if (geom::isArc(s)) {
            const geom::ArcInfo a = geom::arcOf(s);
            double from = std::fmod(s.bulge > 0 ? a.a0 : a.a0 + a.sweep, 2 * kPi);
            if (from < 0)
                from += 2 * kPi;
            part = space.AddArc(Point{a.c.x, a.c.y, s.za}, a.r, from, std::fmod(from + std::abs(a.sweep), 2 * kPi));
        } else {
            part = space.AddLine(Point{s.a.x, s.a.y, s.za}, Point{s.b.x, s.b.y, s.zb});
        }
        takeProperties(*part, e);
    }
    e.Delete();
}

void explodeCommand(CommandInput& in)
{
    int refused = 0;
    for (Entity* e : selectEditable(in)) {
        switch (e->kind()) {
        case EntityKind::BlockReference:
            e->Explode();
            e->Delete();
            break;
        case EntityKind::LwPolyline:
        case EntityKind::Polyline2d:
        case EntityKind::Polyline3d:
            explodePolyline(*e);
            break;
        default:
            ++refused;
        }
    }
    if (refused)
        say(in, QStringLiteral("%1 个对象无法分解。").arg(refused));
}

void ddeditCommand(CommandInput& in)
{
    while (true) {
        const QString item = in.nextText(QStringLiteral("entity"), QStringLiteral("选择注释对象或 [放弃(U)]:"));
        if (!isEntityText(item))
            return; // Enter ends
        Entity* e = entityFromExpression(in.document(), item);
        if (e->kind() != EntityKind::Text && e->kind() != EntityKind::MText) {
            say(in, QStringLiteral("对象不是文字。"));
            continue;
        }
        if (!editable(in.document(), *e)) {
            say(in, QStringLiteral("对象在锁定的图层上。"));
            continue;
        }
        const QString text = in.nextText(QStringLiteral("string"),
                                         QStringLiteral("输入文字 <%1>:").arg(e->TextString()));
        if (!text.isEmpty())
            e->setTextString(text);
    }
}

} // namespace

void registerModifying(Application& app)
{
    app.registerCommand(QStringLiteral("ERASE"), eraseCommand, QStringLiteral("删除对象"));
    app.registerCommand(QStringLiteral("MOVE"), moveCommand, QStringLiteral("移动对象（基点，第二点）"));
    app.registerCommand(QStringLiteral("COPY"), copyCommand, QStringLiteral("复制对象（可连续指定第二点）"));
    app.registerCommand(QStringLiteral("ROTATE"), rotateCommand, QStringLiteral("绕基点旋转对象（角度以度计）"));
    app.registerCommand(QStringLiteral("SCALE"), scaleCommand, QStringLiteral("按比例缩放对象"));
    app.registerCommand(QStringLiteral("MIRROR"), mirrorCommand, QStringLiteral("镜像复制对象"));
    app.registerCommand(QStringLiteral("EXPLODE"), explodeCommand, QStringLiteral("分解多段线或块参照"));
    app.registerCommand(QStringLiteral("DDEDIT"), ddeditCommand, QStringLiteral("编辑文字内容"));
}

} // namespace kelvor::cad::cmd
