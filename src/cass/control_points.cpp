/*
 * Two commands over symbol blocks found by block-name filters. One writes each control point's
 * name and coordinates to a scratch text file and opens it. The other moves symbols upward where
 * their extent crosses more than one entity. Both fill named scratch selection sets through
 * crossing windows; the names "text", "li" and "obj" are reused, so each crossing call refills its
 * set, and the list command deletes all three at the end. Host refusals are taken step by step
 * with attempt, so a refused entity contributes default or empty values instead of ending the run.
 */
#include "control_points.h"

#include "steps.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/ui.h"

namespace kelvor::cass {

using namespace cad;

namespace {

// A fresh set of that name filled by a crossing window with a filter.
std::vector<Entity*> crossing(Document& doc, const QString& name, const Point& a, const Point& b,
                              const SelectionFilter& filter = {})
{
    std::vector<Entity*> out;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, name);
        set.Select(SelectCrossing, a, b, filter);
        out = set.entities();
    });
    return out;
}

void deleteSet(Document& doc, const QString& name)
{
    attempt([&] {
        if (SelectionSet* set = doc.SelectionSets().find(name))
            set->Delete();
    });
}

// The name written at the end of the last annotation line from the symbol.
QString annotationName(Document& doc, const Point& at)
{
    QString name;
    // Group code 0 filters by entity type: the first window keeps lines, the second texts.
    const SelectionFilter lines = SelectionFilter{}.add(0, QStringLiteral("line"));
    const SelectionFilter texts = SelectionFilter{}.add(0, QStringLiteral("text"));
    // A 10 by 10 window centred on the symbol finds the leader lines; from each line's end, a
    // window 6 wide and 4 high up and to the right finds the text. Each text found overwrites
    // name, so the last one wins, and a symbol with none gives an empty name.
    for (Entity* line : crossing(doc, QStringLiteral("obj"), {at.x - 5, at.y - 5, at.z}, {at.x + 5, at.y + 5, at.z},
                                 lines)) {
        Point end;
        try {
            end = line->EndPoint();
        } catch (const RunError&) {
            continue;
        }
        for (Entity* t : crossing(doc, QStringLiteral("li"), end, {end.x + 6, end.y + 4, end.z}, texts))
            attempt([&] { name = t->TextString(); });
    }
    return name;
}

} // namespace

// Y comes before x. Name "K1", x 100, y 200.5, z 3 gives "K1" padded to 10, three blanks,
// "200.500" padded to 10, three blanks, "100.000" padded to 10, four blanks, "3.000".
QString controlPointLine(const QString& name, double x, double y, double z)
{
    const QString f = QStringLiteral("0.000");
    return PadRight(name, 10) + QStringLiteral("   ") + PadRight(FormatPattern(y, f), 10) + QStringLiteral("   ")
        + PadRight(FormatPattern(x, f), 10) + QStringLiteral("    ") + FormatPattern(z, f);
}

void tumiankongzidiancg_Click(Context& ctx)
{
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    TextWriter out(watch);
    // Without a host the list stays empty and is shown all the same.
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app, {Forward::Activate}, ConnectFailure::Silent);
    if (app) {
        std::vector<Entity*> blocks;
        if (doc)
            attempt([&] {
                SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
                // Group code 2 matches block names, so only inserts of the listed blocks are
                // gathered.
                set.Select(SelectAll, {}, {}, SelectionFilter{}.add(2, QStringLiteral("gc115,gc116,gc117")));
                blocks = set.entities();
            });
        for (Entity* block : blocks) {
            // Events are handled for each symbol, so the window stays responsive during a long
            // list.
            ctx.ui().processEvents();
            const Point at = [&] {
                Point p;
                // A refused insertion point leaves p at its default value.
                attempt([&] { p = block->InsertionPoint(); });
                return p;
            }();
            // Brings the symbol's 10-unit box on screen before annotationName takes its crossing
            // windows around it.
            attempt([&] { app->ZoomWindow({at.x - 5, at.y - 5, at.z}, {at.x + 5, at.y + 5, at.z}); });
            // Without a document blocks stays empty, so this line only runs with a valid doc.
            out.writeLine(controlPointLine(annotationName(*doc, at), at.x, at.y, at.z));
        }
        if (doc)
            for (const char* name : {"text", "li", "obj"})
                deleteSet(*doc, QString::fromLatin1(name));
    }
    // With a host a failed write is reported through it; without one the failure is dropped, and
    // the window opens either way.
    if (app)
        writeOrTell(*app, watch, [&] { out.commit(); });
    else
        attempt([&] { out.commit(); });
    ctx.ui().openTextWindow(watch);
}

void tuxingfuhaoyiwei_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app, {Forward::Visible, Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    std::vector<Entity*> symbols;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
        // The person picks on screen, and the filter keeps only the named symbol blocks.
        selectOnScreen(set, SelectionFilter{}.add(2, QStringLiteral("gc121")));
        symbols = set.entities();
    });
    for (Entity* symbol : symbols) {
        Point lo, hi;
        bool boxed = false;
        attempt([&] {
            symbol->GetBoundingBox(lo, hi);
            boxed = true;
        });
        if (!boxed)
            continue;
        // the extent and its crossing set are taken before the symbol moves
        const std::vector<Entity*> across = crossing(*doc, QStringLiteral("line"), lo, hi);
        for (Entity* member : across) {
            // The move runs once per crossing entity whenever there are at least two, so three
            // crossings lift the symbol by 1.5 in all.
            if (across.size() > 1)
                attempt([&] { symbol->Move(lo, {lo.x, lo.y + 0.5, lo.z}); });
            attempt([&] { member->Update(); });
        }
    }
    prompt(*app, QStringLiteral("程序运行结束"));
}

} // namespace kelvor::cass
