/*
 * Trims a drawing along a picked lightweight polyline in passes. Entities on layer dgx are first
 * set to elevation 0. Then, for each distance in kTrimPasses, the boundary is offset and the
 * copy's vertices become a fence. The copy is deleted and _trim runs twice with the boundary as
 * cutting edge. Each pass offsets from the first vertex of the previous pass's copy.
 */
#include "free_trim.h"

#include "pass_over.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"

namespace kelvor::sheets {

namespace {

// Group code 8 keeps only entities on layer dgx; a failure on one entity passes over it.
void flattenContours(cad::Document& doc)
{
    cad::SelectionSet& set = cad::ScratchSelectionSet(doc, QStringLiteral("text"));
    attempt([&] { set.Select(cad::SelectAll, {}, {}, cad::SelectionFilter{}.add(8, QStringLiteral("dgx"))); });
    for (cad::Entity* e : set.entities()) {
        attempt([&] { e->setElevation(0); });
        attempt([&] { e->Update(); });
    }
}

// The entity the offset added, or null when it added none.
cad::Entity* offsetCopy(cad::Document& doc, const cad::Entity& boundary, const std::vector<double>& v, double d)
{
    using namespace cad::given;
    // Handles given after this seed belong to the offset, which tells its copy apart from an older
    // last entity.
    const quint64 seed = doc.handseed();
    // The through point lies d below and left of the first vertex: first vertex (100,200) with d 5
    // gives (95,195).
    cad::run(doc, QStringLiteral("_offset"),
             {keyword(QStringLiteral("Through")), entity(boundary), point(v[0] - d, v[1] - d), enter()});
    cad::Entity* last = nullptr;
    attempt([&] { last = cad::LastModelSpaceEntity(doc); });
    return last && last->handleValue() >= seed ? last : nullptr;
}

// The boundary is the cutting edge and Enter ends edge selection. Then f starts a fence through
// each x,y pair of v and back to the first pair, closing it; a trailing odd value is dropped.
std::vector<cad::Given> trimAnswers(const cad::Entity& boundary, const std::vector<double>& v)
{
    using namespace cad::given;
    std::vector<cad::Given> answers{entity(boundary), enter(), keyword(QStringLiteral("f"))};
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        answers.push_back(point(v[i], v[i + 1]));
    answers.push_back(point(v[0], v[1]));
    answers.push_back(enter());
    answers.push_back(enter());
    return answers;
}

} // namespace

void trimdwgfile_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Activate, cad::Forward::Maximise});
    cad::Document* doc = nullptr;
    if (!app || !attempt([&] { doc = &app->ActiveDocument(); }))
        return;
    cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
    cad::Entity* boundary = nullptr;
    attempt([&] {
        boundary =
            cad::ask(utilityOf(*doc), cad::Question::entityOnce(QStringLiteral("裁边边界:")))
                .entity;
    });
    if (!boundary || boundary->kind() != cad::EntityKind::LwPolyline)
        return;
    flattenContours(*doc);
    std::vector<double> v = boundary->Coordinates();
    for (double d : kTrimPasses) {
        if (v.size() < 2)
            return;
        cad::Entity* copy = offsetCopy(*doc, *boundary, v, d);
        // No copy ends the whole command, and the remaining passes are skipped.
        if (!copy)
            return;
        attempt([&] { v = copy->Coordinates(); });
        attempt([&] { copy->Delete(); });
        const std::vector<cad::Given> trim = trimAnswers(*boundary, v);
        cad::run(*doc, QStringLiteral("_trim"), trim);
        cad::run(*doc, QStringLiteral("_trim"), trim);
    }
}

} // namespace kelvor::sheets
