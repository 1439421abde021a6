// TEXT, INSERT and DD as scripts drive them: answers one per line, a blank
// ending an answer as Enter does except in the text itself.
#include "cad/dxf/dxf.h"
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::cad::cmd {

namespace {

Point pointAnswer(CommandInput& in, const QString& prompt)
{
    return *ask(in, Question::point(prompt).asWord().askedOnce().orFail()).point;
}

// TEXT: start point, height (unless the style fixes it), rotation in
// degrees, the text.
void textCommand(CommandInput& in)
{
    Document& doc = in.document();
    const Point at = pointAnswer(in, QStringLiteral("指定文字的起点:"));
    const QString styleName = doc.GetVariable(QStringLiteral("TEXTSTYLE")).toString();
    const TextStyle* style = doc.TextStyles().find(styleName);
    double height = style && style->height > 0 ? style->height : 0;
    if (!(height > 0)) {
        const double size = doc.GetVariable(QStringLiteral("TEXTSIZE")).toDouble();
        height = *ask(in, Question::real(QStringLiteral("指定高度 <%1>:").arg(NumberText(size))).orElse(size)).number;
        if (!(height > 0))
            fault(fail::Failed, QStringLiteral("the text height must be positive"));
        doc.SetVariable(QStringLiteral("TEXTSIZE"), height);
    }
    const double rotation
        = *ask(in, Question::real(QStringLiteral("指定文字的旋转角度 <0>:")).orElse(0).fitting([](double degrees) {
              return std::isfinite(degrees * M_PI / 180);
          })).number;
    const QString text = ask(in, Question::string(QStringLiteral("输入文字:"))).text;
    if (text.isEmpty())
        return; // Enter at the text: nothing to show, so nothing is made
    Entity* e = doc.ModelSpace().AddText(text, at, height);
    if (style)
        e->setStyleName(style->Name);
    e->setRotation(rotation * M_PI / 180);
}

// INSERT: block name or drawing file, insertion point, X scale <1>,
// Y scale <X>, rotation <0>.
void insertCommand(CommandInput& in)
{
    Document& doc = in.document();
    const QString name = ask(in, Question::string(QStringLiteral("输入块名或图形文件名:"))).text.trimmed();
    // refused before the person is asked where it goes
    QString block;
    try {
        block = doc.ModelSpace().InsertableBlock(name);
    } catch (const UnreadableDrawing& e) {
        doc.host()->appendTranscript(unreadableDrawingText(name, e.description()) + QStringLiteral("\r\n"));
        throw;
    } catch (const RunError&) {
        doc.host()->appendTranscript(QStringLiteral("未找到块“%1”。\r\n").arg(name));
        return; // said: no "*取消*" after it
    }
    const Point at = pointAnswer(in, QStringLiteral("指定插入点:"));
    const double xs = *ask(in, Question::real(QStringLiteral("输入 X 比例因子 <1>:")).orElse(1)).number;
    const double ys = *ask(in, Question::real(QStringLiteral("输入 Y 比例因子 <使用 X 比例因子>:")).orElse(xs)).number;
    const double rotation
        = *ask(in, Question::real(QStringLiteral("指定旋转角度 <0>:")).orElse(0).fitting([](double degrees) {
              return std::isfinite(degrees * M_PI / 180);
          })).number;
    doc.ModelSpace().InsertBlock(at, block, xs, ys, xs, rotation * M_PI / 180);
}

} // namespace

// A control point: the block named by its code (a circle of radius 1 at
// 1:500 where the drawing has none), its name above and its height below
// to the right, and a note line under the name, on layer "kzd" when the
// drawing has it. The symbol carries the code, the texts code + 11 and the
// line code + 10, as the control-point annotation commands find them.
std::vector<Entity*> plotControlPoint(Document& doc, const QString& code, const Point& at, const QString& height,
                                      const QString& name)
{
    Block& ms = doc.ModelSpace();
    const double k = DrawingScaleFactor(doc);
    const QString layer = doc.Layers().contains(QStringLiteral("kzd")) ? QStringLiteral("kzd") : doc.ActiveLayer();
    bool number = false;
    const qlonglong c = code.trimmed().toLongLong(&number);
    auto tagged = [&](Entity* e, qlonglong value) {
        e->setLayer(layer);
        if (number)
            e->SetXData({xstr(1001, QStringLiteral("SOUTH")), xstr(1000, QString::number(value))});
        return e;
    };
    if (!doc.RegisteredApplications().contains(QStringLiteral("SOUTH")))
        doc.RegisteredApplications().Add(QStringLiteral("SOUTH"));
    std::vector<Entity*> out;
    const Block* def = doc.findBlock(code.trimmed());
    if (def && !def->isModelSpace())
        out.push_back(tagged(ms.InsertBlock(at, def->Name(), k, k, k, 0), c));
    else
        out.push_back(tagged(ms.AddCircle(at, k), c));
    const double h = 2 * k, dx = 1.5 * k, w = std::max(name.size(), qsizetype(4)) * 0.8 * h;
    out.push_back(tagged(ms.AddText(name, {at.x + dx, at.y + 0.5 * k, 0}, h), c + 11));
    if (!height.isEmpty())
        out.push_back(tagged(ms.AddText(height, {at.x + dx, at.y - 0.5 * k - h, 0}, h), c + 11));
    out.push_back(tagged(ms.AddLine({at.x + dx, at.y, 0}, {at.x + dx + w, at.y, 0}), c + 10));
    return out;
}

namespace {

// DD: code, point, height, name.
void ddCommand(CommandInput& in)
{
    Document& doc = in.document();
    const QString code = ask(in, Question::string(QStringLiteral("输入控制点代码:")).asWord()).text.trimmed();
    Point at = pointAnswer(in, QStringLiteral("指定点位:"));
    // the height as typed, a figure or not: it is written beside the point
    const QString height = ask(in, Question::real(QStringLiteral("输入高程:")).askedOnce()).typed;
    at.z = height.toDouble();
    const QString name = ask(in, Question::string(QStringLiteral("输入点名:"))).text.trimmed();
    plotControlPoint(doc, code, at, height, name);
}

} // namespace

CommandRows scriptRows()
{
    return {
        {QStringLiteral("TEXT"), QStringLiteral("注写单行文字"),
         {}, textCommand},
        {QStringLiteral("DTEXT"), QStringLiteral("注写单行文字"),
         {}, textCommand},
        {QStringLiteral("INSERT"), QStringLiteral("插入图块或图形文件"),
         {}, insertCommand},
        {QStringLiteral("DD"), QStringLiteral("展绘控制点（代码、点位、高程、点名）"),
         {}, ddCommand},
    };
}

} // namespace kelvor::cad::cmd
