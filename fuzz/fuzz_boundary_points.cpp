// The BoundaryPointFile reader of 绘界址点坐标表 over arbitrary bytes: every
// point it keeps has finite coordinates and reads back from its own line,
// and the table takes exactly one row per point.
#include "fuzz_support.h"
#include "landuse/boundary_table.h"
#include "routines/routines.h"

#include <cmath>

using namespace kelvor;

// Writes arbitrary bytes to a file, reads boundary points from it and checks each kept point and
// the table built from them. A refusal passes only when refusedAsJunk accepts it for these bytes,
// and the point list then stays empty.
KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    fuzz::Home& home = fuzz::Home::fresh();
    const QString path = home.put(QStringLiteral("d:\\jzd.txt"), fuzz::bytesOf(data, size));
    std::vector<landuse::TablePoint> points;
    try {
        points = landuse::readBoundaryPointFile(path);
    } catch (const RunError& e) {
        if (!fuzz::refusedAsJunk(e, fuzz::bytesOf(data, size)))
            fuzz::finding("an existing file was refused");
    }
    for (const landuse::TablePoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            fuzz::finding("a point without finite coordinates");
        const QString line = p.name + QStringLiteral(",") + NumberText(p.x) + QStringLiteral(",") + NumberText(p.y);
        const std::optional<landuse::TablePoint> again = landuse::tablePointOf(line);
        // A comma inside the name would shift the fields of the rebuilt line, so it fails the
        // read-back even when tablePointOf succeeds.
        if (p.name.contains(QLatin1Char(',')) || !again || again->name != p.name)
            fuzz::finding("a kept point does not read back");
    }
    const landuse::BoundaryTable t = landuse::boundaryTable(points, {1000, 2000, 0}, 1);
    const size_t n = points.size();
    // With no points the table still has one page, but no cells and no texts, since both formulas
    // below reduce to 0.
    const size_t pages = n == 0 ? 1 : (n + landuse::kRowsPerPage - 1) / landuse::kRowsPerPage;
    if (t.pages.size() != pages || t.cells.size() != 5 * n - n / landuse::kRowsPerPage
        || t.texts.size() != 3 * n + (n ? n - 1 : 0) + (n ? pages : 0))
        fuzz::finding("the table's rows do not match the points");
    return 0;
}
