/*
 * Three host commands: listing a picked entity's extended data on the command line, flipping the
 * host's group-picking variable while keeping the new caption in shared state, and writing the
 * usual command alias lines to a file chosen in a save dialog.
 */
#include "xdata_alias.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/host/aliases.h"
#include "platform/common_dialog.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/ui.h"

namespace kelvor::drafting {

using namespace cad;

namespace {

// Strings stay as they are, lists such as points become their numbers joined by commas, and
// anything else becomes one number.
QString valueText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& c : v.toList())
            parts << NumberText(c.toDouble());
        return parts.join(QLatin1Char(','));
    }
    return NumberText(v.toDouble());
}

} // namespace

void findxdataxtype_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Visible, Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    Utility& u = utilityOf(*doc);
    XData items;
    attempt([&] {
        // The entity is asked for once; a cancel leaves items empty.
        if (Entity* e = ask(u, Question::entity(QStringLiteral("提示")).askedOnce()).entity)
            items = e->GetXData(QString());
    });
    // A cancelled pick or an entity without data shows the line break alone.
    QString text = QStringLiteral("\r\n");
    for (size_t i = 0; i < items.size(); ++i)
        text += SignedNumberText(double(i)) + QStringLiteral("  ") + QString::number(items[i].code) + QStringLiteral("->")
            + valueText(items[i].value) + QStringLiteral("\r\n");
    attempt([&] { u.Prompt(text); });
}

PickStyleSwitch pickStyleSwitch(double current)
{
    const QString item = QStringLiteral("实体编组控制");
    // Only exactly 1 turns picking off; 0, 2 or 3 all give 1.
    if (current == 1)
        return {0, item + QStringLiteral("(关)")};
    return {1, item + QStringLiteral("(开)")};
}

void entitybianzhou_Click(Context& ctx)
{
    // Without a host nothing changes: the caption keeps the last switch made.
    Document* doc = ConnectToDrawing(ctx, {Forward::Visible, Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    QVariant current;
    // A failed read leaves current invalid, which reads as 0, so the switch turns picking on.
    attempt([&] { current = doc->GetVariable(QStringLiteral("pickstyle")); });
    const PickStyleSwitch next = pickStyleSwitch(current.toDouble());
    attempt([&] { doc->SetVariable(QStringLiteral("pickstyle"), next.value); });
    ctx.state().groupPickCaption = next.caption;
    attempt([&] { utilityOf(*doc).Prompt(next.caption + QStringLiteral("\r\n")); });
}

void updataacadpgp_Click(Context& ctx)
{
    CommonDialog dialog(ctx);
    dialog.setTitle(QStringLiteral("保存acad.pgp文件")).setFilter(QStringLiteral("E500数据文件(*.pgp)|*.pgp"));
    // where the drawing window reads it
    dialog.setFileName(paths::toWindows(cad::aliasFilePath()));
    const QString chosen = dialog.showSave();
    // Cancel or a blank path ends without writing.
    if (chosen.trimmed().isEmpty())
        return;
    try {
        TextWriter out(paths::resolve(chosen));
        for (const QString& line : cad::usualAliasLines())
            out.writeLine(line);
        out.commit();
    } catch (const RunError&) {
        showUnwritten(ctx.ui(), chosen);
        return;
    }
    ctx.ui().message(QStringLiteral("成功保存目标文件:") + chosen, QStringLiteral("提示"), Icon::Exclamation);
}

} // namespace kelvor::drafting
