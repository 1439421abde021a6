// A region's outline read from its body's text, in each layout the files
// carry it: ACIS 400 as the CAD program writes an R2000 drawing, 7.0 as we
// write it, the ASM versions of newer drawings. A body it cannot draw for
// certain gives no outline (the region is kept as read, not drawn).
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/dxf/region_body.h"
#include "cad/model/geom_boundary.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

std::vector<RegionLoop> loopsOf(QStringList plain)
{
    for (QString& l : plain)
        l = satEncode(l);
    return regionLoopsOf(plain);
}

const QStringList kHead400{QStringLiteral("400 0 1 0"), QStringLiteral("@5 kelvo 0 0"),
                           QStringLiteral("1 9.9999999999999995e-007 1e-010")};
const QStringList kHead700{QStringLiteral("700 0 1 0"), QStringLiteral("@5 kelvo @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2000"),
                           QStringLiteral("1 9.9999999999999995e-007 1e-010")};
const QStringList kHead21500{QStringLiteral("21500 0 1 0"), QStringLiteral("@5 kelvo @12 ACIS 215.00 NT @24 Thu Jan 01 00:00:00 2000"),
                             QStringLiteral("1 9.9999999999999995e-007 1e-010")};

// Half a disc of radius 2 under the x axis's segment from -2 to 2, its arc
// given by the curve alone, as version 400 has no edge parameters.
const QStringList kHalfDisc400 = kHead400 + QStringList{
    "body $-1 $1 $-1 $-1 #", "lump $-1 $-1 $2 $0 #", "shell $-1 $-1 $-1 $3 $-1 $1 #",
    "face $-1 $-1 $4 $2 $-1 $5 forward double out #", "loop $-1 $-1 $6 $3 #",
    "plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #",
    "coedge $-1 $7 $7 $-1 $8 forward $4 $-1 #", "coedge $-1 $6 $6 $-1 $9 forward $4 $-1 #",
    "edge $-1 $10 $11 $6 $12 forward #", "edge $-1 $11 $10 $7 $13 forward #",
    "vertex $-1 $8 $14 #", "vertex $-1 $8 $15 #",
    "straight-curve $-1 -2 0 0 1 0 0 I I #", "ellipse-curve $-1 0 0 0 0 0 1 2 0 0 1 I I #",
    "point $-1 -2 0 0 #", "point $-1 2 0 0 #", "End-of-ACIS-data"};

// A whole circle of radius 3 about (5, 5): one edge from its one vertex round to it.
QStringList circle700(const QString& ratio, const QString& normal = QStringLiteral("0 0 1"),
                      const QString& axis = QStringLiteral("0 0 1"))
{
    return kHead700 + QStringList{
        "body $-1 -1 $-1 $1 $-1 $-1 #", "lump $-1 -1 $-1 $-1 $2 $0 #", "shell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #",
        "face $-1 -1 $-1 $-1 $4 $2 $-1 $5 forward double out #", "loop $-1 -1 $-1 $-1 $6 $3 #",
        "plane-surface $-1 -1 $-1 0 0 0 " + normal + " 1 0 0 forward_v I I I I #",
        "coedge $-1 -1 $-1 $6 $6 $-1 $7 forward $4 $-1 #",
        "edge $-1 -1 $-1 $8 0 $8 6.2831853071795862 $6 $9 forward @7 unknown #",
        "vertex $-1 -1 $-1 $7 $10 #", "ellipse-curve $-1 -1 $-1 5 5 0 " + axis + " 3 0 0 " + ratio + " I I #",
        "point $-1 -1 $-1 8 5 0 #", "End-of-ACIS-data"};
}

// A rectangle as an ASM version writes it: the header record first (its
// pointers count it) and a count among each vertex's words.
const QStringList kRectangle21500 = kHead21500 + QStringList{
    "asmheader $-1 -1 @12 223.0.1.1930 #", "body $-1 -1 $-1 $2 $-1 $-1 #", "lump $-1 -1 $-1 $-1 $3 $1 #",
    "shell $-1 -1 $-1 $-1 $-1 $4 $-1 $2 #", "face $-1 -1 $-1 $-1 $5 $3 $-1 $6 forward double out #",
    "loop $-1 -1 $-1 $-1 $7 $4 #", "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #",
    "coedge $-1 -1 $-1 $8 $10 $-1 $11 forward $5 $-1 #", "coedge $-1 -1 $-1 $9 $7 $-1 $12 forward $5 $-1 #",
    "coedge $-1 -1 $-1 $10 $8 $-1 $13 forward $5 $-1 #", "coedge $-1 -1 $-1 $7 $9 $-1 $14 forward $5 $-1 #",
    "edge $-1 -1 $-1 $15 0 $16 4 $7 $19 forward @7 unknown #",
    "edge $-1 -1 $-1 $16 0 $17 3 $8 $19 forward @7 unknown #",
    "edge $-1 -1 $-1 $17 0 $18 4 $9 $19 forward @7 unknown #",
    "edge $-1 -1 $-1 $18 0 $15 3 $10 $19 forward @7 unknown #",
    "vertex $-1 -1 $-1 $11 2 $20 #", "vertex $-1 -1 $-1 $12 2 $21 #", "vertex $-1 -1 $-1 $13 2 $22 #",
    "vertex $-1 -1 $-1 $14 2 $23 #", "straight-curve $-1 -1 $-1 0 0 0 1 0 0 I I #",
    "point $-1 -1 $-1 0 0 0 #", "point $-1 -1 $-1 4 0 0 #", "point $-1 -1 $-1 4 3 0 #", "point $-1 -1 $-1 0 3 0 #",
    "End-of-ASM-data"};

double areaOf(const std::vector<RegionLoop>& loops)
{
    double a = 0;
    for (const RegionLoop& l : loops)
        a += std::abs(geom::outlineArea(l));
    return a;
}

} // namespace

TEST(RegionBody, EachLayoutGivesItsOutline)
{
    const RegionLoop square{{0, 0, 0, 0}, {10, 0, 0, 0.4}, {10, 10, 0, 0}, {0, 10, 0, 0}};
    const struct {
        const char* name;
        QStringList lines;
        std::vector<RegionLoop> want;
    } cases[] = {
        {"400: an arc by its curve alone", kHalfDisc400, {{{-2, 0, 0, 0}, {2, 0, 0, 1}}}},
        {"700: as we write it", regionBodyLines({square}), {square}},
        {"700: a whole circle in two halves", circle700("1"), {{{8, 5, 0, 1}, {2, 5, 0, 1}}}},
        {"700: an ellipse is not drawn", circle700("0.5"), {}},
        {"700: a face seen edge on is not drawn", circle700("1", "1 0 0"), {}},
        {"700: a tilted circle is not drawn as a circle", circle700("1", "0 1 1", "0 1 1"), {}},
        {"21500: a header record and vertex counts", kRectangle21500, {{{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 3, 0, 0}, {0, 3, 0, 0}}}},
        {"400: cut short", kHalfDisc400.mid(0, 12), {}},
        {"a version before 400", QStringList{"300 0 1 0"} + kHalfDisc400.mid(1), {}},
    };
    for (const auto& c : cases) {
        const std::vector<RegionLoop> got = loopsOf(c.lines);
        EXPECT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t l = 0; l < std::min(got.size(), c.want.size()); ++l) {
            EXPECT_EQ(got[l].size(), c.want[l].size()) << c.name;
            if (got[l].size() != c.want[l].size())
                continue;
            for (size_t i = 0; i < got[l].size(); ++i) {
                EXPECT_NEAR(got[l][i].x, c.want[l][i].x, 1e-12) << c.name << " vertex " << i;
                EXPECT_NEAR(got[l][i].y, c.want[l][i].y, 1e-12) << c.name << " vertex " << i;
                EXPECT_NEAR(got[l][i].bulge, c.want[l][i].bulge, 1e-12) << c.name << " vertex " << i;
            }
        }
    }
    EXPECT_NEAR(areaOf(loopsOf(kHalfDisc400)), 2 * M_PI, 1e-12);
    EXPECT_NEAR(areaOf(loopsOf(circle700("1"))), 9 * M_PI, 1e-12);
}

// The CAD program's own drawings, R2000 (ACIS 400) and R2010 (ASM 21500):
// each region is drawn and measured; the areas are the shoelace sums of
// the corner points ezdxf reads from the same bodies.
TEST(RegionBody, TheCadProgramsRegionsAreMeasured)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dxf"));
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus";
    for (const char* file : {"example_2000.dxf", "example_2010.dxf"}) {
        const auto doc = readDxf(QDir(corpus).filePath(QString::fromLatin1(file)));
        const struct {
            const char* handle;
            double area;
        } regions[] = {{"176", 12910556.411861}, {"37D", 2294313.974112}};
        for (const auto& r : regions) {
            Entity* e = doc->HandleToObject(QString::fromLatin1(r.handle));
            ASSERT_EQ(e->kind(), EntityKind::Region) << file;
            EXPECT_NEAR(e->Area(), r.area, 1e-6) << file << " " << r.handle;
            EXPECT_TRUE(e->box().valid()) << file << " " << r.handle;
        }
    }
}

// A region an R2013 drawing gives in binary, its body placed by a shift (as
// ezdxf writes it), is drawn and measured as read; a save holds its body in
// the region, not in the section too, and a save of the save is the same.
TEST(RegionBody, ARegionGivenInBinaryIsDrawnAsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("binary_region.dxf"));
    bool ok = false;
    const QString said = test::pythonScript(QStringLiteral(KELVOR_TEST_DIR "/fixtures/make_sab_region.py"), {path}, &ok);
    if (!ok)
        GTEST_SKIP() << "ezdxf could not write the drawing: " << said.toStdString();
    const auto doc = readDxf(path);
    const auto regionOf = [](Document& d) {
        for (Entity* e : d.ModelSpace().entities())
            if (e->kind() == EntityKind::Region)
                return e;
        return static_cast<Entity*>(nullptr);
    };
    Entity* region = regionOf(*doc);
    ASSERT_NE(region, nullptr);
    EXPECT_NEAR(region->Area(), 12, 1e-12);
    const Box box = region->box();
    for (auto [got, want] : {std::pair{box.minX, 0.0}, {box.minY, 0.0}, {box.maxX, 4.0}, {box.maxY, 3.0}})
        EXPECT_NEAR(got, want, 1e-12);
    const QByteArray saved = dxfBytes(*doc);
    const QByteArray section = saved.mid(saved.indexOf("ACDSDATA"));
    EXPECT_FALSE(section.contains("\r\n320\r\n" + region->Handle().toLatin1() + "\r\n")) << "a body goes to a reader once";
    const auto again = readDxfBytes(saved);
    EXPECT_NEAR(regionOf(*again)->Area(), 12, 1e-12);
    EXPECT_EQ(dxfBytes(*again), saved);
}

// A region with a hole measures its outline less the hole, whichever way
// its face runs; its outline is then counter-clockwise, its hole not.
TEST(RegionBody, AHoleIsTakenFromTheArea)
{
    const RegionLoop outline{{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}};
    const RegionLoop hole{{4, 4, 0, 0}, {4, 6, 0, 0}, {6, 6, 0, 0}, {6, 4, 0, 0}};
    RegionLoop outlineBack = outline, holeBack = hole;
    geom::reverseOutline(outlineBack);
    geom::reverseOutline(holeBack);
    const struct {
        const char* name;
        std::vector<RegionLoop> loops;
    } cases[] = {{"counter-clockwise", {outline, hole}}, {"clockwise", {outlineBack, holeBack}}};
    for (const auto& c : cases) {
        QByteArray input = test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "REGION"}, {5, "2A"}, {100, "AcDbEntity"},
                                            {8, "0"}, {100, "AcDbModelerGeometry"}, {70, "1"}});
        for (const RawGroup& g : satGroups(regionBodyLines(c.loops)))
            input += test::dxfGroups({{g.code, g.value.toLatin1()}});
        input += test::dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
        const auto doc = readDxfBytes(input);
        Entity* region = doc->HandleToObject(QStringLiteral("2A"));
        EXPECT_NEAR(region->Area(), 96, 1e-12) << c.name;
        const auto& loops = region->data().rare().region().regionLoops;
        ASSERT_EQ(loops.size(), 2u) << c.name;
        EXPECT_NEAR(geom::outlineArea(loops[0]), 100, 1e-12) << c.name;
        EXPECT_NEAR(geom::outlineArea(loops[1]), -4, 1e-12) << c.name;
    }
}
