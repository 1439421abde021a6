// -LAYER (Set, Make, New, ON, OFF, Freeze, Thaw, LOck, Unlock) and CHANGE
// (selection, then Properties: Color, LAyer, LType, Thickness, Elev).
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"

#include <QHash>

#include <functional>

namespace kelvor::cad::cmd {

namespace {

// Why the names typed for Make (one) or New (a list) cannot name layers; "" when they can.
QString refusal(const QString& option, const QString& names)
{
    // Empty input is never refused, so Enter passes the re-ask loop and returns to the options.
    if (names.isEmpty())
        return {};
    // New splits on commas and drops empty parts, while Make judges the whole text as a single
    // name. The first name that nameRefusal rejects gives the reason.
    const QStringList list = option == QLatin1String("New") ? names.split(QLatin1Char(','), Qt::SkipEmptyParts)
                                                            : QStringList{names};
    for (const QString& name : list)
        if (const QString why = nameRefusal(name.trimmed()); !why.isEmpty())
            return why;
    return {};
}

// Options are asked in a loop until Enter. Each option asks its own follow-up question from
// `asks`, and the layer table is changed as each answer comes in.
void layerCommand(CommandInput& in)
{
    Document& doc = in.document();
    const QStringList options{QStringLiteral("?"), QStringLiteral("Make"), QStringLiteral("Set"),
                              QStringLiteral("New"), QStringLiteral("ON"), QStringLiteral("OFF"),
                              QStringLiteral("Color"), QStringLiteral("Ltype"), QStringLiteral("Freeze"),
                              QStringLiteral("Thaw"), QStringLiteral("LOck"), QStringLiteral("Unlock")};
    // the question each option asks for its names (or its colour or linetype)
    const QHash<QString, QString> asks{
        {QStringLiteral("Make"), QStringLiteral("输入新图层名（成为当前图层）:")},
        {QStringLiteral("Set"), QStringLiteral("输入要置为当前的图层名:")},
        {QStringLiteral("New"), QStringLiteral("输入新图层的名称列表:")},
        {QStringLiteral("ON"), QStringLiteral("输入要打开的图层名列表:")},
        {QStringLiteral("OFF"), QStringLiteral("输入要关闭的图层名列表:")},
        {QStringLiteral("Color"), QStringLiteral("输入颜色号(1-255):")},
        {QStringLiteral("Ltype"), QStringLiteral("输入已加载的线型名:")},
        {QStringLiteral("Freeze"), QStringLiteral("输入要冻结的图层名列表:")},
        {QStringLiteral("Thaw"), QStringLiteral("输入要解冻的图层名列表:")},
        {QStringLiteral("LOck"), QStringLiteral("输入要锁定的图层名列表:")},
        {QStringLiteral("Unlock"), QStringLiteral("输入要解锁的图层名列表:")},
    };
    while (true) {
        const QString k = ask(in, Question::keyword(QStringLiteral("输入选项 [?/生成(M)/设置(S)/新建(N)/开(ON)/关(OFF)/颜色(C)/"
                                                                   "线型(L)/冻结(F)/解冻(T)/锁定(LO)/解锁(U)]:"),
                                                    options))
                              .keyword;
        if (k.isEmpty())
            return;
        // "?" lists nothing here; the options are asked again.
        if (k == QLatin1String("?"))
            continue;
        QString names = ask(in, Question::keyword(asks.value(k), {}).whole()).text.trimmed();
        const bool making = k == QLatin1String("Make") || k == QLatin1String("New");
        // a name the drawing cannot keep is asked again, with why
        for (QString why; making && !(why = refusal(k, names)).isEmpty();) {
            doc.host()->appendTranscript(why + QStringLiteral("\r\n"));
            names = ask(in, Question::keyword(asks.value(k), {}).whole()).text.trimmed();
        }
        if (making && names.isEmpty())
            continue; // Enter: back to the options
        // For these two options the first answer is the value and a second question names the
        // layers. The names must match exactly; no wildcards are used.
        if (k == QLatin1String("Color") || k == QLatin1String("Ltype")) {
            const QString value = names;
            const QString targets
                = ask(in, Question::keyword(QStringLiteral("输入图层名列表:"), {}).whole()).text.trimmed();
            for (const QString& name : targets.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (Layer* l = doc.Layers().find(name.trimmed())) {
                    // A colour that is not a whole number from 1 to 255 is ignored; toInt gives 0
                    // for text that does not parse, which is out of range.
                    if (k == QLatin1String("Color") && value.toInt() >= 1 && value.toInt() <= 255)
                        l->Color = value.toInt();
                    else if (k == QLatin1String("Ltype"))
                        if (const Linetype* lt = doc.Linetypes().find(value))
                            l->Linetype = lt->Name;
                }
            continue;
        }
        if (k == QLatin1String("Set")) {
            // Set makes no new layer; a name that is not found is only reported.
            if (doc.Layers().contains(names))
                doc.setActiveLayer(names);
            else
                doc.host()->appendTranscript(QStringLiteral("未找到图层“%1”。\r\n").arg(names));
            continue;
        }
        // Make both adds the layer and makes it current, so the current layer changes even if the
        // name already exists.
        if (k == QLatin1String("Make")) {
            doc.Layers().Add(names);
            doc.setActiveLayer(names);
            continue;
        }
        // The remaining options take a comma-separated list, and each entry is trimmed.
        for (const QString& raw : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = raw.trimmed();
            if (k == QLatin1String("New")) {
                doc.Layers().Add(name);
                continue;
            }
            for (Layer& l : doc.Layers().items()) {
                // Every layer that wildcardMatch accepts for the entry is changed, so one entry
                // can reach many layers.
                if (!wildcardMatch(l.Name, name))
                    continue;
                if (k == QLatin1String("ON"))
                    l.LayerOn = true;
                else if (k == QLatin1String("OFF"))
                    l.LayerOn = false;
                else if (k == QLatin1String("Freeze") && l.Name.compare(doc.ActiveLayer(), Qt::CaseInsensitive) != 0)
                    l.Freeze = true;
                else if (k == QLatin1String("Thaw"))
                    l.Freeze = false;
                else if (k == QLatin1String("LOck"))
                    l.Lock = true;
                else if (k == QLatin1String("Unlock"))
                    l.Lock = false;
            }
        }
    }
}

// The result is a colour number, with *ok telling whether it can be used. Names are matched
// case-insensitively: BYLAYER gives ColorByLayer, and the rest give their list index (BYBLOCK 0,
// RED 1 … WHITE 7). Example: "red" gives 1. "300" gives 300 with *ok false.
int colorNumber(const QString& text, bool* ok)
{
    static const QStringList names{QStringLiteral("BYBLOCK"), QStringLiteral("RED"), QStringLiteral("YELLOW"),
                                   QStringLiteral("GREEN"), QStringLiteral("CYAN"), QStringLiteral("BLUE"),
                                   QStringLiteral("MAGENTA"), QStringLiteral("WHITE")};
    const QString t = text.trimmed().toUpper();
    *ok = true;
    if (t == QLatin1String("BYLAYER"))
        return ColorByLayer;
    if (const int i = int(names.indexOf(t)); i >= 0)
        return i;
    bool num = false;
    const int v = t.toInt(&num);
    *ok = num && v >= 0 && v <= 256;
    return v;
}

// Used for the CHANGE prompt's default; any number other than the two special values is shown as
// digits.
QString colorText(int color)
{
    return color == ColorByLayer ? QStringLiteral("BYLAYER")
           : color == ColorByBlock ? QStringLiteral("BYBLOCK")
                                   : QString::number(color);
}

// The value every chosen entity shares, as its question shows it for
// Enter, which changes nothing; "多种" when they differ.
QString sharedValue(const std::vector<Entity*>& chosen, const std::function<QString(const Entity&)>& of)
{
    // Erased entities are skipped. If every entity is erased, or none are chosen, the result stays
    // empty.
    QString value;
    for (const Entity* e : chosen) {
        if (e->isErased())
            continue;
        const QString v = of(*e);
        if (!value.isEmpty() && v.compare(value, Qt::CaseInsensitive) != 0)
            return QStringLiteral("多种");
        value = v;
    }
    return value;
}

// The question each property asks for its new value; Enter keeps each
// entity's own.
QString valuePrompt(const QString& property, const std::vector<Entity*>& chosen)
{
    // Only colour, layer and linetype show a shared default. ltScale and every other property get
    // a prompt with none.
    if (property == QLatin1String("Color"))
        return QStringLiteral("输入新颜色 <%1>:").arg(sharedValue(chosen, [](const Entity& e) { return colorText(e.Color()); }));
    if (property == QLatin1String("LAyer"))
        return QStringLiteral("输入新图层名 <%1>:").arg(sharedValue(chosen, [](const Entity& e) { return e.Layer(); }));
    if (property == QLatin1String("LType"))
        return QStringLiteral("输入新线型名 <%1>:").arg(sharedValue(chosen, [](const Entity& e) { return e.Linetype(); }));
    if (property == QLatin1String("ltScale"))
        return QStringLiteral("指定新线型比例:");
    return QStringLiteral("输入新线宽:");
}

void changeCommand(CommandInput& in)
{
    Document& doc = in.document();
    // All selected objects are kept here, even locked ones; the apply loop later skips entities on
    // locked layers.
    const std::vector<Entity*> chosen = selectObjects(in);
    if (chosen.empty())
        return;
    const QString mode = ask(in, Question::keyword(QStringLiteral("指定修改点或 [特性(P)]:"), {}).whole()).text;
    // Any reply other than Properties, such as a point, ends the command with no change.
    if (isEnter(mode) || matchKeyword(mode, {QStringLiteral("Properties")}).isEmpty())
        return; // change points are not offered here
    const QStringList props{QStringLiteral("Color"), QStringLiteral("Elev"), QStringLiteral("LAyer"),
                            QStringLiteral("LType"), QStringLiteral("ltScale"), QStringLiteral("LWeight"),
                            QStringLiteral("Thickness")};
    const QString which = QStringLiteral("输入要更改的特性 [颜色(C)/标高(E)/图层(LA)/线型(LT)/线型比例(S)/线宽(LW)/厚度(T)]:");
    // Properties are asked one after another on the same selection until Enter; text that names no
    // property is asked again.
    while (true) {
        const QString item = ask(in, Question::keyword(which, {}).whole()).text;
        if (isEnter(item))
            return;
        const QString k = matchKeyword(item, props);
        if (k.isEmpty())
            continue;
        const bool figure = k == QLatin1String("Thickness") || k == QLatin1String("Elev");
        const QString figurePrompt = k == QLatin1String("Thickness") ? QStringLiteral("指定新厚度 <0>:")
                                                                     : QStringLiteral("指定新标高 <0>:");
        // Thickness and elevation take a real number, and Enter gives 0, which is then applied to
        // every entity.
        const double number = figure ? *ask(in, Question::real(figurePrompt).orElse(0)).number : 0;
        const QString value
            = figure ? QString() : ask(in, Question::keyword(valuePrompt(k, chosen), {}).whole()).text.trimmed();
        // Erased and locked entities are skipped, and a RunError from one entity does not stop the
        // rest.
        for (Entity* e : chosen) {
            if (e->isErased() || !editable(doc, *e))
                continue;
            try {
                if (k == QLatin1String("Color")) {
                    bool ok = false;
                    const int c = colorNumber(value, &ok);
                    // A colour that colorNumber rejects leaves the entity's colour as it was.
                    if (ok)
                        e->setColor(c);
                } else if (k == QLatin1String("LAyer")) {
                    e->setLayer(value);
                } else if (k == QLatin1String("LType")) {
                    e->setLinetype(value);
                } else if (k == QLatin1String("Thickness")) {
                    e->setThickness(number);
                } else if (k == QLatin1String("Elev")) {
                    e->setElevation(number);
                }
            } catch (const RunError&) {
                // an entity without that property keeps what it has
            }
        }
    }
}

} // namespace

// The commands are registered as LAYER and CHANGE, with no menu place.
CommandRows layerRows()
{
    return {
        {QStringLiteral("LAYER"), QStringLiteral("图层：设为当前、新建、开关、冻结、锁定"),
         {}, layerCommand},
        {QStringLiteral("CHANGE"), QStringLiteral("修改对象的颜色、图层、线型、厚度、标高"),
         {}, changeCommand},
    };
}

} // namespace kelvor::cad::cmd
