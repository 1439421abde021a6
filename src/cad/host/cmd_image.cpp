// Raster image commands: IMAGECLIP (New with a polygonal or rectangular
// boundary, ON, OFF, Delete), IMAGEFRAME and TRANSPARENCY.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"

#include <cmath>

namespace kelvor::cad::cmd {

namespace {

// A drawing point in the image's pixel coordinates (rows counted from the top).
Pt2 toPixels(const Entity::Data& d, const Point& p)
{
    // Solves p − v[0] = a·u + b·vv by Cramer's rule, with u and vv as the image's per-pixel
    // vectors. Example: u=(1,0), vv=(0,1), v[0]=(0,0), pixelsH=100, p=(10,20) gives det=1, a=10,
    // b=20, and the result (9.5, 79.5).
    const double det = d.rare().image().u.x * d.rare().image().vv.y - d.rare().image().u.y * d.rare().image().vv.x;
    // A flat image has no inverse, so every point maps to pixel (0,0).
    if (std::abs(det) < 1e-300)
        return {0, 0};
    const double dx = p.x - d.v[0].x, dy = p.y - d.v[0].y;
    const double a = (dx * d.rare().image().vv.y - dy * d.rare().image().vv.x) / det;
    const double b = (d.rare().image().u.x * dy - d.rare().image().u.y * dx) / det;
    // Half a pixel is taken off so that pixel centres fall on whole numbers, and b is turned so
    // rows count down from the top.
    return {a - 0.5, d.rare().image().pixelsH - b - 0.5};
}

// The image is found, then checked twice (an image, on an unlocked layer), before any option is
// asked, so a failed check changes nothing.
void imageclipCommand(CommandInput& in)
{
    Document& doc = in.document();
    // orFail makes an empty pick a failure, so e is never null past this line.
    Entity* e = ask(in, Question::entity(QStringLiteral("选择要剪裁的图像:")).orFail()).entity;
    if (e->kind() != EntityKind::RasterImage)
        fault(fail::Failed, QStringLiteral("imageclip: the object is no image"));
    if (!editable(doc, *e))
        fault(fail::LockedLayer, QStringLiteral("imageclip: the image is on a locked layer"));
    const Entity::Data& d = e->data();
    QString option = ask(in, Question::keyword(QStringLiteral("输入图像剪裁选项 [开(ON)/关(OFF)/删除(D)/新建边界(N)] <新建边界>:"),
                                               {QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("Delete"),
                                                QStringLiteral("New")}))
                         .keyword;
    // Enter takes the default shown in the prompt, New.
    if (option.isEmpty())
        option = QStringLiteral("New");
    if (option == QLatin1String("ON")) {
        e->setClippingEnabled(true);
    } else if (option == QLatin1String("OFF")) {
        e->setClippingEnabled(false);
    } else if (option == QLatin1String("Delete")) {
        // Type 1 with no points removes the boundary.
        e->setClipBoundary(1, {});
    } else {
        if (!d.rare().image().clip.empty()) {
            // a script may leave this question out; a person is asked it
            const QString prompt = QStringLiteral("是否删除旧边界？[否(N)/是(Y)] <是>:");
            const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
            QString again;
            // With no script input left, a person is asked. Otherwise the next item is consumed
            // only if it reads as Yes or No; if not, `again` stays empty, the old boundary is
            // replaced, and that item answers the clip-type question instead.
            if (in.atEnd())
                again = ask(in, Question::keyword(prompt, yesNo)).keyword;
            else if (again = matchKeyword(in.peek(), yesNo); !again.isEmpty())
                ask(in, Question::keyword(prompt, {}).whole());
            // No keeps the old boundary and ends the command.
            if (again == QLatin1String("No"))
                return;
        }
        // Enter or any reply other than Polygonal gives the rectangular branch, which is the
        // prompt's default.
        const QString kind = ask(in, Question::keyword(QStringLiteral("输入剪裁类型 [多边形(P)/矩形(R)] <矩形>:"),
                                            {QStringLiteral("Polygonal"), QStringLiteral("Rectangular")})).keyword;
        std::vector<Point> pts;
        if (kind == QLatin1String("Polygonal")) {
            pts = pointsUntilEnter(in);
            // the closing point given again is no new corner
            if (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
                pts.pop_back();
            // Fewer than three distinct corners set no boundary and leave the old one.
            if (pts.size() < 3)
                return;
        } else {
            const Point a = *ask(in, Question::point(QStringLiteral("指定第一个角点:")).askedOnce().orFail()).point;
            const Point b = *ask(in, Question::point(QStringLiteral("指定对角点:")).askedOnce().orFail()).point;
            // The corners are kept as min and max, so the order of the picks does not matter.
            // Example: (5,8) then (2,3) gives (2,3) and (5,8).
            pts = {Point{std::min(a.x, b.x), std::min(a.y, b.y)}, Point{std::max(a.x, b.x), std::max(a.y, b.y)}};
        }
        std::vector<Pt2> pixels;
        for (const Point& p : pts)
            pixels.push_back(toPixels(d, p));
        // Type 2 marks a polygon and type 1 a rectangle; the points are stored in pixels, not
        // drawing units.
        e->setClipBoundary(kind == QLatin1String("Polygonal") ? 2 : 1, std::move(pixels));
    }
}

// IMAGEFRAME: 0 hides the frames of images, 1 shows them (2 shows them on
// screen and keeps them off paper, here as 1); the current value is the
// default, Enter keeps it. The setting is the drawing's, saved with it.
void imageframeCommand(CommandInput& in)
{
    Document& doc = in.document();
    // The current value only feeds the default shown in the prompt.
    const int now = doc.GetVariable(QStringLiteral("IMAGEFRAME")).toInt();
    const QString v = ask(in, Question::keyword(QStringLiteral("输入图像边框设置 [0/1/2] <%1>:").arg(now), {})).text
                          .trimmed();
    if (v.isEmpty())
        return; // Enter keeps the setting
    const QString k = matchKeyword(v, {QStringLiteral("ON"), QStringLiteral("OFF")});
    bool ok = true;
    // ON counts as 1 and OFF as 0, and any other text must parse as an integer. Example: "2" gives
    // 2, while "x" sets ok to false and fails.
    const int n = k == QLatin1String("ON") ? 1 : (k == QLatin1String("OFF") ? 0 : v.toInt(&ok));
    if (!ok || n < 0 || n > 2)
        fault(fail::Failed, QStringLiteral("imageframe: \"%1\" is not 0, 1 or 2").arg(v));
    doc.SetVariable(QStringLiteral("IMAGEFRAME"), n);
    doc.host()->appendTranscript(QStringLiteral("IMAGEFRAME = %1\r\n").arg(n));
    // A regen redraws the images so the new frame setting shows.
    doc.Regen();
}

// Images picked, then ON or OFF: transparency shows in the display flags.
void transparencyCommand(CommandInput& in)
{
    Document& doc = in.document();
    std::vector<Entity*> images;
    while (true) {
        // Each question takes either one picked entity or a whole selection set.
        const Reply a = ask(in, Question::selection().askedOnce());
        if (a.isEnter())
            break;
        std::vector<Entity*> picked;
        if (a.entity)
            picked.push_back(a.entity);
        else if (a.selection)
            picked = *a.selection;
        // Entities that are not raster images are dropped without a message.
        for (Entity* e : picked)
            if (e->kind() == EntityKind::RasterImage)
                images.push_back(e);
        // Single picks keep the loop asking for more until Enter; a selection set ends it at once.
        if (a.selection)
            break; // chosen on screen, ended there
    }
    if (images.empty())
        return;
    // A reply other than ON or OFF, Enter included, changes no image.
    const QString k = ask(in, Question::keyword(QStringLiteral("输入透明模式 [开(ON)/关(OFF)]:"),
                                     {QStringLiteral("ON"), QStringLiteral("OFF")})).keyword;
    for (Entity* e : images) {
        if (!editable(doc, *e))
            continue;
        // Only bit 8 of the display flags is set or cleared; every other bit is kept.
        if (k == QLatin1String("ON"))
            e->setImageDisplay(e->ImageDisplay() | 8);
        else if (k == QLatin1String("OFF"))
            e->setImageDisplay(e->ImageDisplay() & ~8);
    }
}

} // namespace

// The empty MenuPlace puts these commands in no menu, so they run only from the command line.
CommandRows imageRows()
{
    return {
        {QStringLiteral("IMAGECLIP"), QStringLiteral("裁剪光栅图像（新建边界、开、关、删除）"),
         {}, imageclipCommand},
        {QStringLiteral("IMAGEFRAME"), QStringLiteral("显示或隐藏图像边框（0 或 1）"),
         {}, imageframeCommand},
        {QStringLiteral("TRANSPARENCY"), QStringLiteral("图像背景透明（开、关）"),
         {}, transparencyCommand},
    };
}

} // namespace kelvor::cad::cmd
