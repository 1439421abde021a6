// The sweep's answers: the careful one to each question an item asks, and
// the hostile variants tried in its place.
#include "sweep.h"

#include "cad/dxf/dxf.h"
#include "cad/model/document.h"
#include "cad/model/entity.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace kelvor::sweep {

namespace {

// The label is the name at position int(k), so this list must keep the order of cad::EntityKind's
// values.
QString kindName(cad::EntityKind k)
{
    static const char* names[] = {"line", "point", "circle", "arc", "text", "mtext", "lwpolyline",
                                  "polyline2d", "polyline3d", "insert", "region", "image", "foreign"};
    return QString::fromLatin1(names[int(k)]);
}

} // namespace

// Reads the drawing once and records where answers may point: a spot 1000 units beyond the
// extents' upper right corner that touches nothing, one pick per model-space entity, and the first
// pick's point as the place point answers start from. When the extents are not valid (nothing in
// model space), offX and offY keep the Fixture's own values and picks stays empty.
Fixture readFixture(const QString& folder, const QString& name)
{
    Fixture f;
    f.name = name;
    f.path = QDir(folder).absoluteFilePath(name);
    const std::unique_ptr<cad::Document> doc = cad::readDxf(f.path);
    const cad::Box box = doc->ModelSpace().extents();
    if (box.valid()) {
        f.offX = box.maxX + 1000;
        f.offY = box.maxY + 1000;
    }
    for (cad::Entity* e : doc->ModelSpace().entities()) {
        // The pick point starts at the first vertex, so a point entity or a text is picked where
        // it is placed.
        const auto& v = e->data().v;
        Pick p{kindName(e->kind()), e->Handle()};
        if (!v.empty()) {
            p.x = v[0].x;
            p.y = v[0].y;
            p.z = v[0].z;
        }
        // For two or more vertices, except texts, x and y move to the middle of the first segment:
        // a line from (0,0) to (10,4) is picked at (5,2), while z stays that of the first vertex.
        if (v.size() >= 2 && e->kind() != cad::EntityKind::Text) {
            p.x = (v[0].x + v[1].x) / 2; // on the first segment
            p.y = (v[0].y + v[1].y) / 2;
        }
        // The point is moved right by the radius: a circle whose first vertex is (3,4) with radius
        // 2 is picked at (5,4).
        if (e->kind() == cad::EntityKind::Circle)
            p.x += e->data().placed().radius;
        // Only the first entity sets onX and onY, which the default point answers are offset from.
        if (f.picks.empty()) {
            f.onX = p.x;
            f.onY = p.y;
        }
        f.picks.push_back(p);
    }
    return f;
}

// ---------------------------------------------------------------- answers

namespace {

QJsonObject answer(const QString& kind, const QString& value)
{
    return QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("value"), value}};
}

QJsonObject pointAt(double x, double y)
{
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("point")}, {QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

QJsonObject button(const QString& name) { return answer(QStringLiteral("button"), name); }

// The first name is what defaultAnswer presses and variants tries all the others, so the order
// here decides the careful answer; an unknown set is treated as OK alone.
QStringList boxButtons(const QString& set)
{
    if (set == QLatin1String("OKCancel")) return {QStringLiteral("OK"), QStringLiteral("Cancel")};
    if (set == QLatin1String("YesNo")) return {QStringLiteral("Yes"), QStringLiteral("No")};
    if (set == QLatin1String("YesNoCancel")) return {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
    if (set == QLatin1String("AbortRetryIgnore")) return {QStringLiteral("Ignore"), QStringLiteral("Abort"), QStringLiteral("Retry")};
    if (set == QLatin1String("RetryCancel")) return {QStringLiteral("Cancel"), QStringLiteral("Retry")};
    return {QStringLiteral("OK")};
}

// Every extension a filter names, first as it comes, each once; "txt" when
// it names none ("*.*").
QStringList extensionsOf(const QString& filter)
{
    // One or more letters or digits must follow "*.", so "*.*" matches nothing;
    // "*.txt;*.csv|*.TXT" gives txt and csv, the TXT dropped as a repeat in any case.
    static const QRegularExpression ext(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QStringList out;
    for (auto it = ext.globalMatch(filter); it.hasNext();) {
        const QString e = it.next().captured(1);
        if (!out.contains(e, Qt::CaseInsensitive))
            out.append(e);
    }
    return out.isEmpty() ? QStringList{QStringLiteral("txt")} : out;
}

// extensionsOf never returns an empty list, so first() always has an element.
QString extensionOf(const QString& filter) { return extensionsOf(filter).first(); }

} // namespace

// The careful answer to each kind of question; index spreads the answers of one plan apart, so the
// third question (index 2) asking for a point gets (onX+20, onY+14) and one asking where to save a
// "*.dxf" gets d:\sweepout\out2.dxf. Open dialogs are cancelled and any kind not listed is
// answered with Enter.
QJsonObject defaultAnswer(const Question& q, const Fixture& f, int index)
{
    if (q.kind == QLatin1String("button"))
        return button(boxButtons(q.buttons).first());
    if (q.kind == QLatin1String("input"))
        return answer(QStringLiteral("input"), q.defaultText.isEmpty() ? QStringLiteral("1") : q.defaultText);
    if (q.kind == QLatin1String("open"))
        return button(QStringLiteral("Cancel"));
    if (q.kind == QLatin1String("save"))
        return answer(QStringLiteral("save"), QStringLiteral("d:\\sweepout\\out%1.%2").arg(index).arg(extensionOf(q.filter)));
    if (q.kind == QLatin1String("folder"))
        return answer(QStringLiteral("folder"), QStringLiteral("d:\\sweep\\dir"));
    if (q.kind == QLatin1String("point"))
        return pointAt(f.onX + 10 * index, f.onY + 7 * index);
    if (q.kind == QLatin1String("entity")) {
        // A drawing without entities is answered with the empty spot and no handle.
        if (f.picks.empty())
            return QJsonObject{{QStringLiteral("kind"), QStringLiteral("entity")},
                               {QStringLiteral("point"), QJsonArray{f.offX, f.offY, 0}}};
        const Pick& p = f.picks.front();
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("entity")}, {QStringLiteral("handle"), p.handle},
                           {QStringLiteral("point"), QJsonArray{p.x, p.y, p.z}}};
    }
    // Every pick's handle at once, so a selection takes the whole sheet.
    if (q.kind == QLatin1String("select")) {
        QJsonArray all;
        for (const Pick& p : f.picks)
            all.append(p.handle);
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("select")}, {QStringLiteral("handles"), all}};
    }
    if (q.kind == QLatin1String("real") || q.kind == QLatin1String("integer") || q.kind == QLatin1String("string"))
        return answer(q.kind, QStringLiteral("1"));
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("enter")}}; // keyword: the default one
}

namespace {

// Zero, a negative, the largest and smallest doubles, numbers past what a double holds, nan, inf,
// an empty text, a word, and 10000 digits.
QStringList hostileTexts()
{
    return {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("1e308"), QStringLiteral("-1e308"),
            QStringLiteral("1e400"), QStringLiteral("nan"), QStringLiteral("inf"), QString(), QStringLiteral("abc"),
            QString(10000, QLatin1Char('8'))};
}

} // namespace

// The hostile answers tried in place of the careful one, each with a label for the report; sharp
// marks only a few of them, and the damaged drawings are offered only to open dialogs whose first
// extension is dxf.
std::vector<Variant> variants(const Question& q, const Fixture& f, const QStringList& damaged)
{
    std::vector<Variant> out;
    auto add = [&](const QString& label, const QJsonObject& a, bool sharp = false) { out.push_back({label, a, sharp}); };
    // Labels stay short: the 10000 eights are shown as "10000 chars".
    auto shortText = [](const QString& t) { return t.size() > 12 ? QStringLiteral("%1 chars").arg(t.size()) : t; };
    // Only command-line prompts take Esc and Enter; the dialog kinds get their own cancel variants
    // below.
    const bool cad = q.kind == QLatin1String("point") || q.kind == QLatin1String("entity")
                     || q.kind == QLatin1String("select") || q.kind == QLatin1String("string")
                     || q.kind == QLatin1String("real") || q.kind == QLatin1String("integer")
                     || q.kind == QLatin1String("keyword");
    if (cad) {
        add(QStringLiteral("esc"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("esc")}});
        add(QStringLiteral("enter"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("enter")}});
    }
    if (q.kind == QLatin1String("point") || q.kind == QLatin1String("keyword")) {
        // the prompt's keys ("[全部(A)/范围(E)]") as a person types them, in lower case
        static const QRegularExpression key(QStringLiteral("\\(([A-Z]+)\\)"));
        // Only upper-case letters in parentheses count as keys.
        for (auto m = key.globalMatch(q.prompt); m.hasNext();) {
            const QString k = m.next().captured(1).toLower();
            add(QStringLiteral("\"%1\"").arg(k), answer(QStringLiteral("keyword"), k));
        }
    }
    if (q.kind == QLatin1String("point")) {
        // Each hostile text goes in as both coordinates: "-1" becomes "-1,-1" and the empty text
        // becomes ",".
        for (const QString& t : hostileTexts())
            add(QStringLiteral("\"%1\" both").arg(shortText(t)), answer(QStringLiteral("point"), t + QLatin1Char(',') + t));
        add(QStringLiteral("\"1e308,-1e308\""), answer(QStringLiteral("point"), QStringLiteral("1e308,-1e308")), true);
        add(QStringLiteral("\"nan,5\""), answer(QStringLiteral("point"), QStringLiteral("nan,5")));
        add(QStringLiteral("on nothing"), pointAt(f.offX, f.offY));
        add(QStringLiteral("origin"), pointAt(0, 0));
        add(QStringLiteral("1e9 away"), pointAt(f.onX + 1e9, f.onY + 1e9));
    } else if (q.kind == QLatin1String("real") || q.kind == QLatin1String("integer") || q.kind == QLatin1String("string")
               || q.kind == QLatin1String("input")) {
        for (const QString& t : hostileTexts())
            add(QStringLiteral("\"%1\"").arg(shortText(t)), answer(q.kind, t), t == QLatin1String("1e308"));
        if (q.kind == QLatin1String("integer")) // a count past what an int holds
            add(QStringLiteral("\"2147483648\""), answer(q.kind, QStringLiteral("2147483648")));
        if (q.kind == QLatin1String("input"))
            add(QStringLiteral("cancel"), button(QStringLiteral("Cancel")));
    } else if (q.kind == QLatin1String("keyword")) {
        add(QStringLiteral("\"abc\""), answer(QStringLiteral("keyword"), QStringLiteral("abc")));
        add(QStringLiteral("long"), answer(QStringLiteral("keyword"), QString(10000, QLatin1Char('8'))));
    } else if (q.kind == QLatin1String("entity")) {
        add(QStringLiteral("on nothing"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("entity")},
                                                     {QStringLiteral("point"), QJsonArray{f.offX, f.offY, 0}}});
        for (const Pick& p : f.picks)
            add(p.kind, QJsonObject{{QStringLiteral("kind"), QStringLiteral("entity")}, {QStringLiteral("handle"), p.handle},
                                    {QStringLiteral("point"), QJsonArray{p.x, p.y, p.z}}});
    } else if (q.kind == QLatin1String("select")) {
        add(QStringLiteral("nothing"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("select")},
                                                  {QStringLiteral("handles"), QJsonArray()}});
        for (const Pick& p : f.picks)
            add(p.kind, QJsonObject{{QStringLiteral("kind"), QStringLiteral("select")},
                                    {QStringLiteral("handles"), QJsonArray{p.handle}}});
    } else if (q.kind == QLatin1String("button")) {
        // mid(1) skips the first button, which the careful answer already presses.
        for (const QString& b : boxButtons(q.buttons).mid(1))
            add(b, button(b));
    } else if (q.kind == QLatin1String("open")) {
        add(QStringLiteral("cancel"), button(QStringLiteral("Cancel")));
        auto open = [&](const QString& label, const QString& path) {
            add(label, QJsonObject{{QStringLiteral("kind"), QStringLiteral("open")}, {QStringLiteral("paths"), QJsonArray{path}}});
        };
        const QString ext = extensionOf(q.filter);
        open(QStringLiteral("missing"), QLatin1String(kMissingStem) + ext);
        open(QStringLiteral("empty"), QLatin1String(kEmptyFile));
        open(QStringLiteral("random bytes"), QLatin1String(kJunkFile));
        // the same bytes under each name the dialog offers, so that no reader
        // passes them over by their name alone and a reader chosen by the
        // extension (.doc or .docx, .xlsx or .csv) gets them too
        bool first = true;
        // The first extension's junk answer is marked sharp and std::exchange clears first so no
        // later one is; "bin" is skipped because kJunkFile is already offered.
        for (const QString& e : extensionsOf(q.filter)) {
            if (e.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0)
                continue;
            open(QStringLiteral("random bytes as .%1").arg(e), QLatin1String(kJunkStem) + e);
            out.back().sharp = std::exchange(first, false);
        }
        // With only "bin" offered, the plain random-bytes answer, still last in out, takes the
        // mark.
        if (first)
            out.back().sharp = true;
        open(QStringLiteral("a folder"), QLatin1String(kFolder));
        open(QStringLiteral("in a read-only folder"), QStringLiteral("d:\\sweep\\ro\\keep.txt"));
        // The damaged drawings are opened from kDamagedFolder under their own names.
        if (ext.compare(QLatin1String("dxf"), Qt::CaseInsensitive) == 0)
            for (const QString& name : damaged)
                open(name, QStringLiteral("%1\\%2").arg(QLatin1String(kDamagedFolder), name));
    } else if (q.kind == QLatin1String("save")) {
        const QString ext = extensionOf(q.filter);
        add(QStringLiteral("cancel"), button(QStringLiteral("Cancel")));
        add(QStringLiteral("a folder"), answer(QStringLiteral("save"), QStringLiteral("d:\\sweep\\dir")));
        add(QStringLiteral("missing folder"), answer(QStringLiteral("save"), QStringLiteral("d:\\sweep\\nodir\\out.%1").arg(ext)));
        add(QStringLiteral("read-only folder"), answer(QStringLiteral("save"), QStringLiteral("d:\\sweep\\ro\\out.%1").arg(ext)), true);
    } else if (q.kind == QLatin1String("folder")) {
        add(QStringLiteral("cancel"), button(QStringLiteral("Cancel")));
        add(QStringLiteral("missing"), answer(QStringLiteral("folder"), QStringLiteral("d:\\sweep\\nodir")));
        add(QStringLiteral("a file"), answer(QStringLiteral("folder"), QStringLiteral("d:\\sweep\\junk.bin")), true);
        add(QStringLiteral("read-only"), answer(QStringLiteral("folder"), QStringLiteral("d:\\sweep\\ro")));
        add(QStringLiteral("damaged drawings"), answer(QStringLiteral("folder"), QLatin1String(kDamagedFolder)));
    }
    return out;
}

// Reads where a run stopped for want of an answer, from an error such as "Pick a point asked for
// an answer (point) but none is left"; any other error leaves the Stop as default, with asked
// false. used counts the answers taken: a plan of 5 with 2 left unused gives 3.
Stop stopOf(const QJsonObject& output, int planSize)
{
    static const QRegularExpression asked(
        QStringLiteral("^(.*) asked for an answer \\(([a-z/]+)\\) but (none is left|the next one is \"[a-z]+\")$"),
        QRegularExpression::DotMatchesEverythingOption);
    Stop s;
    const auto m = asked.match(output.value(QStringLiteral("error")).toString());
    if (!m.hasMatch())
        return s;
    s.asked = true;
    s.used = planSize - int(output.value(QStringLiteral("unused_answers")).toArray().size());
    // Only the kind before any slash is kept, so "open/save" gives "open".
    s.question.kind = m.captured(2).section(QLatin1Char('/'), 0, 0);
    s.question.prompt = m.captured(1);
    const QJsonArray events = output.value(QStringLiteral("events")).toArray();
    // Walks back from the newest event to the start of the run, taking the first event of the same
    // kind that got no answer, the question left open, for its buttons, filter and default; a
    // message event stands for a button question.
    for (qsizetype i = events.size() - 1; i >= 0; --i) {
        const QJsonObject e = events.at(i).toObject();
        const QString kind = e.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("run"))
            break;
        const bool same = kind == s.question.kind
                          || (kind == QLatin1String("message") && s.question.kind == QLatin1String("button"));
        if (e.contains(QStringLiteral("answer")) || !same)
            continue;
        s.question.buttons = e.value(QStringLiteral("buttons")).toString();
        s.question.filter = e.value(QStringLiteral("filter")).toString();
        s.question.defaultText = e.value(QStringLiteral("default")).toString();
        break;
    }
    return s;
}


// Rebuilds from a plan's answer the question it answered, so that its variants can be tried; the
// filter comes from the answered path's suffix, "d:\sweep\out.csv" giving "*.csv" and a path
// without one "*.txt".
std::optional<Question> questionOf(const QJsonObject& a)
{
    static const QStringList varied{QStringLiteral("point"), QStringLiteral("entity"), QStringLiteral("select"),
                                    QStringLiteral("string"), QStringLiteral("real"), QStringLiteral("integer"),
                                    QStringLiteral("keyword"), QStringLiteral("input"), QStringLiteral("open"),
                                    QStringLiteral("save"), QStringLiteral("folder")};
    Question q;
    q.kind = a.value(QStringLiteral("kind")).toString();
    if (!varied.contains(q.kind))
        return std::nullopt; // a box's buttons and the kind of an Esc's question are not known here
    const QString path = q.kind == QLatin1String("open") ? a.value(QStringLiteral("paths")).toArray().at(0).toString()
                                                         : a.value(QStringLiteral("value")).toString();
    // Backslashes become slashes first, since QFileInfo here splits paths only at "/" and would
    // otherwise take a dot in a folder name as the suffix.
    const QString suffix = QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).suffix();
    q.filter = QStringLiteral("*.") + (suffix.isEmpty() ? QStringLiteral("txt") : suffix);
    return q;
}

} // namespace kelvor::sweep
