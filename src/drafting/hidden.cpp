/*
 * Assorted commands that attach silently to the host through attach and act on its drawing, plus a
 * file sort. Each drawing step runs inside attempt, so a refused step is skipped and the rest
 * still run. layer_Click and setgetvariable_Click show their messages even when no drawing is
 * attached. shandianpaixu_Click orders a list of lines with sortedRecords and writes two result
 * files, each with its own writer.
 */
#include "hidden.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/blanks.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/ui.h"

#include <functional>

namespace kelvor::drafting {

using namespace cad;

namespace {

// ConnectToDrawing is asked to activate only when activate is set. When a place is given, the host
// it found, or null, is stored there.
Document* attach(Context& ctx, bool activate, Application** host = nullptr)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(
        ctx, app, activate ? std::vector<Forward>{Forward::Activate} : std::vector<Forward>{}, ConnectFailure::Silent);
    if (host)
        *host = app;
    return doc;
}

} // namespace

void jlbg_fss_Click(Context& ctx)
{
    Document* doc = attach(ctx, true);
    if (!doc)
        return;
    std::optional<Point> start;
    const Question q = Question::pointOrNone(QStringLiteral("\r\n请输入起点："));
    attempt([&] { start = ask(utilityOf(*doc), q).point; });
    if (!start)
        return; // no start point: no grid
    const Point p = *start;
    // The grid is eight rows of four 14 by 4 cells. Row i's top lies 4 i below the start, so the
    // grid spans 56 across and 32 down from the start point.
    const double w = 14, h = 4;
    Block& ms = doc->ModelSpace();
    for (int i = 0; i < 8; ++i) {
        Entity* row = nullptr;
        const double top = p.y - h * i;
        attempt([&] { row = ms.AddPolyline({p.x, top, p.z, p.x + w, top, 0, p.x + w, top - h, 0, p.x, top - h, 0}); });
        if (!row)
            continue;
        attempt([&] { row->setClosed(true); });
        for (int j = 0; j < 3; ++j)
            attempt([&] { row->Copy()->Move({0, 0, 0}, {w * (j + 1), 0, 0}); });
        attempt([&] { row->Update(); });
    }
    attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("\r\n程序运行结束!\r\n")); });
}

void layer_Click(Context& ctx)
{
    Document* doc = attach(ctx, false);
    auto layers = [&](const std::function<void(Table<Layer>&)>& step) {
        if (doc)
            attempt([&] { step(doc->Layers()); });
    };
    // This message is shown even when no drawing is attached or the layer could not be added.
    layers([](Table<Layer>& t) { t.Add(QStringLiteral("yd")); });
    ctx.ui().message(QStringLiteral("已成功创建YD层。"));
    if (doc) {
        attempt([&] { doc->setActiveLayer(QStringLiteral("yd")); });
        layers([](Table<Layer>& t) {
            Layer& l = t.Item(QStringLiteral("yd"));
            l.LayerOn = false;
            l.Freeze = true;
            l.Lock = true;
        });
        attempt([&] { doc->deleteLayer(QStringLiteral("yd")); });
    }
    ctx.ui().message(QStringLiteral("已删除YD层。"));
    QStringList names;
    layers([&](Table<Layer>& t) {
        // The names are gathered first, then shown one message per remaining layer. Without a
        // drawing, none are shown.
        for (const Layer& l : t.items())
            names << l.Name;
    });
    for (const QString& name : names)
        ctx.ui().message(name);
    if (doc)
        attempt([&] { doc->deleteLayer(QStringLiteral("dgx")); });
}

void objectcopy_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = attach(ctx, true, &app);
    if (!doc)
        return;
    std::vector<Entity*> picked;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
        selectOnScreen(set);
        picked = set.entities();
    });
    for (Entity* e : picked) {
        Entity* copy = nullptr;
        attempt([&] { copy = e->Copy(); });
        if (!copy)
            continue;
        // Each copy is moved 2 units along x and given colour 1, and the view zooms to extents
        // after every copy.
        attempt([&] { copy->Move({0, 0, 0}, {2, 0, 0}); });
        attempt([&] { copy->setColor(1); });
        attempt([&] { app->ZoomExtents(); });
    }
}

void selecterr_Click(Context& ctx)
{
    Document* doc = attach(ctx, true);
    if (!doc)
        return;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(*doc, QStringLiteral("text"));
        set.Select(SelectAll, {}, {}, BuildFilter({0, QStringLiteral("text")}));
        for (Entity* t : set.entities())
            attempt([&] {
                // Only texts whose thickness reads back as the value just set are deleted. A text
                // that refuses the thickness stays.
                t->setThickness(1212);
                if (t->Thickness() == 1212)
                    t->Delete();
            });
        set.Delete();
    });
}

void setgetvariable_Click(Context& ctx)
{
    Document* doc = attach(ctx, false);
    QVariant v;
    if (doc) {
        attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 4); });
        attempt([&] { v = doc->GetVariable(QStringLiteral("osmode")); });
    }
    // Without a drawing, v stays empty and the message shows it as 0.
    ctx.ui().message(QStringLiteral("系统变量 Osmode 为:") + SignedNumberText(v.toDouble()));
}

QStringList sortedRecords(const QStringList& lines)
{
    QStringList records;
    for (const QString& line : lines)
        records << TrimBlanks(line).left(30).leftJustified(30, QLatin1Char(' '));
    auto key = [](const QString& r) { return LeadingNumber(r.section(QLatin1Char(','), 0, 0)); };
    // After pass i, position i holds the largest remaining key, so the order is descending by the
    // leading number before the first comma. For example, "3,a" and "10,b" come out as "10,b" then
    // "3,a".
    for (int i = 0; i + 1 < records.size(); ++i)
        for (int j = i + 1; j < records.size(); ++j)
            if (key(records[i]) < key(records[j]))
                records.swapItemsAt(i, j);
    return records;
}

void shandianpaixu_Click(Context& ctx)
{
    const QString input = QStringLiteral("d:\\1.txt");
    const QString fixed = QStringLiteral("d:\\x.txt");
    QStringList lines;
    // A missing list sorts as an empty one; junk is said before any file
    // is touched.
    try {
        lines = readDataLines(input);
    } catch (const RunError& e) {
        // When toldBadData does not report the error, lines stays empty and the empty result is
        // still written.
        if (toldBadData(ctx.ui(), e, input))
            return;
    }
    // Each file is replaced whole, so one that cannot be written keeps
    // its old bytes; that is said.
    const QStringList records = sortedRecords(lines);
    if (!attempt([&] {
            TextWriter x(fixed);
            // The records are joined with no separator, so the file holds 30-wide records back to
            // back.
            x.write(records.join(QString()));
            x.commit();
        }))
        showUnwritten(ctx.ui(), fixed);
    const QString sorted = QStringLiteral("d:\\2.txt");
    if (!attempt([&] {
            TextWriter out(sorted);
            for (const QString& r : records)
                out.writeLine(QStringLiteral("0000 ") + TrimBlanks(r));
            out.commit();
        }))
        showUnwritten(ctx.ui(), sorted);
}

} // namespace kelvor::drafting
