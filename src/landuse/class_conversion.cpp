/*
 * Converts land-class code texts by rule lists read from a comma-separated file, and can restore
 * them afterwards. A conversion replaces the text string and stores the pre-conversion string in
 * XData under kOwnApplication. It also puts the old code's leading number in the thickness.
 * Restoring reads these back through KeptCode and RestoredCode. The same file also renumbers patch
 * texts and marks texts that match a typed string. The pure functions carry the rules, while the
 * Click commands drive the drawing through attempt or a RunError catch.
 */
#include "landuse/class_conversion.h"

#include "landuse/land_classes.h"
#include "landuse/text_selection.h"

#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "platform/context.h"
#include "platform/text_file.h"
#include "routines/routines.h"

namespace kelvor::landuse {

using namespace cad;

namespace {

// The highest patch number the renumbering hands out.
constexpr double kLastPatchNumber = 1000000;

// A rule fires only when from equals the text exactly, with no trimming. With from "12", to "34"
// and label L, the thickness is LeadingNumber("12") and the note reads "--L改为-->34" plus CR LF.
std::optional<CodeChange> applyRule(const QString& text, const ConversionRule& rule)
{
    if (rule.from != text)
        return std::nullopt;
    return CodeChange{LeadingNumber(text), rule.to,
                      QStringLiteral("--") + rule.label + QStringLiteral("改为-->") + rule.to + QStringLiteral("\r\n")};
}

// Converts one text, re-reading its string before each rule as the drawing
// holds it; every refused step is passed over.
void convertText(Document& doc, Entity& text, const std::vector<ConversionRule>& rules)
{
    // kept records whether the text already holds a stored string. Only a text's first change
    // writes one, so repeated runs keep the string from before the first conversion.
    bool kept = false;
    attempt([&] { kept = KeptCode(text).has_value(); });
    for (const ConversionRule& rule : rules) {
        QString now;
        // Re-reading before each rule lets rules chain: after one rule turns A into B, a later
        // rule from B applies to the same text.
        if (!attempt([&] { now = text.TextString(); }))
            continue;
        const std::optional<CodeChange> change = applyRule(now, rule);
        if (!change)
            continue;
        if (!kept)
            kept = attempt([&] { text.SetXData({xstr(1001, kOwnApplication), xstr(1000, now)}); });
        // Thickness is rewritten on every change, so it ends as the leading number of the string
        // the last change replaced.
        attempt([&] { text.setThickness(change->thickness); });
        attempt([&] { text.setTextString(change->text); });
        attempt([&] { utilityOf(doc).Prompt(change->note); });
        attempt([&] { text.setColor(5); });
    }
}

// Restores from the stored string when there is one, otherwise from a nonzero thickness; a text
// with neither is left alone.
void restoreText(Entity& text)
{
    double thickness = 0;
    std::optional<QString> kept;
    attempt([&] { thickness = text.Thickness(); });
    attempt([&] { kept = KeptCode(text); });
    const std::optional<QString> code = RestoredCode(kept, thickness);
    if (!code)
        return;
    attempt([&] { text.setTextString(*code); });
    attempt([&] { text.setThickness(0); });
    attempt([&] { text.setColor(7); });
    // Cutting the XData back to the application name leaves fewer than two items, so KeptCode then
    // finds nothing.
    if (kept)
        attempt([&] { text.SetXData({xstr(1001, kOwnApplication)}); });
}

} // namespace

// Lines with at least two commas give a rule: field 1 is from, field 2 is to, field 3 is the
// label. "a,b,c" gives from a, to b, label c, while "a,b" is dropped.
std::vector<ConversionRule> ParseConversionRules(const QStringList& lines)
{
    std::vector<ConversionRule> rules;
    for (const QString& line : lines)
        if (line.count(QLatin1Char(',')) >= 2)
            rules.push_back({CommaField(line, 1), CommaField(line, 2), CommaField(line, 3)});
    return rules;
}

std::vector<ConversionRule> ReadConversionRules(const QString& path)
{
    return ParseConversionRules(readDataLines(path));
}

// Runs the rules in order on a copy, as convertText does on the drawing, with each change feeding
// the next comparison; if nothing matches, the list is empty.
std::vector<CodeChange> ConvertCode(const QString& text, const std::vector<ConversionRule>& rules)
{
    std::vector<CodeChange> changes;
    QString now = text;
    for (const ConversionRule& rule : rules) {
        if (const std::optional<CodeChange> c = applyRule(now, rule)) {
            changes.push_back(*c);
            now = c->text;
        }
    }
    return changes;
}

// Item 1 of the application's XData is the stored string; fewer than two items means nothing is
// kept. GetXData failures reach the caller.
std::optional<QString> KeptCode(const Entity& text)
{
    const XData data = text.GetXData(kOwnApplication);
    if (data.size() < 2)
        return std::nullopt;
    return data[1].value.toString();
}

// The stored string wins over thickness, and thickness 0 counts as no code; with nothing kept and
// thickness 12 the result is NumberText(12).
std::optional<QString> RestoredCode(const std::optional<QString>& kept, double thickness)
{
    if (kept)
        return kept;
    if (thickness != 0)
        return NumberText(thickness);
    return std::nullopt;
}

bool MatchesFound(const QString& textString, const QString& typed)
{
    return TrimBlanks(textString) == TrimBlanks(typed);
}

// The file is checked before any pick, so a bad file ends the command with only its message; the
// rules themselves are read after the pick.
void oldchangnewdl_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {}, ConnectFailure::Silent);
    const QString path =
        landClassFile(ctx, QStringLiteral("请在[输出]菜单中的[通用文件名为空]下选择新旧地类转换定义文件！"));
    if (path.isEmpty() || !app)
        return;
    if (!holdsTextData(path)) {
        showBadData(ctx.ui(), path);
        return; // no rules to apply: nothing is picked
    }
    attempt([&] { app->setVisible(true); });
    Document* doc = activeDocument(*app);
    if (!doc)
        return;
    const std::vector<Entity*> texts = selectTextsOnScreen(*app, *doc);
    if (texts.empty())
        return;
    std::vector<ConversionRule> rules;
    try {
        rules = ReadConversionRules(path);
    } catch (const RunError&) {
        return; // gone or unreadable since the check: nothing to apply
    }
    for (Entity* t : texts)
        convertText(*doc, *t, rules);
}

void huifujiudilei_Click(Context& ctx)
{
    for (Entity* t : connectAndPickTexts(ctx, false).texts)
        restoreText(*t);
}

// Successive picks receive successive numbers from the typed start up to kLastPatchNumber; a start
// of 7 gives 7, 8, 9 and so on.
void XIUGAITUBANHAO_Click(Context& ctx)
{
    try {
        Application& app = attachCad(ctx);
        app.activate(app.Caption());
        app.setWindowState(3);
        Utility& u = utilityOf(app.ActiveDocument());
        const std::optional<double> start =
            ask(u, Question::real(QStringLiteral("\r\n请输起始图斑号:")).whole().silent()).number;
        if (!start)
            return;
        const Question patch = Question::entityOnce(QStringLiteral("选择需修改的图斑号:"));
        for (double n = *start; n <= kLastPatchNumber; n += 1) {
            Entity* e = ask(u, patch).entity;
            if (!e || e->kind() != EntityKind::Text)
                return;
            e->setTextString(NumberText(n));
        }
    } catch (const RunError&) {
        // any failure ends the renumbering; the numbers given stay
    }
}

// Each text's comparison and line are attempted on their own, so one unreadable text does not stop
// the rest; the end prompt shows even with no match.
void findzhidingzhifu_Click(Context& ctx)
{
    const PickedTexts picked = connectAndPickTexts(ctx, true);
    if (picked.texts.empty())
        return;
    Document* doc = picked.doc;
    QString typed;
    attempt([&] { typed = ask(utilityOf(*doc), Question::string(QStringLiteral("请输入要查找的字符:"))).text; });
    for (Entity* t : picked.texts) {
        attempt([&] {
            if (MatchesFound(t->TextString(), typed)) {
                const Point p = t->InsertionPoint();
                AddLocatorLine(*doc, p.x, p.y);
            }
        });
    }
    attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("运行结束！")); });
}

} // namespace kelvor::landuse
