/*
 * Two picking commands that write coordinate labels into the active drawing. The first labels each
 * picked point with a pair of texts, sized by the drawing scale factor, until the user cancels.
 * The second walks the vertices of a picked lightweight polyline and asks for a scale denominator.
 * At each vertex it zooms in and draws a leader and two labels at the point the user gives, then
 * collects everything drawn into a new group named after the current date and time.
 */
#include "coordinate_notes.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/ui.h"

#include <QDateTime>

namespace kelvor::drafting {

using namespace cad;

void zjzbfangge_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate, Forward::Maximise});
    if (!doc)
        return;
    // When the scale factor cannot be read, k stays 1, so the texts are 1.2 high and offset by 1.
    double k = 1;
    attempt([&] { k = DrawingScaleFactor(*doc); });
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 32); });
    const double h = 1.2 * k;
    Block& ms = doc->ModelSpace();
    // Layer, style and colour each pass over when the drawing refuses them.
    auto dress = [](Entity* t) {
        attempt([&] { t->setLayer(QStringLiteral("tk")); });
        attempt([&] { t->setStyleName(QStringLiteral("hz")); });
        attempt([&] { t->setColor(7); });
    };
    // Only a real cancel ends the loop; a point at easting 0 is noted.
    PickUntilCancel(utilityOf(*doc), QStringLiteral("\r\n注记的位置:"), [&](const Point& p) {
        Entity* east = nullptr;
        // The " Y " text carries the x value and sits k to the right of the point. The " X " text
        // carries y, sits 1.5 k lower and is then rotated about the picked point.
        attempt([&] { east = ms.AddText(QStringLiteral(" Y ") + NumberText(p.x), {p.x + k, p.y, p.z}, h); });
        if (east)
            dress(east);
        Entity* north = nullptr;
        attempt([&] { north = ms.AddText(QStringLiteral(" X ") + NumberText(p.y), {p.x + k, p.y - 1.5 * k, p.z}, h); });
        if (north) {
            attempt([&] { north->Rotate(p, 1.5708); });
            dress(north);
        }
    });
}

void zhuobiaozhuji_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Visible, Forward::Activate}, ConnectFailure::Silent);
    if (!app)
        return;
    try {
        Document& doc = app->ActiveDocument();
        Utility& u = utilityOf(doc);
        Entity* line = ask(u, Question::entity(QStringLiteral("选择多义线：")).askedOnce()).entity;
        if (!line || line->kind() != EntityKind::LwPolyline)
            return;
        const std::vector<double> xy = line->Coordinates();
        const std::optional<double> d = ask(u, Question::real(QStringLiteral("请输入比例尺分母：")).whole().silent()).number;
        if (!d)
            return;
        // Every size scales with the denominator over 500. A denominator of 1000 gives k = 2, a
        // text height of 2.4 and a zoom window 86 by 64 around each vertex.
        const double k = *d / 500, h = 1.2 * k;
        attempt([&] {
            doc.Layers().Add(QStringLiteral("ZB_ZJ"));
            doc.setActiveLayer(QStringLiteral("ZB_ZJ"));
        });
        const QDateTime now = ctx.ui().now();
        // If the group cannot be created, the notes are still drawn but left ungrouped.
        Group* group = nullptr;
        attempt([&] {
            group = &doc.GroupsAdd(now.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char('-')
                                   + now.toString(QStringLiteral("H-m-s")));
        });
        std::vector<Entity*> notes;
        // A cancel at a later note position still groups the notes drawn.
        auto gather = [&] {
            if (group && !notes.empty())
                attempt([&] { group->AppendItems(notes); });
        };
        Block& ms = doc.ModelSpace();
        // The coordinates come as flat x, y pairs; a trailing odd value is never read.
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            const double x = xy[i], y = xy[i + 1];
            const QString east = FormatPattern(x, QStringLiteral("0.000"));
            // The leader's sideways run is four characters longer than the easting text. For x =
            // 123.456, east is "123.456", 7 characters, so l = 11 k.
            const double l = (east.size() + 4) * k;
            attempt([&] { app->ZoomWindow({x - 20 * k, y - 16 * k, 0}, {x + 23 * k, y + 16 * k, 0}); });
            std::optional<Point> at;
            attempt([&] { at = ask(u, Question::pointOrNone(QStringLiteral("注记位置："))).point; });
            if (!at) {
                gather();
                return;
            }
            const Point p = *at;
            const double s = p.x >= x ? 1 : -1; // plumb with the vertex counts as right
            // To the left of the vertex, the texts start l before the picked point, so they end
            // where the leader ends.
            const double left = s > 0 ? p.x : p.x - l;
            // The leader runs from the vertex to the picked point and then l sideways. The
            // northing text sits k above that run and the easting text 2.4 k below it.
            for (Entity* e : {ms.AddPolyline({x, y, 0, p.x, p.y, 0, p.x + s * l, p.y, 0}),
                              ms.AddText(QStringLiteral("X=") + FormatPattern(y, QStringLiteral("0.000")),
                                         {left, p.y + k, 0}, h),
                              ms.AddText(QStringLiteral("Y=") + east, {left, p.y - 2.4 * k, 0}, h)})
                notes.push_back(e);
        }
        gather();
    } catch (const RunError&) {
        // a cancelled pick or question, or another entity: nothing more
    }
}

} // namespace kelvor::drafting
