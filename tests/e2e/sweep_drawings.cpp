// Drawings as a colleague might hand them over, written group by group so
// that they can be what our own writer never writes: blocks that insert
// themselves, numbers at the ends of the doubles, shapes with no extent,
// broken tables and handles, and files damaged on the way.
#include "sweep.h"

#include <QDir>
#include <QFile>

namespace kelvor::sweep {

namespace {

// A DXF file as its (code, value) pairs, CR LF, GBK or raw bytes.
class Groups {
public:
    // Appends one group as two lines, each ended by CR LF: the code right-justified to three
    // columns, then the value as raw bytes. g(8, "0") appends "  8\r\n0\r\n". Every builder
    // returns *this, so calls chain.
    Groups& g(int code, const QByteArray& value)
    {
        bytes_ += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
        return *this;
    }
    // Seventeen significant digits are enough to round-trip any double, so extreme values such as
    // 1e300 or 1e-300 reach the file exactly rather than rounded.
    Groups& g(int code, double value) { return g(code, QByteArray::number(value, 'g', 17)); }
    Groups& g(int code, int value) { return g(code, QByteArray::number(value)); }
    // Writes x, y and z under base, base + 10 and base + 20. The default base 10 gives codes
    // 10/20/30 (a start or insertion point); base 11 gives 11/21/31 (a line's end point).
    Groups& point(double x, double y, double z = 0, int base = 10) { return g(base, x).g(base + 10, y).g(base + 20, z); }
    Groups& section(const char* name) { return g(0, "SECTION").g(2, name); }
    Groups& end() { return g(0, "ENDSEC"); }
    // The version and code page are always written; callers pass another code page only to make
    // the names disagree with it, as the UTF-8 case does.
    Groups& header(const QByteArray& codePage = "ANSI_936")
    {
        return section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$DWGCODEPAGE").g(3, codePage).end();
    }
    Groups& line(double x1, double y1, double x2, double y2, const QByteArray& layer = "0")
    {
        return g(0, "LINE").g(8, layer).point(x1, y1).point(x2, y2, 0, 11);
    }
    Groups& text(double x, double y, const QByteArray& value, const QByteArray& style = "Standard")
    {
        return g(0, "TEXT").g(8, "0").point(x, y).g(40, 2.5).g(1, value).g(7, style);
    }
    // Group 90 carries vertices.size(), and closed sets flag 70 to 1. A nonzero bulge is repeated
    // after every vertex, so every segment curves alike; zero writes no 42 group at all.
    Groups& lwpolyline(const std::vector<std::pair<double, double>>& vertices, bool closed = false, double bulge = 0)
    {
        g(0, "LWPOLYLINE").g(8, "0").g(90, int(vertices.size())).g(70, closed ? 1 : 0);
        for (const auto& [x, y] : vertices) {
            g(10, x).g(20, y);
            if (bulge != 0)
                g(42, bulge);
        }
        return *this;
    }
    Groups& insert(const QByteArray& block, double x, double y) { return g(0, "INSERT").g(8, "0").g(2, block).point(x, y); }
    // Opens a block with flags 0 and its base point at the origin; the caller must close it with
    // endBlock().
    Groups& block(const QByteArray& name) { return g(0, "BLOCK").g(8, "0").g(2, name).g(70, 0).point(0, 0); }
    Groups& endBlock() { return g(0, "ENDBLK").g(8, "0"); }
    Groups& layer(const QByteArray& name, int flags, int color)
    {
        return g(0, "LAYER").g(2, name).g(70, flags).g(62, color).g(6, "Continuous");
    }
    // Something ordinary beside the odd part, so that commands find work.
    Groups& site()
    {
        // A closed square, a line and a numeric text, placed far from the origin where the odd
        // entities sit.
        lwpolyline({{496500, 2532100}, {496520, 2532100}, {496520, 2532120}, {496500, 2532120}}, true);
        line(496540, 2532100, 496560, 2532110);
        return text(496580, 2532100, "12.5");
    }
    // Appends the EOF group and returns the finished bytes; bytes() returns what is built so far
    // without that marker.
    QByteArray eof() { return g(0, "EOF").bytes_; }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// The reference drawing: one layer table entry named layerName (flags 0, colour 7), and a line on
// that layer beside the site. The hostile set reuses it for truncation, prefixes and odd names or
// code pages.
QByteArray plainDrawing(const QByteArray& layerName = "0", const QByteArray& codePage = "ANSI_936")
{
    Groups d;
    d.header(codePage).section("TABLES").g(0, "TABLE").g(2, "LAYER").layer(layerName, 0, 7).g(0, "ENDTAB").end();
    d.section("ENTITIES").line(0, 0, 10, 10, layerName).site().end();
    return d.eof();
}

QByteArray selfInserting()
{
    Groups d;
    // SELF holds an insert of itself, and LOOPA and LOOPB insert each other. Both are inserted
    // from ENTITIES, so a reader that expands inserts meets a cycle of one and a cycle of two.
    d.header().section("BLOCKS").block("SELF").line(0, 0, 1, 1).insert("SELF", 2, 2).endBlock();
    d.block("LOOPA").insert("LOOPB", 1, 0).endBlock().block("LOOPB").insert("LOOPA", 0, 1).endBlock().end();
    return d.section("ENTITIES").insert("SELF", 10, 10).insert("LOOPA", 20, 20).site().end().eof();
}

QByteArray deepBlocks()
{
    Groups d;
    d.header().section("BLOCKS");
    // DEEPn inserts DEEPn+1 shifted 0.5 in x, and only DEEP199 holds geometry. Inserting DEEP0 at
    // 100 nests 200 levels, placing that line at x = 100 + 199 × 0.5 = 199.5.
    for (int level = 0; level < 200; ++level) {
        d.block("DEEP" + QByteArray::number(level));
        if (level + 1 < 200)
            d.insert("DEEP" + QByteArray::number(level + 1), 0.5, 0);
        else
            d.line(0, 0, 1, 1);
        d.endBlock();
    }
    return d.end().section("ENTITIES").insert("DEEP0", 100, 100).site().end().eof();
}

QByteArray hugeCoordinates()
{
    Groups d;
    // Every value is finite, but spans such as 1e300 − (−1e300) squared exceed the double range.
    d.header().section("ENTITIES").line(-1e300, -1e300, 1e300, 1e300).line(1e300, 0, 1e300, 1e300);
    d.g(0, "POINT").g(8, "0").point(-1e300, 1e300).text(1e300, -1e300, "far");
    d.g(0, "CIRCLE").g(8, "0").point(0, 0).g(40, 1e300);
    return d.lwpolyline({{-1e300, 0}, {1e300, 0}, {0, 1e300}}, true).site().end().eof();
}

QByteArray hugeExtents()
{
    Groups d;
    // ±1e15 stays well within the double range, unlike hugeCoordinates, yet makes extents of about
    // 2e15.
    d.header().section("ENTITIES").line(-1e15, -1e15, 1e15, 1e15).g(0, "POINT").g(8, "0").point(1e15, -1e15);
    return d.site().end().eof();
}

QByteArray reversedExtents()
{
    Groups d;
    // The header is written by hand instead of with header() so $EXTMIN and $EXTMAX can follow.
    // The minimum (1e6, 1e6) lies above the maximum (−1e6, −1e6) on both axes.
    d.section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$DWGCODEPAGE").g(3, "ANSI_936");
    d.g(9, "$EXTMIN").point(1e6, 1e6).g(9, "$EXTMAX").point(-1e6, -1e6).end();
    return d.section("ENTITIES").site().end().eof();
}

QByteArray degenerateShapes()
{
    Groups d;
    // A zero-length line, a one-vertex polyline, two coincident vertices open and closed, a bulge
    // of 1e10 on each segment, and an arc and a circle of radius 0.
    d.header().section("ENTITIES").line(5, 5, 5, 5);
    d.lwpolyline({{10, 10}}).lwpolyline({{20, 20}, {20, 20}}).lwpolyline({{30, 30}, {30, 30}}, true);
    d.lwpolyline({{40, 40}, {50, 40}, {50, 50}}, false, 1e10);
    d.g(0, "ARC").g(8, "0").point(60, 60).g(40, 0.0).g(50, 0.0).g(51, 90.0);
    d.g(0, "CIRCLE").g(8, "0").point(70, 70).g(40, 0.0);
    return d.site().end().eof();
}

QByteArray oddTexts()
{
    Groups d;
    // An empty text, 10000-character TEXT and MTEXT values, and control bytes between letters.
    d.header().section("ENTITIES").text(0, 0, "").text(0, 10, QByteArray(10000, 'W'));
    d.text(0, 20, "a\x01" "b\x07" "c\x1b" "d\x7f");
    d.g(0, "MTEXT").g(8, "0").point(0, 30).g(40, 2.5).g(41, 10.0).g(1, QByteArray(10000, 'M'));
    return d.site().end().eof();
}

QByteArray manyExtendedData()
{
    Groups d;
    // The APPID table registers SWEEP, so the 1001 group on the line names a known application
    // before its 10000 1000-groups.
    d.header().section("TABLES").g(0, "TABLE").g(2, "APPID").g(0, "APPID").g(2, "SWEEP").g(70, 0).g(0, "ENDTAB").end();
    d.section("ENTITIES").line(0, 0, 10, 10).g(1001, "SWEEP");
    for (int i = 0; i < 10000; ++i)
        d.g(1000, "x" + QByteArray::number(i));
    return d.site().end().eof();
}

QByteArray handles(bool duplicate)
{
    Groups d;
    d.header().section("ENTITIES");
    // handles(false) gives the first line the handle "0"; handles(true) gives it "2F", the same
    // handle as the second line.
    d.g(0, "LINE").g(5, duplicate ? "2F" : "0").g(8, "0").point(0, 0).point(10, 10, 0, 11);
    d.g(0, "LINE").g(5, "2F").g(8, "0").point(0, 10).point(10, 0, 0, 11);
    return d.line(20, 20, 30, 30).site().end().eof(); // the last ones have none
}

QByteArray missingTables()
{
    Groups d;
    // There is no TABLES section, so the layer, block and style these entities name are defined
    // nowhere.
    d.header().section("ENTITIES").line(0, 0, 10, 10, "NO_SUCH_LAYER").insert("NO_SUCH_BLOCK", 5, 5);
    return d.text(20, 20, "12.5", "NO_SUCH_STYLE").site().end().eof();
}

QByteArray hiddenLayers()
{
    Groups d;
    // Layer flag 1 marks FROZEN, flag 4 marks LOCKED, and OFF is marked by its negative colour;
    // each layer then gets a line and a point at z = 1.
    d.header().section("TABLES").g(0, "TABLE").g(2, "LAYER").layer("0", 0, 7).layer("FROZEN", 1, 1);
    d.layer("OFF", 0, -2).layer("LOCKED", 4, 3).g(0, "ENDTAB").end().section("ENTITIES");
    for (const char* layer : {"FROZEN", "OFF", "LOCKED"})
        d.line(0, 0, 10, 10, layer).g(0, "POINT").g(8, layer).point(5, 5, 1);
    return d.site().end().eof();
}

QByteArray wordInRealGroup()
{
    Groups d;
    // The byte overload puts "abc" in group 10, where the x coordinate's real is expected.
    d.header().section("ENTITIES").g(0, "LINE").g(8, "0").g(10, "abc").g(20, 0.0).g(30, 0.0).point(10, 10, 0, 11);
    return d.site().end().eof();
}

QByteArray headerAlone()
{
    // A header and EOF with no ENTITIES section at all.
    return Groups().header().eof();
}

} // namespace

QStringList plainFixtures()
{
    return {QStringLiteral("sweep_empty.dxf"), QStringLiteral("sweep_every_kind.dxf"), QStringLiteral("points.dxf")};
}

std::vector<HostileDrawing> hostileDrawings()
{
    // The valid drawing that the truncated, prefixed and trailing-byte variants are derived from.
    // The cut keeps size × 2 / 3 bytes in integer arithmetic, so 900 bytes keep 600, wherever that
    // falls within a group.
    const QByteArray good = plainDrawing();
    // 房屋 in UTF-8 happens to be valid GBK; 房 alone leaves a lead byte
    // without its partner
    const QByteArray houses = QByteArray("\xe6\x88\xbf\xe5\xb1\x8b");
    const QByteArray house = QByteArray("\xe6\x88\xbf");
    return {
        {QStringLiteral("hostile_self_insert.dxf"), selfInserting()},
        {QStringLiteral("hostile_deep_blocks.dxf"), deepBlocks()},
        {QStringLiteral("hostile_huge_coordinates.dxf"), hugeCoordinates()},
        {QStringLiteral("hostile_huge_extents.dxf"), hugeExtents()},
        {QStringLiteral("hostile_reversed_extents.dxf"), reversedExtents()},
        {QStringLiteral("hostile_degenerate.dxf"), degenerateShapes()},
        {QStringLiteral("hostile_texts.dxf"), oddTexts()},
        {QStringLiteral("hostile_extended_data.dxf"), manyExtendedData()},
        {QStringLiteral("hostile_zero_missing_handles.dxf"), handles(false)},
        {QStringLiteral("hostile_duplicate_handles.dxf"), handles(true)},
        {QStringLiteral("hostile_missing_tables.dxf"), missingTables()},
        {QStringLiteral("hostile_hidden_layers.dxf"), hiddenLayers()},
        {QStringLiteral("hostile_header_alone.dxf"), headerAlone()},
        {QStringLiteral("hostile_cut_short.dxf"), good.left(good.size() * 2 / 3)},
        {QStringLiteral("hostile_word_in_real_group.dxf"), wordInRealGroup()},
        {QStringLiteral("hostile_byte_order_mark.dxf"), "\xef\xbb\xbf" + good},
        {QStringLiteral("hostile_eof_1a.dxf"), good + '\x1a'},
        {QStringLiteral("hostile_utf8_names_gbk_valid.dxf"), plainDrawing(houses)},
        {QStringLiteral("hostile_utf8_names_not_gbk.dxf"), plainDrawing(house)},
        {QStringLiteral("hostile_gbk_names_under_utf8.dxf"), plainDrawing(QByteArray("\xb7\xbf\xce\xdd"), "UTF-8")},
        {QStringLiteral("hostile_empty_file.dxf"), QByteArray()},
    };
}

bool writeHostileDrawings(const QString& folder)
{
    // The result of mkpath is ignored; only writeFile's results decide the return value.
    QDir().mkpath(folder);
    // Stops at the first file that fails; those already written stay in the folder.
    for (const HostileDrawing& d : hostileDrawings()) {
        if (!writeFile(QDir(folder).filePath(d.name), d.bytes))
            return false;
    }
    return true;
}

// Plain concatenation: an out of "/tmp/run" gives "/tmp/run/drawings".
QString hostileFolder(const Config& cfg) { return cfg.out + QStringLiteral("/drawings"); }

} // namespace kelvor::sweep
