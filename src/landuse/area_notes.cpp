/*
 * Two land-use area commands. areatoarea_Click moves each picked text whose extended data marks it
 * as an area note onto the AREA layer. drawdljarea_Click samples one entity's colour and has the
 * person select polylines of that colour. It then turns object snapping off through osmode, asks
 * for a position and replays landClassTableAnswers into the host's _statdlj, which draws from that
 * selection.
 */
#include "landuse/area_notes.h"

#include "landuse/text_selection.h"

#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "cass/cass_xdata.h"
#include "platform/context.h"

namespace kelvor::landuse {

using namespace cad;

bool IsAreaNote(const XData& data)
{
    // The comparison is exact, so a code carrying blanks is not an area note.
    return cass::featureCode(data) == QStringLiteral("311004");
}

std::vector<Given> landClassTableAnswers(const Point& at)
{
    return {given::point(at), given::typed(QStringLiteral("1")), given::keyword(QStringLiteral("p")), given::enter()};
}

void areatoarea_Click(Context& ctx)
{
    for (Entity* t : connectAndPickTexts(ctx, true).texts) {
        // a layer the drawing lacks or refuses is passed over
        attempt([&] {
            if (IsAreaNote(t->GetXData(QString())))
                t->setLayer(QStringLiteral("AREA"));
        });
    }
}

void drawdljarea_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Visible, Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    Utility& u = utilityOf(*doc);
    Entity* sample = nullptr;
    attempt([&] {
        sample = ask(u, Question::entityOnce(QStringLiteral("选择实体颜色后选择实体:"))).entity;
    });
    // A cancelled or failed pick leaves sample null, and nothing is selected or drawn.
    if (!sample)
        return;
    const QString colour = QString::number(sample->Color());
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
        // The selection must be made here, before _statdlj runs, because the replayed answers
        // refer to the previous selection.
        selectOnScreen(set, BuildFilter({62, colour, 0, QStringLiteral("LWPOLYLINE")}));
    });
    // With osmode 0 the position asked for next is taken as picked, not snapped to nearby
    // geometry.
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 0); });
    std::optional<Point> at;
    attempt([&] { at = ask(u, Question::pointOrNone(QStringLiteral("绘制位置:"))).point; });
    if (!at)
        return; // no table without its position
    attempt([&] { run(*doc, QStringLiteral("_statdlj"), landClassTableAnswers(*at)); });
}

} // namespace kelvor::landuse
