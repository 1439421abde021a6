/*
 * Edits the contour lines on layer dgx. alterdgxlaheight_Click shifts every selected entity's
 * elevation by an asked constant and recodes it. It then recodes those whose elevation is a whole
 * multiple of five basic intervals as index contours, widened by the drawing scale factor.
 * deletedgx_Click deletes the contours that thinnedOut picks for the chosen option and reports how
 * many went. Both select once and then work entity by entity, each host call in its own
 * cad::attempt.
 */
#include "relief/contours.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "cass/cass_xdata.h"
#include "platform/context.h"

#include <cmath>
#include <vector>

namespace kelvor::relief {
namespace {

constexpr double kContourWidth = 0.15;

// Every entity on "dgx" (set "text"), whatever its kind; none when the
// host refuses.
std::vector<cad::Entity*> contourSelection(cad::Document& doc)
{
    std::vector<cad::Entity*> found;
    cad::attempt([&] {
        cad::SelectionSet& set = cad::ScratchSelectionSet(doc, QStringLiteral("text"));
        set.Select(cad::SelectAll, {}, {}, cad::SelectionFilter().add(8, QStringLiteral("dgx")));
        found = set.entities();
    });
    return found;
}

// Each step alone passes over what the entity lacks: a text on "dgx" keeps
// its place but takes the code and the colour.
void recode(cad::Entity* e, double width, const QString& code, int colour)
{
    cad::attempt([&] { e->setConstantWidth(width); });
    cad::attempt([&] { cass::writeFeatureCode(*e, cass::kSouth, code); });
    cad::attempt([&] { e->setColor(colour); });
    cad::attempt([&] { e->Update(); });
}

} // namespace

bool isIndexContour(double elevation, double interval)
{
    // With interval 1, m is 5: elevation 25 gives q = 5 and is an index contour, while 27 gives
    // 5.4 and is not.
    const double m = interval * 0.5 * 10;
    const double q = elevation / m;
    return q == std::floor(q);
}

bool thinnedOut(double elevation, int option)
{
    const double h = LeadingNumber(NumberText(elevation));
    // Option 1 removes half-metre values, so 12.5 goes and 12 stays; option 2 removes anything not
    // a multiple of 2, so 13 and 12.5 go and 12 stays.
    if (option == 1)
        return h - 0.5 == std::floor(h);
    if (option == 2)
        return h / 2 != std::floor(h / 2);
    return false;
}

void alterdgxlaheight_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx, {cad::Forward::Activate, cad::Forward::Maximise});
    if (!doc)
        return;
    const std::vector<cad::Entity*> contours = contourSelection(*doc);
    cad::Utility& u = utilityOf(*doc);
    std::optional<double> c;
    cad::attempt([&] {
        c = cad::ask(u, cad::Question::real(QStringLiteral("等高线高度修改常数(+/-):")).whole().silent()).number;
    });
    if (!c)
        return;
    // A zero constant skips the whole first pass, so no entity is recoded as an ordinary contour.
    if (*c != 0)
        for (cad::Entity* e : contours) {
            cad::attempt([&] { e->setElevation(e->Elevation() + *c); });
            recode(e, kContourWidth, QStringLiteral("201101"), 2);
        }
    double k = 1;
    // k stays 1 when the scale factor cannot be read.
    cad::attempt([&] { k = cad::DrawingScaleFactor(*doc); });
    std::optional<double> d;
    cad::attempt([&] {
        d = cad::ask(u, cad::Question::real(QStringLiteral("请输入基本等高距(米):")).whole().silent()).number;
    });
    if (!d)
        return;
    if (*d != 0)
        for (cad::Entity* e : contours) {
            double elevation = 0;
            // An entity whose elevation cannot be read is left as it is.
            if (cad::attempt([&] { elevation = e->Elevation(); }) && isIndexContour(elevation, *d))
                recode(e, kContourWidth * k, QStringLiteral("201102"), 3);
        }
    cad::attempt([&] { u.Prompt(QStringLiteral("操作已完成！")); });
}

void deletedgx_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx, {cad::Forward::Activate, cad::Forward::Maximise});
    if (!doc)
        return;
    const std::vector<cad::Entity*> contours = contourSelection(*doc);
    cad::Utility& u = utilityOf(*doc);
    int option = 0;
    const cad::Question which = cad::Question::integer(QStringLiteral(
                                    "1.删除0.5米等高线(变为1.0米等高距) / 2.删除1.0米等高线(变为2.0米等高距):"))
                                    .whole()
                                    .silent();
    // option stays 0 when the ask fails, which ends the command.
    cad::attempt([&] { option = cad::ask(u, which).integer(); });
    if (option != 1 && option != 2)
        return;
    int count = 0;
    for (cad::Entity* e : contours) {
        double elevation = 0;
        // count grows only for deletions the host accepted.
        if (cad::attempt([&] { elevation = e->Elevation(); }) && thinnedOut(elevation, option)
            && cad::attempt([&] { e->Delete(); }))
            ++count;
    }
    if (option == 1) {
        cad::attempt([&] { u.Prompt(QStringLiteral("处理完成,共: %1个。").arg(count)); });
        return;
    }
    // Only option 2 regenerates the drawing before its prompt.
    cad::attempt([&] { doc->Regen(1); });
    cad::attempt([&] { u.Prompt(QStringLiteral("OK！finish: %1").arg(count)); });
}

} // namespace kelvor::relief
