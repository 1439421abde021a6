// -BOUNDARY: the smallest closed region around a point that the visible
// lines, arcs, circles and polylines of model space enclose, cut where they
// cross or touch, added as a closed lightweight polyline on the current layer.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "cad/model/geom_region.h"

namespace kelvor::cad::cmd {

namespace {

Entity* traceBoundary(Document& doc, const Point& p)
{
    const std::vector<Vertex> outline
        = geom::regionAround(doc, {p.x, p.y}, [&doc](const Entity& e) { return visibleForEdit(doc, e); });
    if (outline.empty())
        return nullptr;
    std::vector<double> xy;
    for (const Vertex& x : outline) {
        xy.push_back(x.x);
        xy.push_back(x.y);
    }
    if (outline.size() == 1) // a whole circle: two halves
        return nullptr;
    Entity* n = doc.ModelSpace().AddLightWeightPolyline(xy);
    for (size_t i = 0; i < outline.size(); ++i)
        n->SetBulge(int(i), outline[i].bulge);
    n->setClosed(true);
    return n;
}

void boundaryCommand(CommandInput& in)
{
    Document& doc = in.document();
    while (true) {
        // options are not offered here: asked again
        const Reply a = ask(in, Question::point(QStringLiteral("拾取内部点:")).silent());
        if (a.isEnter())
            return;
        if (!traceBoundary(doc, *a.point))
            doc.host()->appendTranscript(QStringLiteral("未找到有效的图案填充边界。\r\n"));
    }
}

} // namespace

CommandRows boundaryRows()
{
    return {
        {QStringLiteral("BOUNDARY"), QStringLiteral("由封闭区域生成边界多段线"),
         {}, boundaryCommand},
        {QStringLiteral("BPOLY"), QStringLiteral("由封闭区域生成边界多段线"),
         {}, boundaryCommand},
    };
}

} // namespace kelvor::cad::cmd
