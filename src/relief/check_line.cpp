// The check line: map points inserted after its vertices, then its adjacent
// pairs measured.
#include "platform/paths.h"
#include "platform/text_file.h"
#include "relief/drawing_steps.h"
#include "relief/point_checks.h"

namespace kelvor::relief {
namespace {

constexpr double kMarkerRadius = 0.1; // drawing units
constexpr int kMarkerColour = 2;
constexpr double kZoomHalf = 1;       // a 2 × 2 view around the check vertex
constexpr double kLabelHeight = 0.2;

// A null entity fails the check, so a failed pick counts as no line.
bool isLightweight(const cad::Entity* e)
{
    return e && e->kind() == cad::EntityKind::LwPolyline;
}

// The check line the person picks, null when the pick fails.
cad::Entity* pickCheckLine(cad::Document& doc)
{
    // Stays null when the ask fails inside attempt.
    cad::Entity* line = nullptr;
    attempt([&] {
        line = cad::ask(utilityOf(doc),
                        cad::Question::entityOnce(QStringLiteral("请选择检测线:")))
                   .entity;
    });
    return line;
}

void deleteMarker(cad::Entity* marker)
{
    if (marker)
        attempt([&] { marker->Delete(); });
}

} // namespace

// For each vertex of the check line, zooms to it, marks it with a circle, asks for the matching
// map point and inserts that point right after it. When every point is answered, the line
// alternates check vertex and picked point.
void lwpolyinsertpoint_Click(Context& ctx)
{
    cad::Application* app = nullptr;
    cad::Document* doc = cad::ConnectToDrawing(ctx, app, {cad::Forward::Activate, cad::Forward::Maximise});
    if (!doc)
        return;
    cad::Entity* line = pickCheckLine(*doc);
    std::vector<double> c;
    std::vector<cad::Vertex> before;
    // before keeps the vertices so an abandoned run can put the line back.
    if (isLightweight(line)) {
        attempt([&] { c = line->Coordinates(); });
        attempt([&] { before = line->vertices(); });
    }
    // Set before the type check, so it also happens when the pick failed.
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 1); });
    if (!isLightweight(line))
        return; // ends as an Esc at the pick does

    int inserted = 0;
    // c holds x and y in turn, so i steps by 2 and i / 2 is the vertex number.
    for (size_t i = 0; i + 1 < c.size(); i += 2) {
        const double x = c[i], y = c[i + 1];
        attempt([&] { app->ZoomWindow({x - kZoomHalf, y - kZoomHalf, 0}, {x + kZoomHalf, y + kZoomHalf, 0}); });
        cad::Entity* marker = nullptr;
        attempt([&] { marker = doc->ModelSpace().AddCircle({x, y, 0}, kMarkerRadius); });
        if (marker)
            attempt([&] { marker->setColor(kMarkerColour); });
        std::optional<cad::Point> pick;
        attempt([&] {
            pick = cad::ask(utilityOf(*doc), cad::Question::pointOrNone(QStringLiteral("图面点位:")))
                       .point;
        });
        if (!pick) {
            // an unanswered point would break the pairs: the line goes back as it was
            deleteMarker(marker);
            if (inserted > 0)
                attempt([&] { line->setVertices(before); });
            return;
        }
        // Earlier inserts shift the original vertices: with i = 2 after one insert, vertex 1 sits
        // at index 2 and the new point goes to 3, giving vertex, pick, vertex, pick.
        const int index = int(i / 2) + 1 + inserted;
        attempt([&] { line->AddVertex(index, {pick->x, pick->y, 0}); });
        ++inserted;
        deleteMarker(marker);
    }
}

// Writes the check line's vertices to a dump and reads them back. It then draws locators for the
// pair report and opens the report rows as a text file.
void fangfano2_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx, {cad::Forward::Activate});
    if (!doc)
        return;
    cad::Entity* line = pickCheckLine(*doc);
    if (!isLightweight(line))
        return;
    attempt([&] { line->setColor(3); });
    const QString dump = vertexDumpPath(1);
    // an old dump would be measured as this line's: an unwritten one ends the check
    if (!attempt([&] { writeVertexDump(dump, polylineVertices(*line)); })) {
        showUnwritten(ctx.ui(), dump);
        return;
    }
    const std::vector<cad::Pt2> vertices = readVertexDump(dump);

    const int n = int(vertices.size());
    // An odd count other than 1 leaves a vertex without a partner; each vertex is labelled in
    // place to help find it.
    if (n % 2 == 1 && n != 1) {
        ctx.ui().message(QStringLiteral("两点数据不一致或目录选择错误！"), QStringLiteral("提示"), Icon::Exclamation);
        const std::vector<VertexLabel> labels = vertexLabels(n);
        for (int k = 0; k < n; ++k)
            attempt([&] {
                cad::Entity* t =
                    doc->ModelSpace().AddText(labels[k].text, {vertices[k].x, vertices[k].y, 0}, kLabelHeight);
                t->setColor(labels[k].colour);
            });
    }

    const PairReport report = pointPairReport(vertices);
    for (const cad::Pt2& p : report.locators)
        attempt([&] { cad::AddLocatorLine(*doc, p.x, p.y); });
    if (attempt([&] { writeTextLines(reportPath(), report.rows); }))
        ctx.ui().openTextWindow(reportPath());
    else
        showUnwritten(ctx.ui(), reportPath());
    // Reached after both the written and the unwritten report, so the next check starts without
    // old dumps.
    removeVertexDumps();
}

} // namespace kelvor::relief
