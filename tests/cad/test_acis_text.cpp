// A body given in the binary form comes back in the text form token for
// token, or not at all: what does not read as a whole body is never
// worded in part.
#include "cad/dxf/acis_text.h"

#include "cad/cad.h"
#include "cad/dxf/region_body.h"
#include "test_support.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <optional>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// SAB bytes, token by token.
struct Sab {
    // The bytes built so far; each builder appends to them and returns *this, so a whole body is
    // one chain of calls.
    QByteArray b;
    Sab& tag(char t)
    {
        b += t;
        return *this;
    }
    // Four little-endian bytes with no tag in front: header() uses it bare, integer() and ptr()
    // put their tag first. For v = -1 all four bytes are 0xFF.
    Sab& i32(qint32 v)
    {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
        return *this;
    }
    // Eight little-endian bytes of the double, untagged; real() and vec() add the tag.
    Sab& f64(double v)
    {
        char c[8];
        qToLittleEndian(v, c);
        b.append(c, 8);
        return *this;
    }
    Sab& integer(qint32 v) { return tag(0x04).i32(v); }
    Sab& real(double v) { return tag(0x06).f64(v); }
    // Tag 0x07, one byte of length, then the bytes; the length must fit in that one byte, so the
    // texts here stay short.
    Sab& str(const QByteArray& s)
    {
        tag(0x07);
        b += char(s.size());
        b += s;
        return *this;
    }
    Sab& name(const QByteArray& n) // "plane-surface": its parts, the last closing it
    {
        // For "plane-surface" this gives tag 0x0E, 5 and "plane", then tag 0x0D, 7 and "surface";
        // a name with no dash is a single 0x0D part.
        const QList<QByteArray> parts = n.split('-');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            tag(i + 1 < parts.size() ? 0x0E : 0x0D);
            b += char(parts[i].size());
            b += parts[i];
        }
        return *this;
    }
    // The attribute pointer and the id are both -1, which the expected lines show as "$-1 -1".
    Sab& head(const QByteArray& n) { return name(n).ptr(-1).integer(-1); } // name, attributes, id
    Sab& ptr(qint32 p) { return tag(0x0C).i32(p); }
    Sab& yes() { return tag(0x0A); }
    Sab& no() { return tag(0x0B); }
    // A tag, then three untagged doubles that come back as three bare numbers; records() uses 0x13
    // once and 0x14 twice for "0 0 0.5 0 0 1 1 0 0".
    Sab& vec(char t, double x, double y, double z) { return tag(t).f64(x).f64(y).f64(z); }
    // Closes a record; it becomes the "#" that ends each expected line.
    Sab& end() { return tag(0x11); }
};

// Builds the header: the signature bytes with no terminator, then the version and three more bare
// integers, three texts and three reals. In the expected text the integers give "21800 0 1 12 ",
// the texts come back as "@6 Kelvor @14 …" with their lengths, and the reals as "1 1e-06 1e-10 ".
Sab header(qint32 version, const char* signature = "ACIS BinaryFile")
{
    Sab s;
    s.b = signature;
    return s.i32(version).i32(0).i32(1).i32(12).str("Kelvor").str("ACIS 218.00 NT").str("Mon Dec 14 05:46:50 2026")
        .real(1).real(1e-6).real(1e-10);
}

// A body of each kind of token: a text, pointers, logicals of a face and
// a surface (one a finite bound and its value), vectors, a subtype.
Sab records(Sab s)
{
    // Five records, counted from 0: the body points at record 2, the face, and the face at record
    // 3, the plane surface, so every pointer stays inside the body. Comparing with kRecords, the
    // same no() comes back as "forward", "forward_v" or "I" and yes() as "double", "in" or "F",
    // depending on the record and the place.
    return s.head("asmheader").str("208.0.4.7009").end()
        .head("body").ptr(-1).ptr(2).ptr(-1).ptr(-1).end()
        .head("face").ptr(3).no().yes().yes().end()
        .head("plane-surface").ptr(-1).vec(0x13, 0, 0, 0.5).vec(0x14, 0, 0, 1).vec(0x14, 1, 0, 0)
        .no().yes().real(2.5).no().no().no().end()
        .head("spline-surface").ptr(-1).tag(0x0F).name("exactsur").real(0.1).tag(0x10).end();
}

// The expected lines, one for each record of records(). The asmheader's text gets "@12" since a
// 21800 body counts its texts with "@".
const QStringList kRecords{
    "asmheader $-1 -1 @12 208.0.4.7009 #",
    "body $-1 -1 $-1 $2 $-1 $-1 #",
    "face $-1 -1 $3 forward double in #",
    "plane-surface $-1 -1 $-1 0 0 0.5 0 0 1 1 0 0 forward_v F 2.5 I I I #",
    "spline-surface $-1 -1 $-1 { exactsur 0.1 } #",
};

// The expected text: the header's integers, its texts, a line of reals that is the same in every
// case, the body's lines, then the end marker.
QStringList lines(const QString& first, const QString& second, const QStringList& body, const QString& last)
{
    return QStringList{first, second, "1 1e-06 1e-10 "} + body + QStringList{last};
}

// The full 21800 body ending in its end marker, without a closing end(). The test cuts it to every
// shorter length, and the section tests use it as the body that translates.
QByteArray whole()
{
    return records(header(21800)).name("End-of-ASM-data").b;
}

} // namespace

TEST(AcisText, ABodyComesBackTokenForToken)
{
    const QString product = "@6 Kelvor @14 ACIS 218.00 NT @24 Mon Dec 14 05:46:50 2026 ";
    // A case with no text must be refused as a whole. The second case shows that the end marker is
    // taken both with and without a closing end().
    const struct {
        const char* name;
        QByteArray sab;
        std::optional<QStringList> sat;
    } cases[] = {
        {"an ASM body of 21800", whole(), lines("21800 0 1 12 ", product, kRecords, "End-of-ASM-data")},
        {"its end record closed", records(header(21800)).name("End-of-ASM-data").end().b,
         lines("21800 0 1 12 ", product, kRecords, "End-of-ASM-data")},
        {"an ASM file of 22300", records(header(22300, "ASM BinaryFile4")).name("End-of-ACIS-data").b,
         lines("22300 0 1 12 ", product, kRecords, "End-of-ACIS-data")},
        {"version 400: texts counted without @, no ids",
         header(400).name("body").ptr(-1).str("ab").end().name("End-of-ACIS-data").b,
         lines("400 0 1 12 ", "6 Kelvor 14 ACIS 218.00 NT 24 Mon Dec 14 05:46:50 2026 ", {"body $-1 2 ab #"},
               "End-of-ACIS-data")},
        {"junk", QByteArray("ACIS BinaryFile") + QByteArray(40, '\x01'), std::nullopt},
        {"no signature", QByteArray("ACIS TextFile") + whole().mid(15), std::nullopt},
        {"bytes past the end", whole() + "x", std::nullopt},
        {"a logical of a record whose words are not known",
         header(21800).head("cone-surface").yes().end().name("End-of-ASM-data").b, std::nullopt},
        {"one logical more than its record has", header(21800).head("edge").no().no().end().name("End-of-ASM-data").b,
         std::nullopt},
        {"an enumeration", header(21800).head("body").tag(0x15).i32(1).end().name("End-of-ASM-data").b, std::nullopt},
        {"a pointer past the records", header(21800).head("body").ptr(1).end().name("End-of-ASM-data").b,
         std::nullopt},
        {"a text beyond ASCII", header(21800).head("body").str("\xe4\xb8\xad").end().name("End-of-ASM-data").b,
         std::nullopt},
        {"a subtype left open", header(21800).head("body").tag(0x0F).end().name("End-of-ASM-data").b, std::nullopt},
        {"history data", header(21800).head("body").end().name("Begin-of-ACIS-History-data").b, std::nullopt},
        {"a tag no file uses", header(21800).head("body").tag(0x05).f64(1).end().name("End-of-ASM-data").b,
         std::nullopt},
        {"not a finite number", header(21800).head("point").real(qInf()).end().name("End-of-ASM-data").b,
         std::nullopt},
    };
    // ASSERT_EQ ends the test at the first case whose acceptance differs, so lines are only
    // compared once both sides agree that a text exists.
    for (const auto& c : cases) {
        const std::optional<QStringList> sat = satFromSab(c.sab);
        ASSERT_EQ(sat.has_value(), c.sat.has_value()) << c.name;
        if (sat) {
            EXPECT_EQ(sat->join('\n').toStdString(), c.sat->join('\n').toStdString()) << c.name;
        }
    }
    // Every prefix of a good body, from zero bytes to one short of the whole, must be refused, so
    // no cut point can still read as a complete body.
    const QByteArray body = whole();
    for (qsizetype n = 0; n < body.size(); ++n)
        EXPECT_FALSE(satFromSab(body.left(n))) << "cut to " << n << " bytes";
}

namespace {

// An ACDSRECORD whose 94 group holds the byte count and whose 310 groups carry the bytes as
// upper-case hex, 254 characters at most each. A 300-byte body gives 600 characters in three
// groups of 254, 254 and 92.
KeptGroups bodyRecord(const char* handle, const QByteArray& sab)
{
    KeptGroups g{{0, "ACDSRECORD"}, {90, "1"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, handle},
                 {2, "ASM_Data"}, {280, "15"}, {94, QByteArray::number(sab.size())}};
    const QByteArray hex = sab.toHex().toUpper();
    for (qsizetype at = 0; at < hex.size(); at += 254)
        g.push_back({310, hex.mid(at, 254)});
    return g;
}

} // namespace

// The bodies that go back as text leave the section; its schemas and a
// body that does not translate stay as read.
TEST(AcisText, TheSectionGivesEachBodyOnce)
{
    // The schema record comes before the bodies, and both expected results keep it.
    const KeptGroups schema{{0, "ACDSSCHEMA"}, {90, "0"}, {1, "AcDb3DSolid_ASM_Data"}};
    const KeptGroups solid = bodyRecord("2F", whole()), junk = bodyRecord("30", "ACIS BinaryFile\x01\x02"),
                     cut = [&] {
                         KeptGroups g = bodyRecord("31", whole());
                         // Dropping the last 310 group leaves the 94 count larger than the bytes
                         // given, so handle 31 must give no body.
                         g.pop_back(); // its size says more than its bytes
                         return g;
                     }(),
                     twice = bodyRecord("32", whole());
    // The 70 and 71 groups open the section, and the expected rest keeps them.
    KeptGroups section{{70, "2"}, {71, "2"}};
    for (const KeptGroups* r : {&schema, &solid, &junk, &cut, &twice, &twice})
        section.insert(section.end(), r->begin(), r->end());
    // The keys are the handles read as hex, so "2F" becomes 0x2F, or 47. Handle 32 appears twice,
    // and the test expects neither copy to give a body.
    const std::map<quint64, QStringList> bodies = satBodiesOf(section);
    ASSERT_EQ(bodies.size(), 1u) << "the junk, the cut and the repeated handle give none";
    EXPECT_EQ(bodies.begin()->first, 0x2Fu);
    EXPECT_EQ(bodies.begin()->second, satFromSab(whole()));

    // The section with only the translated solid taken out; junk, the cut record and both copies
    // of 32 stay in their order.
    KeptGroups rest{{70, "2"}, {71, "2"}};
    for (const KeptGroups* r : {&schema, &junk, &cut, &twice, &twice})
        rest.insert(rest.end(), r->begin(), r->end());
    EXPECT_EQ(withoutBodiesOf(section, {0x2F}), rest);
    // An empty set of handles must give back the section unchanged.
    EXPECT_EQ(withoutBodiesOf(section, {}), section);
}

namespace {

// The groups of the record whose handle (5) is `handle`, up to the next 0.
std::vector<std::pair<QByteArray, QByteArray>> recordOf(const QByteArray& dxf, const QByteArray& handle)
{
    // Reads lines two at a time as code and value, with codes trimmed and values kept as they are.
    // A 0 code starts a new record; a record whose second group is not 5 with the handle is
    // dropped at once. It returns when the record has more than two groups and the next code is 0,
    // so a record with no following 0 gives an empty list.
    const QList<QByteArray> l = test::linesOf(dxf);
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (qsizetype i = 0; i + 1 < l.size(); i += 2) {
        if (l[i].trimmed() == "0")
            out.clear();
        out.push_back({l[i].trimmed(), l[i + 1]});
        if (out.size() == 2 && out[1] != std::pair<QByteArray, QByteArray>("5", handle))
            out.clear();
        if (out.size() > 2 && i + 2 < l.size() && l[i + 2].trimmed() == "0")
            return out;
    }
    return {};
}

// Its body's lines as plain text.
QStringList bodyLines(const std::vector<std::pair<QByteArray, QByteArray>>& record)
{
    // Keeps only the 1 groups, in order, turns each "^ " back into "^" and decodes them, so the
    // result compares directly with satFromSab's lines.
    QStringList out;
    for (const auto& [code, value] : record)
        if (code == "1")
            out << satDecode(QString::fromLatin1(value).replace(QStringLiteral("^ "), QStringLiteral("^")));
    return out;
}

} // namespace

// A save gives a body the file held in binary back in its solid or region
// as text, after the groups the file gave there (the region's uid and
// flags); a body that is no body stays in the section as read, and a save
// of the save is the same.
TEST(AcisText, ASaveGivesEachBodyInItsEntity)
{
    // The same groups serve both kinds; only a solid gets the AcDb3dSolid subclass with its 350
    // group, and a region ends after its uid.
    const auto entity = [](const char* type, const char* handle, bool solid) {
        QByteArray e = test::dxfGroups({{0, type}, {5, handle}, {100, "AcDbEntity"}, {8, "0"},
                                        {100, "AcDbModelerGeometry"}, {290, "1"}, {2, "{7E8BDF72}"}});
        return solid ? e + test::dxfGroups({{100, "AcDb3dSolid"}, {350, "0"}}) : e;
    };
    // Writes each group of a section record in DXF form, so the file carries the bodies just as
    // satBodiesOf reads them.
    const auto record = [](const char* handle, const QByteArray& sab) {
        QByteArray out;
        for (const KeptGroup& g : bodyRecord(handle, sab))
            out += test::dxfGroups({{g.code, g.value}});
        return out;
    };
    const QByteArray junk = "ACIS BinaryFile\x01\x02\x03";
    // Handles 2F (a solid) and 30 (a region) have bodies that translate; 31 is a solid whose bytes
    // are not a body.
    const QByteArray input =
        test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}}) + entity("3DSOLID", "2F", true)
        + entity("REGION", "30", false) + entity("3DSOLID", "31", true)
        + test::dxfGroups({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ACDSDATA"}, {70, "2"}, {71, "2"}, {0, "ACDSSCHEMA"},
                           {90, "0"}, {1, "AcDb3DSolid_ASM_Data"}})
        + record("2F", whole()) + record("30", whole()) + record("31", junk)
        + test::dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
    // The file is read and saved once, and every check below looks at the saved text.
    const QByteArray saved = dxfBytes(*readDxfBytes(input));
    const QStringList sat = *satFromSab(whole());
    for (const char* handle : {"2F", "30"}) {
        const auto r = recordOf(saved, handle);
        EXPECT_EQ(bodyLines(r), sat) << handle;
        // Iterators are compared by position; a group that is not found equals end(), so the
        // marker, then the uid, then a 1 group must all be present in that order.
        const auto uid = std::find(r.begin(), r.end(), std::pair<QByteArray, QByteArray>("2", "{7E8BDF72}"));
        const auto marker = std::find(r.begin(), r.end(), std::pair<QByteArray, QByteArray>("100", "AcDbModelerGeometry"));
        const auto body = std::find_if(r.begin(), r.end(), [](const auto& g) { return g.first == "1"; });
        EXPECT_TRUE(marker < uid && uid < body && body != r.end()) << handle << ": the uid in its subclass, the body after it";
        // The record must hold the 70 group of value 1 exactly once.
        EXPECT_EQ(std::count(r.begin(), r.end(), std::pair<QByteArray, QByteArray>("70", "1")), 1) << handle;
    }
    EXPECT_TRUE(bodyLines(recordOf(saved, "31")).isEmpty());
    // Only the text from ACDSDATA onward is searched; each 320 handle is matched as a whole line
    // between CRLFs.
    const QByteArray section = saved.mid(saved.indexOf("ACDSDATA"));
    EXPECT_FALSE(section.contains("\r\n320\r\n2F\r\n")) << "a body goes to a reader once";
    EXPECT_FALSE(section.contains("\r\n320\r\n30\r\n"));
    // The untranslated record keeps its 320 handle with ASM_Data right after it, and its hex bytes
    // stay as read.
    EXPECT_TRUE(section.contains("\r\n320\r\n31\r\n" + test::dxfGroups({{2, "ASM_Data"}}))) << "no body stays as read";
    EXPECT_TRUE(section.contains(junk.toHex().toUpper()));
    // Reading and saving the saved file again must give the same bytes.
    EXPECT_EQ(dxfBytes(*readDxfBytes(saved)), saved);
}
