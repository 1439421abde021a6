/*
 * Cleans up boundary lines around the circles drawn at boundary points by replaying answers into
 * the host's TRIM command. zhengshijiezhixian_Click lets the person pick circles. For each circle
 * it takes the bounding-box centre and the radius, builds a fence just inside the circle with
 * trimFence, and runs _trim with trimAnswers twice.
 */
#include "landuse/boundary_lines.h"

#include "cad/cad.h"
#include "platform/context.h"
#include "routines/routines.h"

namespace kelvor::landuse {

using namespace cad;

namespace {

// A fixed inset, the same at every drawing scale.
constexpr double kInset = 0.1;

} // namespace

std::vector<Pt2> trimFence(const Pt2& c, double r)
{
    // For example, centre (10,10) and radius 1 give (10,9.1), (10.9,10), (10,10.9), (9.1,10) and
    // back to (10,9.1).
    const Pt2 bottom{c.x, (c.y - r) + kInset};
    return {bottom, {(c.x + r) - kInset, c.y}, {c.x, (c.y + r) - kInset}, {(c.x - r) + kInset, c.y}, bottom};
}

std::vector<Given> trimAnswers(const Pt2& centre, double radius)
{
    std::vector<Given> answers{given::enter(), given::keyword(QStringLiteral("f"))};
    for (const Pt2& p : trimFence(centre, radius))
        answers.push_back(given::point(p.x, p.y));
    answers.push_back(given::enter());
    answers.push_back(given::enter());
    return answers;
}

void zhengshijiezhixian_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!doc)
        return;
    std::vector<Entity*> circles;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
        const SelectionFilter filter = BuildFilter({0, QStringLiteral("CIRCLE")});
        attempt([&] { app->activate(app->Caption()); });
        selectOnScreen(set, filter);
        circles = set.entities();
    });
    for (Entity* c : circles) {
        std::vector<Given> answers;
        // A circle whose bounding box or radius can't be read is skipped, so TRIM never runs with
        // an empty answer list.
        const bool measured = attempt([&] {
            Point lo, hi;
            c->GetBoundingBox(lo, hi);
            answers = trimAnswers({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2}, c->Radius());
        });
        if (!measured)
            continue;
        attempt([&] { run(*doc, QStringLiteral("_trim"), answers); });
        attempt([&] { run(*doc, QStringLiteral("_trim"), answers); });
    }
}

} // namespace kelvor::landuse
