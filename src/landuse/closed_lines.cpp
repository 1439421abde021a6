/*
 * Checks picked polylines for two faults: an open outline, and a reported area that differs from
 * one computed from the vertices. Each offender is marked with a width and colour 1.
 * chordRingArea, areaOffends and areaDifferenceText are pure, while pickPolylines and mark wrap
 * the drawing calls so that refused calls are passed over.
 */
#include "landuse/closed_lines.h"

#include "cad/cad.h"
#include "platform/context.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::landuse {

using namespace cad;

// Shoelace area over straight segments between the vertices, with indices wrapping so the ring
// closes without repeating the first vertex. x(i + m - 1) reaches the previous vertex without
// going below zero. For the square (0,0),(1,0),(1,1),(0,1) the sum is -2, giving 1. A trailing odd
// value is ignored.
double chordRingArea(const std::vector<double>& xy)
{
    const size_t m = xy.size() / 2;
    if (m == 0)
        return 0;
    auto x = [&](size_t i) { return xy[2 * (i % m)]; };
    double s = 0;
    for (size_t i = 0; i < m; ++i)
        s += xy[2 * i + 1] * (x(i + 1) - x(i + m - 1));
    return std::abs(s) / 2;
}

// The test is strictly greater: with tolerance 0.5, areas 100.4 and 100 pass, and tolerance 0
// flags any difference.
bool areaOffends(double chordArea, double hostArea, float tolerance)
{
    return std::abs(chordArea - hostArea) > double(tolerance);
}

QString areaDifferenceText(double difference)
{
    return QStringLiteral("差别:") + NumberText(difference) + QStringLiteral("平方米");
}

// ---- the commands -----------------------------------------------------------

namespace {

// No drawing or a failed selection gives an empty list, so the commands report nothing found.
std::vector<Entity*> pickPolylines(Document* doc, const QString& types)
{
    std::vector<Entity*> picked;
    if (!doc)
        return picked;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
        selectOnScreen(set, BuildFilter({0, types}));
        picked = set.entities();
    });
    return picked;
}

void mark(Entity& e, double width)
{
    attempt([&] { e.setConstantWidth(width); });
    attempt([&] { e.setColor(1); });
}

} // namespace

void checkpolylineclose_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!app)
        return;
    int count = 0;
    for (Entity* e : pickPolylines(doc, QStringLiteral("LWPOLYLINE,polyline"))) {
        bool closed = false; // an entity without the flag counts as open
        attempt([&] { closed = e->Closed(); });
        if (closed)
            continue;
        mark(*e, 10);
        ++count;
    }
    if (count > 0)
        ctx.ui().message(QStringLiteral("共发现: %1条不封闭的线！").arg(count), QString(), Icon::Critical);
    else
        ctx.ui().message(QStringLiteral("没发现不封闭的线！"), QString(), Icon::Exclamation);
}

void polylineareayn_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!app)
        return;
    // The tolerance stays 0 when there is no drawing or no number is given, so then every
    // difference is reported.
    float tolerance = 0;
    if (doc) {
        attempt([&] { app->activate(app->Caption()); });
        attempt([&] {
            const Reply r = ask(utilityOf(*doc), Question::real(QStringLiteral("请输入面积限差值:")).whole().silent());
            if (r.number)
                tolerance = float(*r.number);
        });
    }
    int count = 0;
    for (Entity* e : pickPolylines(doc, QStringLiteral("LWPOLYLINE"))) {
        double computed = 0, reported = 0;
        // A polyline whose coordinates or area cannot be read is skipped and not counted.
        if (!attempt([&] {
                computed = chordRingArea(e->Coordinates());
                reported = e->Area();
            }))
            continue;
        if (!areaOffends(computed, reported, tolerance))
            continue;
        ++count;
        // One message box per offending polyline, shown before it is marked.
        ctx.ui().message(areaDifferenceText(std::abs(computed - reported)), emptyTitle(), Icon::Exclamation);
        mark(*e, 2);
    }
    if (count > 0)
        ctx.ui().message(QStringLiteral("共发现:%1个。红色线为面积不相符!").arg(count), emptyTitle(), Icon::Exclamation);
    else
        ctx.ui().message(QStringLiteral("没有发现面积有错误！"), QStringLiteral("面积核对"), Icon::Exclamation);
}

} // namespace kelvor::landuse
