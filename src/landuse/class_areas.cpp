/*
 * Totals polyline areas in the drawing for two commands. One sums the areas of polylines of a
 * picked colour whose land-class code equals a typed code. The other sums parcel areas less the
 * parcels lying inside them. The helpers above the commands are pure and work on codes, texts and
 * flat x,y lists. The commands wrap each drawing call in attempt, so a refused call leaves a
 * default value and the run goes on.
 */
#include "landuse/class_areas.h"

#include "cad/cad.h"
#include "cass/cass_xdata.h"
#include "platform/context.h"
#include "routines/routines.h"

namespace kelvor::landuse {

using namespace cad;

// True only when the data carries a land-class code; both sides pass through TrimBlanks before the
// exact comparison.
bool landClassMatches(const XData& data, const QString& typedCode)
{
    const std::optional<QString> code = cass::landClassCode(data);
    return code && TrimBlanks(*code) == TrimBlanks(typedCode);
}

// The first figure is the sum as given and the bracketed one is the sum times 0.0015, each
// formatted with "0.00"; a sum of 1000 puts 1.5 in the brackets before formatting.
QString landClassAreaText(const QString& typedCode, double sum)
{
    const QString two = QStringLiteral("0.00");
    return QStringLiteral("地类") + typedCode + QStringLiteral("的面积：") + FormatPattern(sum, two)
        + QLatin1Char('[') + FormatPattern(sum * 0.0015, two) + QStringLiteral("亩]");
}

// A missing feature code becomes "0", so it meets lacksFeatureCode like any code read from the
// data.
QString parcelFeatureCode(const XData& data)
{
    const std::optional<QString> code = cass::featureCode(data);
    return code ? TrimBlanks(*code) : QStringLiteral("0");
}

bool lacksFeatureCode(const QString& code)
{
    return LeadingNumber(code) == 0;
}

// Returns the indices, in input order, of the islands that lie inside no other island. Each island
// is tested against every other, so the cost grows with the square of the count. If two islands
// each test inside the other, both are dropped.
std::vector<size_t> outermostIslands(const std::vector<Island>& islands)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < islands.size(); ++i) {
        bool nested = false;
        for (size_t j = 0; j < islands.size() && !nested; ++j)
            nested = j != i && shapeInsidePolygon(islands[i].shape, islands[j].polygon);
        if (!nested)
            out.push_back(i);
    }
    return out;
}

// Turns a flat x,y list into x,y,z triples with z 0 for the polygon selection; a trailing odd
// value is dropped, so {1,2,3,4,5} gives {1,2,0,3,4,0}.
std::vector<double> chordPolygonXyz(const std::vector<double>& xy)
{
    std::vector<double> out;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        out.insert(out.end(), {xy[i], xy[i + 1], 0});
    return out;
}

std::vector<Pt2> chordPolygon(const std::vector<double>& xy)
{
    std::vector<Pt2> out;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        out.push_back({xy[i], xy[i + 1]});
    return out;
}

// ---- the commands -----------------------------------------------------------

namespace {

// These readers return their default (empty data, area 0, no coordinates) when the drawing refuses
// the call, so a faulty entity adds nothing instead of ending the command.
XData dataOf(const Entity& e)
{
    XData data;
    attempt([&] { data = e.GetXData(QString()); });
    return data;
}

double areaOf(const Entity& e)
{
    double a = 0;
    attempt([&] { a = e.Area(); });
    return a;
}

std::vector<double> coordinatesOf(const Entity& e)
{
    std::vector<double> c;
    attempt([&] { c = e.Coordinates(); });
    return c;
}

// Width and colour are attempted separately, so a refused width still lets the colour change.
void flagCodeless(Entity& e)
{
    attempt([&] { e.setColor(1); });
    attempt([&] { e.setConstantWidth(1.0); });
}

const QString kLwPolyline = QStringLiteral("LWPOLYLINE");

// P's own area less its outermost islands; code-less polylines inside are
// flagged and P turns red when it has an island.
double netParcelArea(Document& doc, Entity& parcel)
{
    std::vector<Entity*> inside;
    const std::vector<double> xy = coordinatesOf(parcel);
    // Selects LWPOLYLINEs in a window polygon through the parcel's vertices, using scratch set
    // "text1" rather than the commands' "text". If this fails, inside stays empty and the parcel
    // keeps its full area.
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, QStringLiteral("text1"), true);
        set.SelectByPolygon(SelectWindowPolygon, chordPolygonXyz(xy), BuildFilter({0, kLwPolyline}));
        inside = set.entities();
    });
    std::vector<Entity*> parcels;
    std::vector<Island> islands;
    for (Entity* e : inside) {
        if (e == &parcel)
            continue; // a parcel is never its own island
        const QString code = parcelFeatureCode(dataOf(*e));
        if (lacksFeatureCode(code))
            flagCodeless(*e);
        if (!isParcel(code))
            continue;
        // parcels and islands grow together, so an index from outermostIslands names the same
        // entity in both.
        parcels.push_back(e);
        islands.push_back({e->shape(), chordPolygon(coordinatesOf(*e))});
    }
    double net = areaOf(parcel);
    // Only outermost islands are subtracted: a parcel of 500 holding an island of 100, which
    // itself holds one of 20, nets 400.
    for (size_t i : outermostIslands(islands)) {
        attempt([&] { parcel.setColor(1); });
        net -= areaOf(*parcels[i]);
    }
    return net;
}

} // namespace

// The sample is picked first and its colour number becomes part of the on-screen filter; the code
// is asked only afterwards.
void tongjizhidingdilei_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx);
    if (!doc)
        return;
    SelectionSet* set = nullptr;
    attempt([&] { set = &ScratchSelectionSet(*doc, QStringLiteral("text")); });
    Entity* sample = nullptr;
    attempt([&] {
        sample = ask(utilityOf(*doc),
                     Question::entityOnce(QStringLiteral("选择实体颜色后选择实体:")))
                     .entity;
    });
    // Without a sample there is no colour to filter on, so the command ends with no message.
    if (!sample)
        return;
    QString colour;
    attempt([&] { colour = QString::number(sample->Color()); });
    std::vector<Entity*> polylines;
    attempt([&] {
        if (!set)
            return;
        selectOnScreen(*set, BuildFilter({0, QStringLiteral("LWPOLYLINE,POLYLINE"), 62, colour}));
        polylines = set->entities();
    });
    QString code;
    attempt([&] { code = ask(utilityOf(*doc), Question::string(QStringLiteral("请输入要地类编码:"))).text; });
    double sum = 0;
    for (Entity* e : polylines)
        if (landClassMatches(dataOf(*e), code))
            sum += areaOf(*e);
    ctx.ui().message(landClassAreaText(code, sum), QStringLiteral("统计指定地类面积"), Icon::Exclamation);
}

// With an application but no drawing, the message still shows 0.
void tongjizhongdidao_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app, {Forward::Visible, Forward::Maximise, Forward::Activate});
    if (!app)
        return;
    double total = 0;
    if (doc) {
        std::vector<Entity*> polylines;
        attempt([&] {
            SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"), true);
            const SelectionFilter filter = BuildFilter({0, kLwPolyline});
            // The application is activated inside the selection attempt, just before the on-screen
            // pick.
            attempt([&] { app->activate(app->Caption()); });
            selectOnScreen(set, filter);
            polylines = set.entities();
        });
        for (Entity* p : polylines) {
            const QString code = parcelFeatureCode(dataOf(*p));
            if (lacksFeatureCode(code))
                flagCodeless(*p);
            if (isParcel(code))
                total += netParcelArea(*doc, *p);
        }
    }
    ctx.ui().message(NumberText(total));
}

} // namespace kelvor::landuse
