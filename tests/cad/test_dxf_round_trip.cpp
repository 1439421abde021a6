// A drawing opened and saved is the drawing that came: ezdxf reads every
// attribute of every table entry, entity and object of the save equal to
// the input's, and a save of the save is byte-identical. Over the public
// drawings of the corpus and over drawings ezdxf makes, one for each class
// of value a save has lost.
#include "cad/cad.h"
#include "fake_converter.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <iostream>
#include <map>
#include <string>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

const QString Fixture = QStringLiteral(KELVOR_TEST_DIR "/fixtures/round_trip_dxf.py");

struct Case {
    const char* file;
    const char* holds; // what the drawing holds that a save must give back
    bool pending;      // a save loses some of it still: what it loses is shown, not failed
};

// Opens `input` (a DWG through the converter), saves it as `first`, saves
// that again as `second`; the error, or where the second save differs, ""
// when it is the same to the byte.
QString savedTwice(const QString& input, const QString& first, const QString& second)
{
    try {
        writeDxf(*readDrawing(input), first);
        writeDxf(*readDxf(first), second);
    } catch (const RunError& e) {
        return e.description();
    }
    const QList<QByteArray> a = test::linesOf(test::readBytes(first)), b = test::linesOf(test::readBytes(second));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("a save of the save differs from line %1 on: “%2” became “%3”\n")
                .arg(i + 1)
                .arg(QString::fromLatin1(a.value(i)), QString::fromLatin1(b.value(i)));
    return QString();
}

// What ezdxf reads otherwise in each save than in its input, by the
// save's path ("" for none), all compared by one ezdxf process.
std::map<QString, QString> lostIn(const std::vector<std::pair<QString, QString>>& saves)
{
    QStringList args{QStringLiteral("compare-all")};
    for (const auto& [input, saved] : saves)
        args << input << saved;
    bool same = false;
    const QString said = test::pythonScript(Fixture, args, &same);
    std::map<QString, QString> out;
    QString* at = nullptr;
    for (const QString& line : said.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("== ")))
            at = &out[line.mid(3)];
        else if (at && !line.isEmpty())
            *at += line + QLatin1Char('\n');
    }
    for (const auto& [input, saved] : saves)
        if (!out.count(saved)) // the comparison itself failed: all of it is said
            out[saved] = said.isEmpty() ? QStringLiteral("no comparison") : said;
    return out;
}

// Makes the drawings ezdxf makes in folder; "" when made, else why not.
QString madeIn(const QString& folder)
{
    bool ok = false;
    const QString said = test::pythonScript(Fixture, {QStringLiteral("make"), folder}, &ok);
    return ok ? QString() : QStringLiteral("python3-ezdxf is not installed: ") + said;
}

void expectBack(const Case& c, const QString& lost)
{
    if (!c.pending)
        EXPECT_EQ(lost.toStdString(), "") << c.file << " (" << c.holds << ")";
    else if (lost.isEmpty())
        ADD_FAILURE() << c.file << " comes back whole now: it is pending no more";
    else
        std::cout << c.file << " still loses:\n" << lost.toStdString() << "\n";
}

// Opens each case's drawing (in folder, named by `input`), saves it and the
// save again; what ezdxf reads otherwise and whether the second save
// differs, for each.
template <size_t N>
void check(const Case (&cases)[N], const std::function<QString(const Case&)>& input, const QString& outDir)
{
    std::vector<std::pair<QString, QString>> saves;
    std::vector<QString> twice;
    for (const Case& c : cases) {
        const QString first = QDir(outDir).filePath(QStringLiteral("first-%1.dxf").arg(QLatin1String(c.file)));
        const QString second = QDir(outDir).filePath(QStringLiteral("second-%1.dxf").arg(QLatin1String(c.file)));
        twice.push_back(savedTwice(input(c), first, second));
        if (QFileInfo::exists(second))
            saves.push_back({input(c), first});
    }
    const std::map<QString, QString> lost = saves.empty() ? std::map<QString, QString>() : lostIn(saves);
    for (size_t i = 0; i < N; ++i) {
        const QString first = QDir(outDir).filePath(QStringLiteral("first-%1.dxf").arg(QLatin1String(cases[i].file)));
        const auto it = lost.find(first);
        expectBack(cases[i], (it == lost.end() ? QString() : it->second) + twice[i]);
    }
}

} // namespace

TEST(DxfRoundTrip, EachValueADrawingHoldsComesBack)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const Case cases[] = {
        {"mtext_embedded", "an mtext holding an embedded object (columns) beside one without", false},
        {"extrusion", "a mirrored text, polyline, circle, arc, lwpolyline and block reference (extrusion 0,0,-1), "
                      "an mtext turned by its direction",
         false},
        {"elevation", "an R12 circle, arc and text whose height is group 38", false},
        {"layer_values", "layers' lineweight, no-plot flag, reference flags, true colour", false},
        {"entity_values", "entities' true colour, transparency, plot style and material", false},
        {"numbers_as_read", "rotations 15, 30, 0.1 and scales 0.1, 0.3 as typed", false},
        {"attrib_vertex", "attributes on layers other than their block reference's, a coloured vertex, one on its own layer", false},
        {"minsert_attribs", "attributes of a block reference of two by two copies on layers other than its own", false},
        {"lent_handle", "a polyline without a handle, and a dictionary holding the handle a reader lends it", false},
        {"unheld_pointers", "a block's description, a dictionary's entry and a record's pointers to objects the file "
                            "does not hold, an image definition no image uses", false},
        {"solid_bodies", "solids and a region whose bodies are in their own section as binary (ACIS 21800 and 700), "
                         "a solid and a region whose bytes there are no body",
         false},
        {"text_bodies", "an R2013 drawing's region with a body in its text form, one without, a solid with another",
         false},
        {"image_definitions", "six images of four definitions, one clipped", false},
        {"style_names", "the text style Standard named as written, a caret in an mtext", false},
        {"carets", "mtexts and texts with a caret written bare, at the end and inside, and with one written \"^ \"", false},
        {"names_spelled", "the linetypes ByBlock and ByLayer, an entity's linetype, the current linetype and the two "
                          "spaces in upper case", false},
        {"linetypes_spelled_apart", "entities' linetypes spelled other than their records: BYBLOCK beside ByBlock, "
                                    "Dashed beside DASHED, ByLayer given", false},
        {"record_groups", "table entries and the root dictionary with extension dictionaries and flags 64, "
                          "reactors to objects the file does not hold", false},
        {"r12_unhandled", "an R12 drawing without handles, a linetype and an application flagged 64", false},
        {"bare_widths", "a polyline's vertex that gives no widths beside one that gives its own and one the polyline's",
         false},
        {"root_written_late", "the model space's extension dictionary written before the root dictionary, a group, "
                              "records in a dictionary of another dictionary", false},
        {"object_marks", "the root and group dictionaries' extended data, the image dictionary's extension dictionary",
         false},
        {"block_paths", "an attached drawing's block with its path, a block described in its group 1, the model "
                        "space's block flagged 2", false},
        {"linetype_lengths", "linetypes whose total length and count of dashes disagree with their dashes", false},
        {"sat_bodies", "an R2013 solid and region whose bodies stand as text in the section of bodies", false},
        {"text_style_spelled", "the header's text style Standard, its table entry STANDARD", false},
        {"nameless_entry", "an R12 viewport, layer, linetype, view, text style, coordinate system, application and "
                           "dimension style without a name", false},
        {"vertex_heights", "2D polylines' vertices at heights other than the elevation, with a colour and a "
                           "linetype, one polyline curve-fitted", false},
        {"vertex_heights_r12", "the same in an R12 drawing", false},
        {"owner_elsewhere", "a record one dictionary holds and another owns, a dictionary the root holds under two "
                            "names", false},
    };
    check(cases, [&](const Case& c) { return dir.filePath(QLatin1String(c.file) + QStringLiteral(".dxf")); }, dir.path());
}

// A pointer to what the file did not hold is no handle a new entity may
// take: it would then point at that entity.
TEST(DxfRoundTrip, AnUnheldPointerIsNoNewHandle)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString input = dir.filePath(QStringLiteral("unheld_pointers.dxf"));
    const std::unique_ptr<Document> doc = readDxf(input);
    const QList<QByteArray> lines = test::linesOf(test::readBytes(input));
    const qsizetype seedAt = lines.indexOf("$HANDSEED");
    ASSERT_GE(seedAt, 0);
    const QString seed = QString::fromLatin1(lines.value(seedAt + 2).trimmed());
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(doc->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0})->Handle(), seed) << "line " << i;
    EXPECT_TRUE(dxfBytes(*doc).contains("360\r\n" + seed.toLatin1() + "\r\n"));
}

// An R12 file gives the height of a flat entity in a group of its own (38):
// the points it left at 0 are at that height, and the save says so in their
// own groups. The comparison of the whole drawing above reads both files
// with one reader, which takes the group 38 the same way either side.
TEST(DxfRoundTrip, AnR12HeightRaisesTheFlatPoints)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QList<QByteArray> lines = test::linesOf(dxfBytes(*readDxf(dir.filePath(QStringLiteral("elevation.dxf")))));
    std::map<QByteArray, std::vector<double>> heights; // of each kind, its z groups
    QByteArray kind;
    bool inEntities = false;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QByteArray code = lines[i].trimmed(), value = lines[i + 1].trimmed();
        if (code == "2" && value == "ENTITIES")
            inEntities = true;
        else if (inEntities && code == "0")
            kind = value;
        else if (inEntities && (code == "30" || code == "31" || code == "32" || code == "33"))
            heights[kind].push_back(value.toDouble());
    }
    for (const char* k : {"CIRCLE", "ARC", "TEXT", "INSERT", "ATTRIB", "SOLID", "TRACE", "ATTDEF"}) {
        const std::vector<double>& z = heights[k];
        EXPECT_FALSE(z.empty()) << k << ": no height written";
        for (const double h : z)
            EXPECT_EQ(h, 5.0) << k;
    }
}

// The angles (groups 50 and 51) of a DXF file's entities, in file order,
// each to 17 digits.
std::vector<std::string> entityAngles(const QByteArray& dxf)
{
    const QList<QByteArray> lines = test::linesOf(dxf);
    std::vector<std::string> out;
    bool inEntities = false;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QByteArray code = lines[i].trimmed();
        if (code == "2" && lines[i + 1] == "ENTITIES")
            inEntities = true;
        else if (inEntities && code == "0" && lines[i + 1] == "ENDSEC")
            break;
        else if (inEntities && (code == "50" || code == "51"))
            out.push_back(QByteArray::number(lines[i + 1].trimmed().toDouble(), 'g', 17).toStdString());
    }
    return out;
}

// An angle no command changed is saved as the file gave it, in its
// degrees: 15 stays 15, not the 14.999999999999998 its radians give back.
TEST(DxfRoundTrip, AnAngleIsSavedAsTyped)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString input = dir.filePath(QStringLiteral("numbers_as_read.dxf"));
    const std::vector<std::string> typed = entityAngles(test::readBytes(input));
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(entityAngles(dxfBytes(*readDxf(input))), typed);
}

// A -0 bulge is a value the file gave, kept bit for bit even where it is a
// polyline's only value past its coordinates, and by its copy.
TEST(DxfRoundTrip, ANegativeZeroBulgeAloneIsKept)
{
    const QByteArray bytes = test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LWPOLYLINE"}, {100, "AcDbEntity"},
                                              {8, "0"}, {100, "AcDbPolyline"}, {90, "2"}, {70, "0"}, {10, "0.0"},
                                              {20, "0.0"}, {42, "-0.0"}, {10, "1.0"}, {20, "1.0"}, {0, "ENDSEC"},
                                              {0, "EOF"}});
    const std::unique_ptr<Document> doc = readDxfBytes(bytes);
    ASSERT_EQ(doc->ModelSpace().Count(), 1);
    Entity* e = doc->ModelSpace().Item(0);
    EXPECT_TRUE(std::signbit(e->GetBulge(0)));
    EXPECT_TRUE(std::signbit(e->Copy()->GetBulge(0)));
}

// The groups of its VERTEX records in the save, one list for each.
std::vector<std::vector<std::pair<QByteArray, QByteArray>>> vertexGroups(const QByteArray& dxf)
{
    const QList<QByteArray> lines = test::linesOf(dxf);
    std::vector<std::vector<std::pair<QByteArray, QByteArray>>> out;
    bool inVertex = false;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QByteArray code = lines[i].trimmed();
        if (code == "0") {
            inVertex = lines[i + 1] == "VERTEX";
            if (inVertex)
                out.emplace_back();
        } else if (inVertex) {
            out.back().push_back({code, lines[i + 1]});
        }
    }
    return out;
}

// A vertex's colour and its own layer stay with it while the polyline's
// vertices are those read; rebuilt by a command, no vertex takes another's.
TEST(DxfRoundTrip, AVertexKeepsWhatItHeldWhileItsVerticesStand)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::unique_ptr<Document> doc = readDxf(dir.filePath(QStringLiteral("attrib_vertex.dxf")));
    Entity* polyline = nullptr;
    for (Entity* e : doc->ModelSpace().entities())
        if (e->kind() == EntityKind::Polyline2d)
            polyline = e;
    ASSERT_TRUE(polyline);
    const auto coloured = [](const std::vector<std::pair<QByteArray, QByteArray>>& v) {
        return std::count(v.begin(), v.end(), std::pair<QByteArray, QByteArray>("62", "1")) == 1;
    };
    const auto layer = [](const std::vector<std::pair<QByteArray, QByteArray>>& v) {
        const auto at = std::find_if(v.begin(), v.end(), [](const auto& g) { return g.first == "8"; });
        return at == v.end() ? QByteArray() : at->second;
    };
    const auto read = vertexGroups(dxfBytes(*doc));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_FALSE(coloured(read[0]));
    EXPECT_TRUE(coloured(read[1]));
    EXPECT_NE(layer(read[2]), layer(read[0])) << "the last vertex stands on a layer of its own";

    const std::vector<Vertex> held = polyline->vertices();
    std::vector<Vertex> reversed(held.rbegin(), held.rend());
    polyline->setVertices(reversed);
    for (const auto& v : vertexGroups(dxfBytes(*doc))) {
        EXPECT_FALSE(coloured(v)) << "a rebuilt vertex holds the colour of the one read in its place";
        EXPECT_EQ(layer(v), layer(read[0])) << "a rebuilt vertex stands on its polyline's layer";
    }
}

// A vertex that gave no widths is saved without them while it holds the
// polyline's (scaled with it); given widths of its own, it is saved with
// them.
TEST(DxfRoundTrip, AVertexWithoutWidthsTakesThePolylinesUntilGivenItsOwn)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const struct {
        const char* name;
        std::function<void(Entity&)> change;
        std::vector<QByteArray> widths; // each vertex's 40 group, "" for none
    } cases[] = {
        {"as read", [](Entity&) {}, {"", "0.3", "0.15"}},
        {"scaled", [](Entity& e) { e.TransformBy(Affine::scaling({0, 0, 0}, 2)); }, {"", "0.6", "0.3"}},
        {"given its own", [](Entity& e) { e.SetWidth(0, 0.2, 0.2); }, {"0.2", "0.3", "0.15"}},
        {"given the polyline's", [](Entity& e) { e.setConstantWidth(0.5); }, {"", "0.5", "0.5"}},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Document> doc = readDxf(dir.filePath(QStringLiteral("bare_widths.dxf")));
        Entity* polyline = doc->ModelSpace().entities().front();
        ASSERT_EQ(polyline->kind(), EntityKind::Polyline2d) << c.name;
        c.change(*polyline);
        std::vector<QByteArray> widths;
        for (const auto& v : vertexGroups(dxfBytes(*doc))) {
            const auto at = std::find_if(v.begin(), v.end(), [](const auto& g) { return g.first == "40"; });
            widths.push_back(at == v.end() ? QByteArray() : at->second);
        }
        EXPECT_EQ(widths, c.widths) << c.name;
    }
}

TEST(DxfRoundTrip, TheCorpusDrawingsComeBack)
{
    const QString folder = test::corpusFolder(QStringLiteral("dxf"));
    if (folder.isEmpty())
        GTEST_SKIP() << "the public test drawings are not at hand (KELVOR_CORPUS)";
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const Case cases[] = {
        {"example_2000.dxf", "the CAD program's own R2000 drawing", false},
        {"example_2010.dxf", "the CAD program's own R2010 drawing", false},
    };
    check(cases, [&](const Case& c) { return QDir(folder).filePath(QLatin1String(c.file)); }, dir.path());
}

// A drawing a program built on dxflib writes: its objects keep their
// owners, and the application's dictionary its records.
TEST(DxfRoundTrip, ADxflibDrawingComesBack)
{
#ifndef KELVOR_DXFLIB_DRAWING
    GTEST_SKIP() << "dxflib is not installed (libdxflib-dev)";
#else
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const Case cases[] = {
        {"dxflib", "a layer, a block, a line, an image and its definition, an application's dictionary of records",
         false},
    };
    const auto written = [&](const Case& c) { return dir.filePath(QLatin1String(c.file) + QStringLiteral(".dxf")); };
    QProcess writer;
    writer.start(QStringLiteral(KELVOR_DXFLIB_DRAWING), {written(cases[0])});
    ASSERT_TRUE(writer.waitForFinished(30000)) << "the dxflib program gave no answer";
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    check(cases, written, dir.path());
#endif
}

// What a drawing keeps as read of a kind's plane or way moves with it: a
// text, polyline, circle, arc and block reference seen from below
// (extrusion 0,0,-1) or in a plane tilted from the drawing's, an mtext
// turned by its direction and mtexts in a tilted plane, moved, turned,
// mirrored and scaled, are saved as ezdxf's own transform of the same
// drawing gives them.
TEST(DxfRoundTrip, KeptPlanesFollowTheTransform)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const struct {
        const char* name;
        Affine t;
    } cases[] = {
        {"move", Affine::translation(3, -2, 0)},
        {"rotate", Affine::rotation({1, 2, 0}, 30 * M_PI / 180)},
        {"mirror", Affine::reflection({5, 0, 0}, {5, 1, 0})},
        {"mirror_slanted", Affine::reflection({0, 1, 0}, {2, 3, 0})},
        {"move_up", Affine::translation(1, 2, 4)},
        {"scale", Affine::scaling({2, 1, 0.5}, 2.5)},
    };
    const char* const drawings[] = {"extrusion", "tilted"};
    for (const char* drawing : drawings)
        for (const auto& c : cases) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(drawing), QLatin1String(c.name));
            const QString input = dir.filePath(QLatin1String(drawing) + QStringLiteral(".dxf"));
            const QString expected = dir.filePath(QStringLiteral("expected-%1.dxf").arg(name));
            const QString saved = dir.filePath(QStringLiteral("saved-%1.dxf").arg(name));
            const Affine& t = c.t;
            QStringList args{QStringLiteral("transform"), input, expected};
            for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty, t.zz, t.tz})
                args << QString::number(v, 'g', 17);
            bool ok = false;
            test::pythonScript(Fixture, args, &ok);
            ASSERT_TRUE(ok) << name.toStdString();
            const std::unique_ptr<Document> doc = readDxf(input);
            for (Entity* e : doc->ModelSpace().entities())
                if (e->kind() != EntityKind::MText || !t.reflects()) // as the fixture leaves it
                    e->TransformBy(t);
            writeDxf(*doc, saved);
            bool same = false;
            const QString lost = test::pythonScript(Fixture, {QStringLiteral("compare-turned"), expected, saved}, &same);
            EXPECT_TRUE(same) << name.toStdString() << ":\n" << lost.toStdString();
        }
}

// A stretch along the drawing's x bends a tilted plane's shapes out of it:
// a text, mtexts, a block reference and an ellipse there refuse it and
// stay as they were, as a text in the drawing's own plane takes it.
TEST(DxfRoundTrip, ATiltedPlaneRefusesAnUnevenScale)
{
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Affine stretch;
    stretch.a = 2;
    const std::unique_ptr<Document> doc = readDxf(dir.filePath(QStringLiteral("tilted.dxf")));
    const QByteArray before = dxfBytes(*doc);
    int refused = 0;
    for (Entity* e : doc->ModelSpace().entities())
        if (e->kind() == EntityKind::Text || e->kind() == EntityKind::MText || e->kind() == EntityKind::BlockReference
            || e->ObjectName() == QLatin1String("AcDbEllipse")) {
            EXPECT_EQ(e->fits(stretch), Entity::Fit::Unable) << e->ObjectName().toStdString();
            EXPECT_THROW(e->TransformBy(stretch), RunError) << e->ObjectName().toStdString();
            ++refused;
        }
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(dxfBytes(*doc), before);
    EXPECT_EQ(doc->ModelSpace().AddText(QStringLiteral("平"), {1, 2, 0}, 3)->fits(stretch), Entity::Fit::Fine);
}

// A DWG comes back as the converter gave it: ezdxf reads our save of it
// as it reads the converter's own DXF, and a save of the save is the same
// to the byte (whether the row is pending or not).
TEST(DxfRoundTrip, TheCorpusDwgDrawingsComeBack)
{
    const QString folder = test::corpusFolder(QStringLiteral("dwg"));
    if (folder.isEmpty())
        GTEST_SKIP() << "the public test drawings are not at hand (KELVOR_CORPUS)";
    if (!test::converterInstalled())
        GTEST_SKIP() << "DWG converter not installed (tools/install-deps.sh)";
    test::TempHome home; // the converter's scratch folders
    QTemporaryDir dir;
    if (const QString why = madeIn(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // example_2004 the converter cannot read, and 2004__Surface it converts
    // to a DXF strict readers refuse: the DWG tests check both.
    const Case cases[] = {
        {"2000__PolyLine2D", "old polylines of every kind", false},
        {"2000__TS1", "an R2000 sheet", false},
        {"2004__HatchG", "hatches", false},
        {"2004__Polyline", "polylines", false},
        {"2007__Text", "texts", false},
        {"2010__Text", "texts", false},
        {"2013__gh109_1", "a Chinese drawing in GBK", false},
        {"2018__Text", "texts", false},
        {"example_2000", "the library's example in R2000", false},
        {"example_2007", "the library's example in R2007", false},
        {"example_2010", "the library's example in R2010", false},
        {"example_2013", "the library's example in R2013", false},
        {"example_r14", "the library's example in R14", false},
        {"r11__entities-2d", "R11 entities", false},
        {"sample_2000", "a sample in R2000", false},
        {"sample_2018", "a sample in R2018", false},
    };
    // each converted once: a DWG is read as the DXF the converter gives
    const auto given = [&](const Case& c) { return dir.filePath(QLatin1String(c.file) + QStringLiteral(".given.dxf")); };
    for (const Case& c : cases)
        convertDwg(QDir(folder).filePath(QLatin1String(c.file) + QStringLiteral(".dwg")), given(c));
    check(cases, given, dir.path());
    stopDwgConverter();
}
