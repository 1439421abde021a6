/*
 * Turns the vertices of one picked polyline into named boundary points and writes them to
 * watch.txt and a second point file. It fills two lists of points whose side length is above, or
 * at or below, the settings' limits, and labels every point in model space. Command1_Click drives
 * this in order: connect, optionally erase all texts, pick, build points from the first polyline,
 * write the files, fill the lists, delete the pick set, then label. zoomToEntry reads one list
 * entry's coordinates back and zooms to a 40-unit window around them.
 */
#include "landuse/boundary_points.h"

#include "cad/cad.h"
#include "cad/model/entity_kinds.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::landuse {

using namespace cad;

namespace {

const QString kSymbol = QStringLiteral("点位符号");

// Unlike the area boxes, the leading number is used here without rounding.
double boxNumber(const QString& text)
{
    return LeadingNumber(text);
}

bool isPolyline(const Entity& e)
{
    return cad::kindHas(e.kind(), cad::HasVertices);
}

// Vertices come in index order with z dropped.
std::vector<Pt2> vertexList(const Entity& e)
{
    std::vector<Pt2> out;
    const int n = e.vertexCount();
    for (int k = 0; k < n; ++k) {
        const Point p = e.Coordinate(k);
        out.push_back({p.x, p.y});
    }
    return out;
}

// Rewrites watch.txt and the scratch point file with the points (both
// empty for none). Either may fail on its own, and is said; false when
// watch.txt was not written.
bool writePointFiles(Ui& ui, const std::vector<BoundaryPoint>& points, bool withSides)
{
    // watch gets one line per point; scratch gets two lines per point, y first and then x.
    QStringList watch, scratch;
    for (const BoundaryPoint& p : points) {
        watch << boundaryPointLine(p, withSides);
        scratch << NumberText(p.y) << NumberText(p.x);
    }
    const QString scratchPath = QStringLiteral("d:\\bak1.txt");
    // A failure here is reported but does not change the result, which depends only on watch.txt.
    if (!attempt([&] { writeTextLines(scratchPath, scratch); }))
        showUnwritten(ui, scratchPath);
    const QString watchPath = paths::scratch(QStringLiteral("watch.txt"));
    if (attempt([&] { writeTextLines(watchPath, watch); }))
        return true;
    showUnwritten(ui, watchPath);
    return false;
}

// Every text entity in the drawing is selected and erased; each erase that fails is passed over.
void eraseAllTexts(Document& doc)
{
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, QStringLiteral("text"));
        attempt([&] { set.Select(SelectAll, {}, {}, BuildFilter({0, QStringLiteral("text")})); });
        for (Entity* e : set.entities())
            attempt([&] { e->Erase(); });
        attempt([&] { set.Delete(); });
    });
}

// The set that receives the pick: "Text", or "text" when that name is taken.
SelectionSet* pickSet(Document& doc)
{
    SelectionSet* set = nullptr;
    // If both the add and the find fail, set stays null and Command1_Click skips the pick.
    if (!attempt([&] { set = &doc.SelectionSets().Add(QStringLiteral("Text")); }))
        set = doc.SelectionSets().find(QStringLiteral("text"));
    return set;
}

void label(Document& doc, const std::vector<BoundaryPoint>& points, const BoundaryPointSettings& s)
{
    // The shift moves the label along x only. A shift of "1.5" with shiftLeft set puts the text at
    // p.x − 1.5.
    const double shift = s.shiftLeft ? -boxNumber(s.shift) : boxNumber(s.shift);
    const double height = boxNumber(s.height);
    // The symbol is inserted only when the drawing already holds a block of that name.
    const bool symbol = s.insertSymbol && doc.findBlock(kSymbol);
    Block& ms = doc.ModelSpace();
    for (const BoundaryPoint& p : points) {
        Entity* text = nullptr;
        // If AddText fails, the colour and update are skipped but the symbol is still inserted.
        attempt([&] { text = ms.AddText(p.name, {p.x + shift, p.y, 0}, height); });
        if (symbol)
            attempt([&] { ms.InsertBlock({p.x, p.y, 0}, kSymbol, 1, 1, 1, 0); });
        if (text) {
            attempt([&] { text->setColor(3); });
            attempt([&] { text->Update(); });
        }
    }
}

} // namespace

int nameDigits(const QString& box)
{
    const double d = boxNumber(box);
    // Only 1, 2 or 3 are kept; 0, 5, 2.5 and a box without a number all give 4.
    return d == 1 || d == 2 || d == 3 ? int(d) : 4;
}

QString pointName(const QString& prefix, double number, int digits)
{
    // The pattern is digits zeros, so 3 digits gives "000".
    return TrimBlanks(prefix) + FormatPattern(number, QString(digits, QLatin1Char('0')));
}

QString sideText(std::optional<double> side)
{
    // Both the first point (no side) and a zero side from a repeated vertex show ***, which is
    // what the finishing prompt tells the person to look for.
    if (!side || *side == 0)
        return QStringLiteral("***");
    return FormatPattern(*side, QStringLiteral("#####0.00"));
}

std::vector<BoundaryPoint> boundaryPoints(const std::vector<Pt2>& vertices, const BoundaryPointSettings& s)
{
    const double start = boxNumber(s.start);
    const int step = s.alternate ? 2 : 1;
    const int digits = nameDigits(s.digits);
    std::vector<BoundaryPoint> out;
    // Points are numbered start, start + step, and so on: start 1 with alternate set gives 1, 3,
    // 5. The side is measured from the previous vertex, so (0,0) then (3,4) gives the second point
    // a side of 5.
    for (size_t k = 0; k < vertices.size(); ++k) {
        std::optional<double> side;
        if (k > 0)
            side = std::hypot(vertices[k].x - vertices[k - 1].x, vertices[k].y - vertices[k - 1].y);
        out.push_back({pointName(s.prefix, start + double(k) * step, digits), vertices[k].x, vertices[k].y,
                       sideText(side)});
    }
    return out;
}

QString boundaryPointLine(const BoundaryPoint& p, bool withSide)
{
    // The line carries y before x: name, y, x.
    QString line = p.name + QLatin1Char(',') + FormatPattern(p.y, QStringLiteral(".0000")) + QLatin1Char(',')
        + FormatPattern(p.x, QStringLiteral(".0000"));
    if (withSide)
        line += QLatin1Char(',') + p.side;
    return line;
}

QString listEntry(const BoundaryPoint& p)
{
    return boundaryPointLine(p, false) + QStringLiteral(", S:") + p.side;
}

bool inList1(const BoundaryPoint& p, const BoundaryPointSettings& s)
{
    // A limit of 0, including a box without a number, keeps this list empty.
    const double limit = boxNumber(s.limitAbove);
    return limit != 0 && LeadingNumber(p.side) > limit;
}

bool inList2(const BoundaryPoint& p, const BoundaryPointSettings& s)
{
    const double limit = boxNumber(s.limitBelow);
    // The comparison is <=, so a side equal to the limit lands here and not in list1.
    return limit != 0 && LeadingNumber(p.side) <= limit;
}

PickedLists Command1_Click(Context& ctx, const BoundaryPointSettings& s)
{
    PickedLists lists;
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app, {}, ConnectFailure::Silent);
    // Without a drawing, both files are still rewritten empty and watch.txt is shown.
    if (!doc) {
        // Nothing can be picked: both files come out empty.
        if (writePointFiles(ctx.ui(), {}, s.writeSides))
            ctx.ui().openTextWindow(watch);
        return lists;
    }
    if (s.eraseTexts)
        eraseAllTexts(*doc);
    else
        attempt([&] { ScratchSelectionSet(*doc, QStringLiteral("text")); });
    SelectionSet* set = pickSet(*doc);
    attempt([&] { app->activate(app->Caption()); });
    Utility& u = utilityOf(*doc);
    attempt([&] { u.Prompt(QStringLiteral("请选择一根据多义线：")); });
    std::vector<Entity*> picked;
    if (set)
        attempt([&] {
            selectOnScreen(*set);
            picked = set->entities();
        });
    attempt([&] { u.Prompt(QStringLiteral("\r\n请稍候！")); });

    std::vector<BoundaryPoint> points;
    bool listed = false;
    for (Entity* e : picked) {
        // Every picked entity is recoloured, not only the polyline that is used.
        attempt([&] { e->setColor(3); });
        // One polyline makes one point file: the first in pick order.
        if (!listed && isPolyline(*e) && attempt([&] { points = boundaryPoints(vertexList(*e), s); }))
            listed = true;
    }
    bool written = true; // an empty pick keeps watch.txt as it was
    if (!picked.empty()) {
        written = writePointFiles(ctx.ui(), points, s.writeSides);
        for (const BoundaryPoint& p : points) {
            if (inList1(p, s))
                lists.list1 << listEntry(p);
            if (inList2(p, s))
                lists.list2 << listEntry(p);
        }
    }
    if (set)
        attempt([&] { set->Delete(); });
    // Labelling runs even when writing failed; with no points it adds nothing.
    label(*doc, points, s);
    if (!written)
        return lists; // said: an old watch.txt is no record of these points
    attempt([&] {
        u.Prompt(QStringLiteral("\r\n\r\n已完成工作！界址点的坐标记录在Watch.txt文件中。边长为*的行是有重点(除第一行外)。\r\n"));
    });
    ctx.ui().openTextWindow(watch);
    return lists;
}

void zoomToEntry(Context& ctx, const QString& entry)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate}, ConnectFailure::Silent);
    if (!app || entry.isEmpty())
        return;
    std::optional<double> x, y;
    attempt([&] {
        // Field 2 holds the point's y and field 3 its x, as boundaryPointLine writes them, so the
        // corners below are built as (field 3, field 2). An entry "J001,200.0000,100.0000, S:***"
        // zooms from (80,180) to (120,220).
        x = ParseNumber(CommaField(entry, 2));
        y = ParseNumber(CommaField(entry, 3));
    });
    if (!x || !y)
        return;
    attempt([&] { app->ZoomWindow({*y - 20, *x - 20, 0}, {*y + 20, *x + 20, 0}); });
}

} // namespace kelvor::landuse
