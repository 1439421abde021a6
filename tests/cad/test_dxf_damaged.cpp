// Drawings a colleague hands over: marks before the first group, bytes after
// EOF, names in another encoding than the header declares; and what the
// reader says of those it cannot read.
#include "cad/cad.h"
#include "cad/dxf/entity_groups.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::dxfGroups;
using test::u;

namespace {

// A layer of that name in the table, and a text on it.
QByteArray drawing(const QByteArray& version, const QByteArray& codePage, const QByteArray& layer,
                   const QByteArray& text)
{
    // The header declares the version and code page, the layer table holds one entry named
    // `layer`, and the entity section holds one TEXT on that layer carrying `text`. The same name
    // bytes therefore sit in both the table and the entity, so a decoding choice shows in both
    // places.
    return dxfGroups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {9, "$DWGCODEPAGE"}, {3, codePage},
                   {0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"},
                   {2, layer}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                   {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {8, layer}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
                   {40, "2.5"}, {1, text}, {0, "ENDSEC"}, {0, "EOF"}});
}

// The line number of the first line that is exactly `value`.
int lineOf(const QByteArray& bytes, const QByteArray& value)
{
    // Lines are split on LF alone and a trailing CR is dropped from each before comparing, so CRLF
    // and LF files match alike; numbering starts at 1.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0) == value)
            return int(i) + 1;
    // Zero when no line matches.
    return 0;
}

const QByteArray kHouseGbk = "\xb7\xbf\xce\xdd";          // 房屋
const QByteArray kHouseUtf8 = QStringLiteral("房屋").toUtf8(); // valid GBK as well: 鎴垮眿
const QByteArray kPointUtf8 = QStringLiteral("控制点").toUtf8(); // no GBK

} // namespace

// Each case is read with its own Application so that any encoding note lands in that host's
// transcript. An opened drawing must then survive a save and a reread with the same layer and
// text.
TEST(DxfDamaged, DrawingsFromElsewhereOpenWithTheirNamesOrAreRefusedWithTheLine)
{
    // This is the baseline: a version whose header does not declare UTF-8, the code page ANSI_936
    // and GBK name bytes. The first four cases wrap it in stray bytes before or after.
    const QByteArray gbk = drawing("AC1015", "ANSI_936", kHouseGbk, "K7");
    const struct {
        const char* what;
        QByteArray bytes;
        QString layer, text;     // as written; empty layer: refused
        const char* note;        // the encoding the command line says texts were read in, "" for none
        const char* refusedAt;   // the line refused: the first line holding this
    } cases[] = {
        {"a UTF-8 mark before the first group code", "\xEF\xBB\xBF" + gbk, u("房屋"), u("K7"), "", ""},
        {"0x1A after EOF", gbk + "\x1A", u("房屋"), u("K7"), "", ""},
        {"0x1A on the EOF line", gbk.chopped(2) + "\x1A", u("房屋"), u("K7"), "", ""},
        {"junk after EOF", gbk + QByteArray("\x00\xff\xfe junk\r\n 12\r\n", 15), u("房屋"), u("K7"), "", ""},
        {"UTF-8 names under ANSI_936, valid GBK by chance", drawing("AC1015", "ANSI_936", kHouseUtf8, kPointUtf8),
         u("房屋"), u("控制点"), "UTF-8", ""},
        {"UTF-8 names under ANSI_936, no GBK", drawing("AC1015", "ANSI_936", kPointUtf8, "K7"), u("控制点"), u("K7"),
         "UTF-8", ""},
        {"UTF-8 under ANSI_936 with a character GBK lacks", drawing("AC1015", "ANSI_936", kHouseUtf8, u("한国").toUtf8()),
         u("房屋"), u("한国"), "UTF-8", ""},
        {"one UTF-8 text among GBK names", drawing("AC1015", "ANSI_936", kHouseGbk, kPointUtf8), u("房屋"), u("控制点"),
         "UTF-8", ""},
        {"GBK names under a header that declares UTF-8", drawing("AC1021", "ANSI_936", kHouseGbk, "K7"), u("房屋"),
         u("K7"), "GBK", ""},
        {"UTF-8 names under a header that declares UTF-8", drawing("AC1021", "ANSI_936", kHouseUtf8, "K7"), u("房屋"),
         u("K7"), "", ""},
        {"text valid in neither", drawing("AC1015", "ANSI_936", kHouseGbk, "K7\xb7"), {}, {}, "", "K7\xb7"},
        {"a name valid in neither under UTF-8", drawing("AC1021", "ANSI_936", "\xff\xfe", "K7"), {}, {}, "", "\xff\xfe"},
        {"cut short", gbk.left(gbk.indexOf("ENDSEC", gbk.indexOf("ENTITIES")) - 5), {}, {}, "", "K7"},
    };
    for (const auto& c : cases) {
        Application app;
        std::unique_ptr<Document> doc;
        // readDxfBytes either returns a document or throws UnreadableDrawing. A refused case
        // checks the line prefix and moves on; an opened one falls through to the checks below.
        try {
            doc = readDxfBytes(c.bytes, &app, QStringLiteral("x.dxf"));
        } catch (const UnreadableDrawing& e) {
            EXPECT_TRUE(c.layer.isEmpty()) << c.what << ": " << e.description().toStdString();
            // For "cut short" the bytes end just before the five-byte "  0\r\n" that starts
            // ENDSEC, so the file stops right after the TEXT value, and the refusal must name the
            // line holding K7.
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("第 %1 行：").arg(lineOf(c.bytes, c.refusedAt))))
                << c.what << ": " << e.description().toStdString();
            continue;
        }
        // ASSERT stops the whole test on an unexpected open, because the lines below index the
        // first entity.
        ASSERT_FALSE(c.layer.isEmpty()) << c.what << ": opened";
        ASSERT_EQ(doc->ModelSpace().Count(), 1) << c.what;
        EXPECT_EQ(doc->ModelSpace().Item(0)->Layer(), c.layer) << c.what;
        EXPECT_EQ(doc->ModelSpace().Item(0)->TextString(), c.text) << c.what;
        EXPECT_TRUE(doc->Layers().contains(c.layer)) << c.what;
        const QString note = QStringLiteral("已按 %1 编码读取").arg(QLatin1String(c.note));
        // The fragment "编码读取" must appear exactly once when a note is expected and never
        // otherwise. Even when both the layer and the text fall back to another encoding, the note
        // is said once per drawing and not once per name.
        EXPECT_EQ(app.transcript().count(QStringLiteral("编码读取")), *c.note ? 1 : 0) << c.what << ": said once";
        if (*c.note) {
            EXPECT_TRUE(app.transcript().contains(note)) << c.what << ": " << app.transcript().toStdString();
        }
        // saved as GBK under the header the host writes, the same names back
        const QByteArray saved = dxfBytes(*doc);
        // The save writes ANSI_936 whatever the input declared. The UTF-8 bytes of the house name
        // must not appear, so every name is re-encoded rather than copied through.
        EXPECT_TRUE(saved.contains("\r\nANSI_936\r\n")) << c.what;
        EXPECT_FALSE(saved.contains(kHouseUtf8)) << c.what;
        // A character GBK cannot hold is written as a \U+ escape. The escape must appear only in
        // the case whose text holds that character.
        EXPECT_EQ(saved.contains("\\U+D55C"), c.text.contains(u("한"))) << c.what << ": what GBK lacks as its escape";
        // Reading the saved bytes back with no host must give the same layer and text, which
        // closes the round trip.
        const std::unique_ptr<Document> back = readDxfBytes(saved);
        EXPECT_EQ(back->ModelSpace().Item(0)->Layer(), c.layer) << c.what;
        EXPECT_EQ(back->ModelSpace().Item(0)->TextString(), c.text) << c.what;
    }
}

// Each way the reader refuses a drawing: a Chinese reason with the line,
// no file name (the box that shows it names the file), and bytes that are
// no text shown as \xHH, never as Latin-1.
TEST(DxfDamaged, RefusalsAreChineseWithTheLineAndNoLatin1)
{
    // This is a LINE with handle 2F and no ENDSEC or EOF. `with` replaces every occurrence of
    // `from` in a copy and appends `end`, so a replaced "1.0" changes both the 11 and the 21
    // value, and the refusal names the first of them.
    const QByteArray line = dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "2F"}, {8, "0"}, {10, "0.0"},
                                    {20, "0.0"}, {30, "0.0"}, {11, "1.0"}, {21, "1.0"}, {31, "0.0"}});
    const QByteArray end = dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
    auto with = [&](const QByteArray& from, const QByteArray& to) { return QByteArray(line).replace(from, to) + end; };
    // Group 66 set to 1 announces vertices that follow. Joined to one VERTEX and `end` with no
    // SEQEND, it gives the unterminated polyline case.
    const QByteArray polyline = dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {8, "0"}, {66, "1"},
                                        {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "0"}});
    const QByteArray vertex = dxfGroups({{0, "VERTEX"}, {8, "0"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}});
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says; // a part of the reason
    } cases[] = {
        {"a code that is not a number", with(" 10\r\n", "\xc3\xa9\r\n"), "\\xC3\\xA9"},
        {"cut after a code", line + " 10", "缺少它的值"},
        {"cut short", line, "EOF 标记之前结束"},
        {"a NUL in a value", with("\r\n0\r\n 10", QByteArray("\r\n0\0x\r\n 10", 10)), "NUL"},
        {"bytes no text", with("\r\n0\r\n 10", "\r\n\xe9\xe9\xe9\r\n 10"), "\\xE9\\xE9\\xE9"},
        {"not a number", with("1.0", "\xc3\xa9"), "\\xC3\\xA9"},
        {"not a finite number", with("1.0", "inf"), "有限"},
        {"an integer beyond range", with("  8\r\n0\r\n", "  8\r\n0\r\n 62\r\n1e300\r\n"), "超出范围"},
        {"not a handle", with("2F", "\xc3\xa9"), "句柄"},
        {"a header without ENDSEC", dxfGroups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "EOF"}}),
         "ENDSEC"},
        {"a table without ENDTAB",
         dxfGroups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "ENDSEC"}, {0, "EOF"}}), "ENDTAB"},
        {"a block without a name", dxfGroups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {0, "ENDBLK"}}) + end,
         "块没有名称"},
        {"a group where an entity belongs", with("  0\r\nLINE", " 62\r\n1\r\n  0\r\nLINE"), "实体"},
        {"entities that end with EOF", line + dxfGroups({{0, "EOF"}}), "ENDSEC"},
        {"a lightweight polyline without vertices",
         dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LWPOLYLINE"}, {8, "0"}, {90, "0"}}) + end, "没有顶点"},
        {"a polyline without SEQEND", polyline + vertex + end, "多段线缺少结束标记 SEQEND"},
        {"attributes without SEQEND",
         dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "b"}, {0, "LINE"}}) + end,
         "SEQEND"},
        {"a kept kind without SEQEND",
         dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "\xc3\xa9MESH"}, {66, "1"}, {0, "LINE"}}) + end, "\\xC3\\xA9MESH"},
        {"a group where a section belongs", dxfGroups({{5, "2F"}}), "组码 5"},
        {"a word where a section belongs", dxfGroups({{0, "\xc3\xa9t\xc3\xa9"}}), "\\xC3\\xA9t\\xC3\\xA9"},
        {"a section without a name", dxfGroups({{0, "SECTION"}, {8, "x"}}), "段没有名称"},
        {"random bytes", QByteArray("\xdd\xec\xe3V\xd8\xba\x01\x02", 8), "\\xDD\\xEC\\xE3V"},
        {"no drawing at all", dxfGroups({{999, "comment"}}), "不是 DXF"},
    };
    // Every case must be refused with fail::Failed. The reason starts with the line prefix, holds
    // the expected fragment and omits the file name passed to the reader.
    for (const auto& c : cases) {
        try {
            readDxfBytes(c.bytes, nullptr, QStringLiteral("secret.dxf"));
            ADD_FAILURE() << c.what << ": read";
        } catch (const UnreadableDrawing& e) {
            const QString why = e.description();
            EXPECT_EQ(e.number(), fail::Failed) << c.what;
            EXPECT_TRUE(why.startsWith(QStringLiteral("第 "))) << c.what << ": " << why.toStdString();
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << c.what << ": " << why.toStdString();
            EXPECT_FALSE(why.contains(QStringLiteral("secret"))) << c.what << ": no file name";
            // The reason must hold at least one CJK unified ideograph and no character in
            // 0x80–0xFF. Bytes shown as Latin-1 would land in that range, so stray bytes may
            // appear only as \xHH escapes.
            bool chinese = false;
            for (QChar ch : why) {
                EXPECT_FALSE(ch.unicode() >= 0x80 && ch.unicode() <= 0xFF) << c.what << ": " << why.toStdString();
                chinese = chinese || (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF);
            }
            EXPECT_TRUE(chinese) << c.what << ": " << why.toStdString();
        }
    }
    // whyUnreadable works on a path on disk. It gives an empty string for a readable drawing and a
    // reason otherwise, and a missing file has its own reason.
    test::TempHome home;
    EXPECT_EQ(whyUnreadable(home.path(QStringLiteral("d:\\gone.dxf"))), u("文件不存在"));
    test::writeBytes(home.path(QStringLiteral("d:\\cut.dxf")), line);
    EXPECT_EQ(unreadableDrawingText(QStringLiteral("d:\\cut.dxf"), whyUnreadable(home.path(QStringLiteral("d:\\cut.dxf")))),
              u("无法读取图形文件:d:\\cut.dxf（第 22 行：文件在 EOF 标记之前结束，不完整）"));
    test::writeBytes(home.path(QStringLiteral("d:\\good.dxf")), line + end);
    EXPECT_EQ(whyUnreadable(home.path(QStringLiteral("d:\\good.dxf"))), QString());
}

// A row of the group table whose field does not fit its kind of value does
// not compile.
template <dxf::Value V, class F>
concept RowCompiles = requires(F field) { dxf::Group::of<V>(0, field); };
// The concept holds only when Group::of<V> accepts that field type. Real takes a double and Text
// takes a QString, while an Int or Handle row with the wrong field, or a Point or Marker row with
// a plain double, must fail to compile.
static_assert(RowCompiles<dxf::Value::Real, dxf::Access<double>>);
static_assert(RowCompiles<dxf::Value::Text, dxf::Access<QString>>);
static_assert(!RowCompiles<dxf::Value::Int, dxf::Access<double>>);
static_assert(!RowCompiles<dxf::Value::Real, dxf::Access<int>>);
static_assert(!RowCompiles<dxf::Value::Handle, dxf::Access<QString>>);
static_assert(!RowCompiles<dxf::Value::Point, dxf::Access<double>>);
static_assert(!RowCompiles<dxf::Value::Marker, dxf::Access<double>>);

// The records of the TABLES section of a DXF file that give no name
// (group 2), by type: each a reader refuses or takes for nothing.
QStringList namelessRecords(const QByteArray& dxf)
{
    // Lines are taken as trimmed code/value pairs, and nothing counts before the group 2 that
    // reads TABLES. Each group 0 closes the previous record and reports it if no group 2 came
    // after its type. Starting with named true keeps the first group 0 from reporting, and TABLE
    // and ENDTAB start as named, so table headers and ends never count. Scanning stops at ENDSEC.
    const QList<QByteArray> lines = test::linesOf(dxf);
    QStringList out;
    QByteArray record;
    bool inTables = false, named = true;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QByteArray code = lines[i].trimmed(), value = lines[i + 1].trimmed();
        if (code == "2" && value == "TABLES")
            inTables = true;
        if (!inTables)
            continue;
        if (code == "0") {
            if (!named)
                out << QString::fromLatin1(record);
            if (value == "ENDSEC")
                break;
            record = value;
            named = value == "TABLE" || value == "ENDTAB";
        } else if (code == "2") {
            named = true;
        }
    }
    return out;
}

// A damaged R12 drawing holding a table entry without a name opens without
// it, says so, and its save names every entry it holds.
TEST(DxfDamaged, ANamelessTableEntryIsLeftOutAndSaid)
{
    // Each body carries group 70 and type-specific groups but no group 2. It follows a table
    // header whose own 70 is 1.
    const struct {
        const char* table;
        QByteArray nameless; // the record's groups after its type, without a name
    } cases[] = {
        {"VPORT", dxfGroups({{70, "0"}, {10, "0.0"}, {20, "0.0"}})},
        {"LTYPE", dxfGroups({{70, "0"}, {3, "dashes"}, {72, "65"}, {73, "2"}, {40, "1.0"}, {49, "0.5"}, {49, "-0.5"}})},
        {"LAYER", dxfGroups({{70, "0"}, {62, "1"}, {6, "CONTINUOUS"}})},
        {"STYLE", dxfGroups({{70, "0"}, {40, "0.0"}, {41, "1.0"}, {3, "txt"}})},
        {"VIEW", dxfGroups({{70, "0"}, {40, "1.0"}, {10, "0.0"}, {20, "0.0"}})},
        {"UCS", dxfGroups({{70, "0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}})},
        {"APPID", dxfGroups({{70, "0"}})},
        {"DIMSTYLE", dxfGroups({{70, "0"}, {40, "1.0"}})},
    };
    // Each case builds an AC1009 drawing with one nameless record in the named table and one LINE.
    // The fixture is checked first, so a failure below is the reader's and not the bytes'.
    for (const auto& c : cases) {
        const QByteArray table = c.table;
        const QByteArray bytes =
            dxfGroups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"}, {0, "SECTION"},
                       {2, "TABLES"}, {0, "TABLE"}, {2, table}, {70, "1"}, {0, table}})
            + c.nameless
            + dxfGroups({{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"},
                         {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"}, {21, "1.0"}, {31, "0.0"}, {0, "ENDSEC"},
                         {0, "EOF"}});
        ASSERT_EQ(namelessRecords(bytes), QStringList{QLatin1String(c.table)}) << c.table << ": the fixture";
        Application app;
        std::unique_ptr<Document> doc;
        try {
            doc = readDxfBytes(bytes, &app, QStringLiteral("x.dxf"));
        } catch (const UnreadableDrawing& e) {
            ADD_FAILURE() << c.table << ": " << e.description().toStdString();
            continue;
        }
        // The LINE still opens, and the transcript names both the file and the table of the
        // dropped entry.
        EXPECT_EQ(doc->ModelSpace().Count(), 1) << c.table;
        EXPECT_TRUE(app.transcript().contains(QStringLiteral("图形文件 x.dxf：已略去 1 个没有名称的表项（%1）")
                                                  .arg(QLatin1String(c.table))))
            << c.table << ": " << app.transcript().toStdString();
        // The saved bytes must contain no nameless record of any table type.
        EXPECT_EQ(namelessRecords(dxfBytes(*doc)), QStringList()) << c.table;
    }
}
