// Drawing files of the embedded CAD host: DXF written and read back whole,
// the stored sample drawing, malformed files, and the export that the
// independent ezdxf check reads.
#include "cad/cad.h"
#include "cad/dxf/dxf_tag_writer.h"
#include "cad/dxf/dxf_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// About 30 entities of every kind, CJK texts, extended data of two
// applications, the CASS layers and linetypes, a block with two references.
void buildSample(Document& d)
{
    // Creates the extra layers before any entity is put on them. Each gets a name in a different
    // case or script, so a reader or writer that changed a name's case would show in describe().
    for (const char* l : {"JMD", "dgx", "tk", "ASSIST", "ZBTZ"})
        d.Layers().Add(QString::fromUtf8(l));
    // The round trip must keep layer state as well as entities: a colour other than the default on
    // JMD and an off layer, ASSIST. RoundTripKeepsEverything reads both back.
    d.Layers().Item(QStringLiteral("JMD")).Color = 3;
    d.Layers().Item(QStringLiteral("ASSIST")).LayerOn = false;
    d.Linetypes().Add(QStringLiteral("CONTINUOUS"));
    // A dash pattern of 2.0 and -0.5 is a dash and a gap, as DXF linetype elements are signed. The
    // description mixes CJK with plain characters, so the linetype table's text goes through the
    // GBK encoding too.
    Linetype& x5 = d.Linetypes().Add(QStringLiteral("X5"));
    x5.Description = QStringLiteral("陡坎 ____ . ____");
    x5.pattern = {2.0, -0.5};
    d.Linetypes().Add(QStringLiteral("10421")).pattern = {1.0, -1.0};
    // A text style with both a font and a big font file and a width factor of 0.8. The big font
    // name is read back in RoundTripKeepsEverything.
    TextStyle& hz = d.TextStyles().Add(QStringLiteral("HZ"));
    hz.fontFile = QStringLiteral("rs.shx");
    hz.bigFontFile = QStringLiteral("hztxt.shx");
    hz.widthFactor = 0.8;
    // Variable names are set in lower case here and read back as USERR1 and osmode. The round trip
    // therefore relies on names being matched regardless of case.
    d.SetVariable(QStringLiteral("userr1"), 1000.0);
    d.SetVariable(QStringLiteral("OSMODE"), 33);
    d.SetVariable(QStringLiteral("PDMODE"), 34);
    d.SetVariable(QStringLiteral("PDSIZE"), 0.2);

    // The block that both references below use. The block holds two entities, and the test expects
    // the block read back to hold exactly two.
    Block& tk = d.BlocksAdd({0, 0, 0}, QStringLiteral("ACDJTK6B"));
    tk.AddLine({0, 0, 0}, {50, 0, 0});
    tk.AddText(QStringLiteral("图名"), {5, 5, 0}, 3);

    Block& ms = d.ModelSpace();
    // Builds extended data from an application name group (1001) followed by one 1000 string that
    // carries the given code.
    auto south = [](const char* code) { return XData{xstr(1001, "South"), xstr(1000, QString::fromUtf8(code))}; };
    // Coordinates at survey size with a fractional part, such as 2551200.125. describe() prints
    // them at 17 significant digits, so any loss on writing or reading changes the compared text.
    Entity* l1 = ms.AddLine({534500, 2551200.125, 0}, {534510.5, 2551210, 0});
    l1->setLayer(QStringLiteral("dgx"));
    l1->setLinetype(QStringLiteral("X5"));
    l1->SetXData(south("204101"));
    // The only line with a 3D end point and an explicit colour (1). It also has no layer of its
    // own.
    ms.AddLine({0, 0, 0}, {1, 1, 1})->setColor(1);
    ms.AddPoint({10, 20, 30.5})->setLayer(QStringLiteral("ZBTZ"));
    // Thickness is stored on the circle and compared through the th= field of describe().
    Entity* c = ms.AddCircle({100, 100, 0}, 2.5);
    c->setThickness(1);
    ms.AddArc({100, 100, 0}, 5, 0.25, 2.5);
    // A text with every placement field set to a non-default value. Each of them, and its style
    // and layer, must survive the trip.
    Entity* t1 = ms.AddText(QStringLiteral("砼房屋 4"), {200, 300, 0}, 2.5);
    t1->setStyleName(QStringLiteral("HZ"));
    t1->setLayer(QStringLiteral("JMD"));
    t1->setRotation(0.5);
    t1->setScaleFactor(0.8);
    t1->setObliqueAngle(0.2617993877991494);
    // Extended data of two applications in one list: strings, an integer (1070), a real (1040), a
    // point given as a list (1010), and a pair of 1002 control strings around a CJK 1000 string.
    t1->SetXData({xstr(1001, "South"), xstr(1000, "141111"), xstr(1001, "Kelvor"), {1070, 7}, {1040, 1.25},
                  {1010, QVariantList{1.5, 2.5, 0.0}}, xstr(1002, "{"), xstr(1000, "中文"), xstr(1002, "}")});
    // A middle-centre text. Its alignment point differs from its insertion point, so a writer that
    // dropped either point would be caught.
    Entity* t2 = ms.AddText(QStringLiteral("15.3"), {210, 300, 0}, 1);
    t2->setAlignment(AlignMiddleCenter);
    t2->setTextAlignmentPoint({211, 301, 0});
    // A fit-aligned text needs its second point. Thickness is set here as well, so the text's
    // thickness group is also exercised.
    Entity* t3 = ms.AddText(QStringLiteral("fit"), {0, 50, 0}, 1);
    t3->setAlignment(AlignFit);
    t3->setTextAlignmentPoint({10, 50, 0});
    t3->setThickness(0.5);
    // A text whose string starts with a caret. The writer escapes carets in text values, as
    // ExtendedDataSavesAsItsCodeReadsIt shows for extended data, so the reader must undo that to
    // give the same string.
    Entity* t4 = ms.AddText(QStringLiteral("^caret"), {0, 60, 0}, 1);
    t4->setAlignment(AlignRight);
    t4->setTextAlignmentPoint({8, 60, 0});
    // MText with a paragraph code and an inline font and brace group. These are stored and
    // compared as the raw string.
    ms.AddMText({5, 5, 0}, 30, QStringLiteral("第一行\\P第二行 {\\fSimSun|b0;多行}"));
    // A lightweight polyline takes flat x,y pairs, so eight numbers give four vertices. It is
    // closed, has a constant width and an elevation, and carries extended data.
    Entity* lw1 = ms.AddLightWeightPolyline({0, 0, 10, 0, 10, 10, 0, 10});
    lw1->setClosed(true);
    lw1->setLayer(QStringLiteral("JMD"));
    lw1->setConstantWidth(0.3);
    lw1->setElevation(12.5);
    lw1->SetXData(south("141111"));
    // Three vertices. A bulge is set on the first segment and separate start and end widths on
    // vertex 1. All of them show in the per-vertex part of describe().
    Entity* lw2 = ms.AddLightWeightPolyline({0, 0, 5, 5, 10, 0});
    lw2->SetBulge(0, 0.41421356237309503);
    lw2->SetWidth(1, 0.1, 0.6);
    lw2->setLinetypeGeneration(true);
    lw2->setLinetype(QStringLiteral("10421"));
    Entity* lw3 = ms.AddLightWeightPolyline({1, 1, 2, 2});
    // An invisible polyline coloured by block, for the visibility flag and the by-block colour
    // value.
    lw3->setColor(ColorByBlock);
    lw3->setVisible(false);
    // An old-style polyline takes x,y,z triples: three vertices at z = 3. It is closed, with a
    // width, a negative bulge on vertex 1 and extended data.
    Entity* p2 = ms.AddPolyline({0, 0, 3, 20, 0, 3, 20, 20, 3});
    p2->setClosed(true);
    p2->setConstantWidth(0.5);
    p2->SetBulge(1, -0.5);
    p2->SetXData(south("164300"));
    p2->data().polyFlags |= 2; // curve fit
    Entity* p2b = ms.AddPolyline({5, 5, 0, 6, 6, 0});
    p2b->setLayer(QStringLiteral("tk"));
    // A closed 3D polyline whose vertices differ in z, with extended data.
    Entity* p3 = ms.Add3DPoly({0, 0, 0, 1, 2, 3, 4, 5, 6});
    p3->setClosed(true);
    p3->SetXData(south("720101"));
    // The reference's attribute is given as its raw group list, including subclass markers.
    // describe() counts attributes through att=, so losing the attribute changes the text.
    Entity* ref1 = ms.InsertBlock({1000, 2000, 0}, QStringLiteral("ACDJTK6B"), 1, 1, 1, 0);
    ref1->setLayer(QStringLiteral("tk"));
    ref1->data().rareMut().partsMut().attribs.push_back({{100, "AcDbEntity"}, {8, "tk"}, {100, "AcDbText"}, {10, "1010"}, {20, "2010"},
                                    {30, "0.0"}, {40, "2.5"}, {1, QStringLiteral("测区")}, {100, "AcDbAttribute"},
                                    {2, "NAME"}, {70, "0"}});
    // The block is named in lower case here, so resolving the block name must not depend on case.
    // The scale is 2 and the rotation a quarter turn.
    ms.InsertBlock({3000, 2000, 0}, QStringLiteral("acdjtk6b"), 2, 2, 1, M_PI / 2)->SetXData(south("ACDJTK"));
    Entity* outline = ms.AddLightWeightPolyline({50, 50, 60, 50, 60, 60});
    outline->setClosed(true);
    // A region made from the closed outline and placed on the layer that is off. The outline
    // itself stays in model space.
    ms.AddRegion({outline}).front()->setLayer(QStringLiteral("ASSIST"));
    // A raster image with a CJK path. The clip boundary has four points, the last repeating the
    // first, and describe() records the clip's size.
    Entity* img = ms.AddRaster(QStringLiteral("d:\\images\\底图.tif"), {-100, -100, 0}, 50, 0);
    img->data().rareMut().imageMut().clipping = 1;
    img->data().rareMut().imageMut().clipType = 2;
    img->data().rareMut().imageMut().clip = {{-0.5, -0.5}, {0.2, -0.5}, {0.2, 0.3}, {-0.5, -0.5}};
    // Eight texts on ZBTZ whose strings run from 100.25 to 107.25. StoredSampleDrawingLoads
    // expects exactly these eight when it filters text on ZBTZ. The point on ZBTZ is not a text,
    // so it is not counted.
    for (int i = 0; i < 8; ++i) {
        Entity* t = ms.AddText(QStringLiteral("%1").arg(100.25 + i), {double(i) * 10, -20, 0}, 1.5);
        t->setLayer(QStringLiteral("ZBTZ"));
        t->SetXData(south("202111"));
    }
    // The group holds the two texts t1 and t2. The test expects the group read back to hold two
    // members.
    Group& g = d.GroupsAdd(QStringLiteral("NOTE1"));
    g.AppendItems({t1, t2});
    d.Layers().Item(QStringLiteral("ZBTZ")).Lock = true; // last: its entities are in place
}

// Everything a round trip must keep, as comparable text.
QStringList describe(Document& d)
{
    // Produces one line per model-space entity, in drawing order. Each line holds the handle,
    // names, common properties, placement fields, vertices and extended data. Reals are printed
    // with 17 significant digits, so two lists are equal only if order, handles and every stored
    // double agree.
    QStringList out;
    for (Entity* e : d.ModelSpace().entities()) {
        const auto& x = e->data();
        QString s = QStringLiteral("%1 %2 %3 %4 %5 %6 vis=%7 t=%8 h=%9 w=%10 r=%11 ob=%12 st=%13 al=%14/%15 th=%16 cw=%17 "
                                   "el=%18 fl=%19 sc=%20,%21,%22 rad=%23 %24 %25 img=%26 att=%27")
                        .arg(e->Handle(), e->dxfName(), e->ObjectName(), e->Layer(), e->Linetype())
                        .arg(e->Color())
                        .arg(e->Visible())
                        .arg(x.placed().kindString)
                        .arg(x.placed().height, 0, 'g', 17)
                        .arg(x.placed().widthFactor, 0, 'g', 17)
                        .arg(x.placed().rotation, 0, 'g', 17)
                        .arg(x.placed().oblique, 0, 'g', 17)
                        .arg(x.placed().style)
                        .arg(x.placed().hAlign)
                        .arg(x.placed().vAlign)
                        .arg(x.thickness)
                        .arg(x.constWidth)
                        .arg(x.elevation)
                        .arg(x.polyFlags)
                        .arg(x.placed().scale[0])
                        .arg(x.placed().scale[1])
                        .arg(x.placed().scale[2])
                        .arg(x.placed().radius)
                        .arg(x.placed().startAngle, 0, 'g', 17)
                        .arg(x.placed().endAngle, 0, 'g', 17)
                        .arg(x.rare().image().clip.size())
                        .arg(x.rare().parts().attribs.size());
        // Each vertex adds its coordinates, bulge and both widths. A lost vertex, or a width moved
        // to the wrong vertex, changes the line.
        for (const Vertex& v : x.v)
            s += QStringLiteral(" [%1 %2 %3 b%4 w%5/%6]")
                     .arg(v.x, 0, 'g', 17)
                     .arg(v.y, 0, 'g', 17)
                     .arg(v.z, 0, 'g', 17)
                     .arg(v.bulge, 0, 'g', 17)
                     .arg(v.startWidth)
                     .arg(v.endWidth);
        // A list value such as a point is joined with commas. Any other value is printed through
        // toString().
        for (const XDataItem& it : e->GetXData(QString()))
            s += QStringLiteral(" {%1:%2}").arg(it.code).arg(it.value.typeId() == QMetaType::QVariantList
                                                                  ? it.value.toStringList().join(',')
                                                                  : it.value.toString());
        out << s;
    }
    return out;
}

// Returns a path directly under the temporary home's root. It does not create any folder.
QString tempFile(test::TempHome& home, const QString& name)
{
    return QDir(home.root()).filePath(name);
}

} // namespace

TEST(CadDxf, RoundTripKeepsEverything)
{
    test::TempHome home;
    Document d;
    buildSample(d);
    // A floor on the sample's size, so the round trip below cannot pass on a drawing that has lost
    // most of its entities.
    ASSERT_GE(d.ModelSpace().Count(), 28);
    const QString path = tempFile(home, "sample.dxf");
    // A plain .dxf save writes the AC1015 version and the ANSI_936 code page. Text is stored as
    // GBK bytes, which is why the encoded CJK string is searched for in the raw file.
    d.SaveAs(path);
    const QByteArray first = test::readBytes(path);
    EXPECT_TRUE(first.contains("AC1015"));
    EXPECT_TRUE(first.contains("ANSI_936"));
    EXPECT_TRUE(first.contains(encodeGbk(QStringLiteral("砼房屋 4"))));

    std::unique_ptr<Document> back = readDxf(path);
    // describe() includes handles, so equal lists mean reading kept every entity's handle and
    // order as well as its data.
    EXPECT_EQ(describe(*back), describe(d));
    // Variables and table records are not part of describe(). They are checked here one by one, by
    // names in a case different from the one they were set with.
    EXPECT_EQ(back->GetVariable(QStringLiteral("USERR1")).toDouble(), 1000);
    EXPECT_EQ(back->GetVariable(QStringLiteral("osmode")).toInt(), 33);
    EXPECT_EQ(back->GetVariable(QStringLiteral("PDSIZE")).toDouble(), 0.2);
    EXPECT_TRUE(back->Layers().Item(QStringLiteral("ZBTZ")).Lock);
    EXPECT_FALSE(back->Layers().Item(QStringLiteral("ASSIST")).LayerOn);
    EXPECT_EQ(back->Layers().Item(QStringLiteral("JMD")).Color, 3);
    EXPECT_EQ(back->Linetypes().Item(QStringLiteral("X5")).Description, QStringLiteral("陡坎 ____ . ____"));
    EXPECT_EQ(back->TextStyles().Item(QStringLiteral("HZ")).bigFontFile, QStringLiteral("hztxt.shx"));
    ASSERT_NE(back->findBlock(QStringLiteral("ACDJTK6B")), nullptr);
    EXPECT_EQ(back->findBlock(QStringLiteral("ACDJTK6B"))->Count(), 2);
    ASSERT_NE(back->findGroup(QStringLiteral("NOTE1")), nullptr);
    EXPECT_EQ(back->findGroup(QStringLiteral("NOTE1"))->Count(), 2);
    for (Entity* e : back->ModelSpace().entities()) {
        // Only the raster image carries a file name. Its CJK path must come back unchanged.
        if (e->kind() == EntityKind::RasterImage) {
            EXPECT_EQ(e->ImageFile(), QStringLiteral("d:\\images\\底图.tif"));
        }
    }
    // a second save of the reopened drawing is byte for byte the first
    back->SaveAs(tempFile(home, "again.dxf"));
    // The reopened drawing is saved again, and its bytes must equal the first save exactly. This
    // checks that reading adds or changes nothing the writer would put out.
    const QByteArray second = test::readBytes(tempFile(home, "again.dxf"));
    EXPECT_TRUE(second == first);
    // new entities never reuse a handle
    Entity* fresh = back->ModelSpace().AddPoint({0, 0, 0});
    // fresh was added to the reopened drawing. Its handles equal the original's, because
    // describe() matched. A distinct handle therefore shows that the handle seed continues past
    // every handle read.
    for (Entity* e : d.ModelSpace().entities())
        EXPECT_NE(e->Handle(), fresh->Handle());
}

TEST(CadDxf, StoredSampleDrawingLoads)
{
    // The stored fixture must describe the same drawing as buildSample() makes now. After the
    // sample changes, WriteStoredSample regenerates the fixture.
    std::unique_ptr<Document> d = readDxf(test::fixture(QStringLiteral("fixtures/cad_sample.dxf")));
    Document fresh;
    buildSample(fresh);
    EXPECT_EQ(describe(*d), describe(fresh));
    SelectionSet& s = ScratchSelectionSet(*d, QStringLiteral("text"));
    // The type is given in lower case as "text". The count of 8 is the loop of texts on ZBTZ in
    // buildSample().
    s.Select(SelectAll, {}, {}, BuildFilter({0, "text", 8, "ZBTZ"}));
    EXPECT_EQ(s.Count(), 8);
}

TEST(CadDxf, R14FormAndDrawingExtension)
{
    test::TempHome home;
    Document d;
    buildSample(d);
    // The path is given with a .dwg extension and the R14 format. The file lands beside it as
    // old.dxf, read below, and the drawing's name takes the drawing extension. Its bytes carry
    // AC1014 rather than AC1015.
    d.SaveAs(tempFile(home, "old.dwg"), DrawingFormat::R14);
    EXPECT_EQ(d.Name(), QStringLiteral("old") + kDrawingExtension);
    const QByteArray bytes = test::readBytes(tempFile(home, "old.dxf"));
    EXPECT_TRUE(bytes.contains("AC1014"));
    EXPECT_EQ(describe(*readDxf(tempFile(home, "old.dxf"))), describe(d));
}

// The reader quotes bytes that are no text as \xHH; a person reads them
// decoded by the reading rule, with what no encoding reads counted.
TEST(CadDxf, RefusalReasonsShowQuotedBytesAsText)
{
    // Each case gives a refusal reason as the reader words it, with undecodable bytes quoted, and
    // the text a person should see after readableReason() decodes it.
    const struct {
        const char* what;
        const char* reason;
        const char* shown;
    } cases[] = {
        {"GBK", R"(却是“\xB2\xE2\xC1\xBF”)", "却是“测量”"},
        {"UTF-8 by the rule", R"(却是“\xE6\xB5\x8B\xE9\x87\x8F”)", "却是“测量”"},
        {"ASCII between", R"(组码 8 的文字“\xB2\xE2A-1\xC1\xBF”不是 GBK 编码)", "组码 8 的文字“测A-1量”不是 GBK 编码"},
        {"control bytes", R"(第 1 行：却是“\xB2\xE2\x01\x02”)", "第 1 行：却是“测〔2 字节乱码〕”"},
        {"bytes no encoding reads", R"(“\x80\xFF\xB2\xE2\x80”)", "“〔2 字节乱码〕测〔1 字节乱码〕”"},
        {"a GBK quote cut inside a character", "“\\xB2\\xE2\\xC1…”", "“测…”"},
        {"a UTF-8 quote cut inside a character", "“\\xE6\\xB5\\x8B\\xE9\\x87…”", "“测…”"},
        {"a backslash of the file itself", R"(“a\b\xB2\xE2”)", R"(“a\b测”)"},
        {"nothing quoted", "第 22 行：文件在 EOF 标记之前结束，不完整", "第 22 行：文件在 EOF 标记之前结束，不完整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readableReason(QString::fromUtf8(c.reason)), QString::fromUtf8(c.shown)) << c.what;
}

TEST(CadDxf, BadFilesFailNamingTheLine)
{
    // A known-good file of one line, which each case breaks in one way. The index of ENTITIES is
    // used to aim the replacement in one case.
    Document d;
    d.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    const QByteArray good = dxfBytes(d);
    const qsizetype entities = good.indexOf("ENTITIES");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"truncated in the middle", good.left(good.size() / 2), "文件在"},
        {"truncated after a code", good.left(good.indexOf("AcDbLine") - 2), "缺少它的值"},
        {"no EOF", good.left(good.lastIndexOf("EOF") - 5), "EOF 标记之前结束"},
        {"code that is not a number", QByteArray(good).replace("AcDbLine\r\n 10", "AcDbLine\r\nxx"), "应为组码"},
        {"coordinate that is not a number", QByteArray(good).replace(entities, 8, "ENTITIES").replace(" 11\r\n1.0", " 11\r\nabc"),
         "不是数字"},
        {"empty file", QByteArray(), "不是 DXF"},
        {"text file", QByteArray("hello\r\nworld\r\n"), "应为组码"},
    };
    // Every case must throw RunError with the Failed number and a description holding the case's
    // phrase. A case that reads without error is itself reported as a failure.
    for (const Case& c : cases) {
        try {
            readDxfBytes(c.bytes, nullptr, QStringLiteral("bad.dxf"));
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), fail::Failed) << c.what;
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.message))) << c.what << ": " << e.description().toStdString();
            // An empty file has no line to name. Every other case must start its description with
            // the line-number prefix.
            if (c.bytes.size() > 0) {
                EXPECT_TRUE(e.description().startsWith(QStringLiteral("第 "))) << c.what;
            }
        }
    }
}

TEST(CadDxf, UnknownSectionsAreSkippedUnknownEntitiesKept)
{
    Document d;
    d.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    QByteArray bytes = dxfBytes(d);
    // a file without subclass markers, as old programs write it
    const QByteArray extra = "  0\r\nSPLINE\r\n  5\r\nFFF\r\n  8\r\n0\r\n 70\r\n8\r\n";
    // The spline is inserted just before the ENDSEC that closes ENTITIES, so it becomes the second
    // model-space entity. The thumbnail section goes just before TABLES.
    bytes.insert(bytes.indexOf("  0\r\nENDSEC", bytes.indexOf("ENTITIES")), extra);
    bytes.insert(bytes.indexOf("  0\r\nSECTION\r\n  2\r\nTABLES"),
                 "  0\r\nSECTION\r\n  2\r\nTHUMBNAILIMAGE\r\n 90\r\n0\r\n  0\r\nENDSEC\r\n");
    std::unique_ptr<Document> back = readDxfBytes(bytes);
    ASSERT_EQ(back->ModelSpace().Count(), 2);
    EXPECT_EQ(back->ModelSpace().Item(0)->ObjectName(), QStringLiteral("AcDbLine"));
    Entity* spline = back->ModelSpace().Item(1);
    EXPECT_EQ(spline->dxfName(), QStringLiteral("SPLINE"));
    EXPECT_EQ(spline->Handle(), QStringLiteral("FFF"));
    // Saving drops the unknown section. The kept spline is written with its handle, then an owner
    // (330) group, with no marker added in between, and its own groups follow unchanged.
    const QByteArray saved = dxfBytes(*back);
    EXPECT_FALSE(saved.contains("THUMBNAILIMAGE"));
    EXPECT_TRUE(saved.contains("  0\r\nSPLINE\r\n  5\r\nFFF\r\n330\r\n")) << "no subclass marker added";
    EXPECT_TRUE(saved.contains("  8\r\n0\r\n 70\r\n8\r\n"));
}

// A spline's and a hatch's numbers, whatever the form of their text, are
// saved as they were read.
TEST(CadDxf, KeptNumbersAreSavedAsRead)
{
    Document d;
    d.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    QByteArray bytes = dxfBytes(d);
    // The spline's values are written in irregular forms: leading and trailing spaces, -0.0, +1,
    // an exponent and an empty z. The writer must put each back exactly as read, not reformat it.
    const QByteArray spline = "  0\r\nSPLINE\r\n  5\r\nFF1\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n100\r\nAcDbSpline\r\n"
                              " 70\r\n     8\r\n 71\r\n1\r\n 72\r\n4\r\n 73\r\n2\r\n 74\r\n0\r\n"
                              " 40\r\n0.0\r\n 40\r\n-0.0\r\n 40\r\n1.0E+00\r\n 40\r\n+1\r\n"
                              " 10\r\n534123.4567\r\n 20\r\n  2551300.5  \r\n 30\r\n1e-7\r\n"
                              " 10\r\n534124.45670000001\r\n 20\r\n2.5513005E+06\r\n 30\r\n\r\n";
    // A solid hatch with one three-edge polyline path. It mixes forms such as "2551300.", a value
    // with a leading space, and 5.3461e5.
    const QByteArray hatch = "  0\r\nHATCH\r\n  5\r\nFF2\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n100\r\nAcDbHatch\r\n"
                             " 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n210\r\n0.0\r\n220\r\n0.0\r\n230\r\n1.0\r\n"
                             "  2\r\nSOLID\r\n 70\r\n1\r\n 71\r\n0\r\n 91\r\n1\r\n 92\r\n3\r\n 72\r\n0\r\n 73\r\n1\r\n"
                             " 93\r\n3\r\n 10\r\n534600.0\r\n 20\r\n-2551300\r\n 10\r\n 534610.25\r\n 20\r\n2551300.\r\n"
                             " 10\r\n5.3461e5\r\n 20\r\n2551310.125\r\n 97\r\n0\r\n 75\r\n0\r\n 76\r\n1\r\n 98\r\n0\r\n";
    // Both records go just before the ENDSEC of ENTITIES. They follow the line, so the hatch is
    // Item(2).
    bytes.insert(bytes.indexOf("  0\r\nENDSEC", bytes.indexOf("ENTITIES")), spline + hatch);
    const std::unique_ptr<Document> back = readDxfBytes(bytes);
    ASSERT_EQ(back->ModelSpace().Count(), 3);
    EXPECT_EQ(back->ModelSpace().Item(2)->dxfName(), QStringLiteral("HATCH"));
    const QByteArray saved = dxfBytes(*back);
    // Compares from each record's own subclass marker onward. The handle and owner groups before
    // it are written by the host, not copied.
    const auto from = [&saved](const char* marker) { return saved.mid(saved.indexOf(marker)); };
    EXPECT_TRUE(from("100\r\nAcDbSpline").startsWith(spline.mid(spline.indexOf("100\r\nAcDbSpline"))))
        << from("100\r\nAcDbSpline").left(spline.size()).toStdString();
    EXPECT_TRUE(from("100\r\nAcDbHatch").startsWith(hatch.mid(hatch.indexOf("100\r\nAcDbHatch"))))
        << from("100\r\nAcDbHatch").left(hatch.size()).toStdString();
}

// A text's style is held by the id of its spelling: names that differ only
// in case, names in Chinese and a layer's name stay apart and go back as
// read, beside a text of the default style.
TEST(CadDxf, TextStyleNamesGoBackAsRead)
{
    const struct {
        const char* what;
        QByteArray inFile;
        QString name;
    } cases[] = {
        {"upper case", "STANDARD", QStringLiteral("STANDARD")},
        {"lower case", "standard", QStringLiteral("standard")},
        {"Chinese", encodeDxfGbk(QStringLiteral("仿宋")), QStringLiteral("仿宋")},
        {"a layer's name", "0", QStringLiteral("0")},
        {"a caret pair", "HZ^I1", QStringLiteral("HZ\t1")},
    };
    // A text, an mtext and a text, all of the default style, which the writer puts out as
    // "Standard".
    Document d;
    d.ModelSpace().AddText(QStringLiteral("a"), {0, 0, 0}, 2);
    d.ModelSpace().AddMText({0, 5, 0}, 10, QStringLiteral("b"));
    d.ModelSpace().AddText(QStringLiteral("c"), {0, 10, 0}, 2);
    const QByteArray plain = dxfBytes(d);
    for (const auto& c : cases) {
        QByteArray bytes = plain;
        qsizetype at = bytes.indexOf("ENTITIES");
        // The two replacements run in file order after ENTITIES: the first text and then the
        // mtext. The third text keeps Standard as the control.
        for (int i = 0; i < 2; ++i) { // the first text and the mtext
            at = bytes.indexOf(" 7\r\nStandard\r\n", at);
            ASSERT_GE(at, 0) << c.what;
            // Fourteen bytes is the length of " 7\r\nStandard\r\n": a space, 7, CR LF, eight
            // letters, CR LF. Moving at forward by one starts the next search past this match.
            bytes.replace(at, 14, " 7\r\n" + c.inFile + "\r\n");
            at += 1;
        }
        std::unique_ptr<Document> back = readDxfBytes(bytes);
        ASSERT_EQ(back->ModelSpace().Count(), 3) << c.what;
        EXPECT_EQ(back->ModelSpace().Item(0)->StyleName(), c.name) << c.what;
        EXPECT_EQ(back->ModelSpace().Item(1)->StyleName(), c.name) << c.what;
        EXPECT_EQ(back->ModelSpace().Item(2)->StyleName(), QStringLiteral("Standard")) << c.what;
        // Saving must give back the edited bytes unchanged. Each spelling, including the caret
        // pair written back as a caret pair, is its own style name.
        EXPECT_EQ(dxfBytes(*back), bytes) << c.what;
    }
}

namespace {

// One group as the writer puts it: code right-aligned in three, CR LF.
QByteArray group(int code, const QByteArray& value)
{
    // For example, group(5, "1F") gives "  5\r\n1F\r\n" and group(100, "AcDbLine") gives
    // "100\r\nAcDbLine\r\n".
    return QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
}

// The groups of the object or entity with the handle, up to the next 0 group.
QByteArray recordOf(const QByteArray& file, const QByteArray& handle)
{
    // A record is found by its handle group, 5, or by 105, which a dimension style uses for its
    // handle. It starts at that group, not at its 0 group, and ends before the next 0 group,
    // keeping the CR LF before it (end - at + 2). An absent handle gives an empty result.
    qsizetype at = file.indexOf(group(5, handle));
    if (at < 0)
        at = file.indexOf(group(105, handle));
    if (at < 0)
        return {};
    const qsizetype end = file.indexOf("\r\n  0\r\n", at);
    return file.mid(at, end - at + 2);
}

} // namespace

// A CASS sheet holds hatches, splines, dimensions, meshes, extension
// dictionaries and layouts the host does not model: saving must keep them.
TEST(CadDxf, ForeignContentSurvivesARoundTrip)
{
    test::TempHome home;
    const QString fixture = test::fixture(QStringLiteral("fixtures/cad_foreign.dxf"));
    const QByteArray original = test::readBytes(fixture);
    std::unique_ptr<Document> d = readDxf(fixture);
    Block& ms = d->ModelSpace();
    // The fixture's model space holds 11 entities. The deletion and copy at the end of the test
    // bring it to 10.
    ASSERT_EQ(ms.Count(), 11);
    const struct {
        const char* handle;
        const char* type;
        const char* object;
        int number;
    } kinds[] = {
        {"51", "HATCH", "AcDbHatch", 17},      {"52", "SPLINE", "AcDbSpline", 31},
        {"53", "DIMENSION", "AcDbRotatedDimension", 15}, {"54", "ELLIPSE", "AcDbEllipse", 16},
        {"55", "SOLID", "AcDbTrace", 30},      {"56", "3DFACE", "AcDbFace", 1},
        {"57", "INSERT", "AcDbMInsertBlock", 38}, {"58", "POLYLINE", "AcDbPolyFaceMesh", 39},
    };
    // Each listed handle must be read as a foreign entity, keeping its DXF name, its subclass name
    // and the entity type number the test expects.
    for (const auto& k : kinds) {
        Entity* e = d->HandleToObject(QLatin1String(k.handle));
        EXPECT_EQ(e->kind(), EntityKind::Foreign) << k.type;
        EXPECT_EQ(e->dxfName(), QLatin1String(k.type));
        EXPECT_EQ(e->ObjectName(), QLatin1String(k.object));
        EXPECT_EQ(e->EntityType(), k.number) << k.type;
    }
    // The hatch is foreign, but its layer, colour and extended data are read into the common
    // fields.
    Entity* hatch = d->HandleToObject(QStringLiteral("51"));
    EXPECT_EQ(hatch->Layer(), QStringLiteral("JMD"));
    EXPECT_EQ(hatch->Color(), 3);
    EXPECT_EQ(hatch->GetXData(QString()), (XData{xstr(1001, "SOUTH"), xstr(1000, "211000")}));
    Block* dim = d->findBlock(QStringLiteral("*D1"));
    ASSERT_NE(dim, nullptr);
    // The dimension's block keeps its two entities, the second a SOLID. Foreign entities are
    // therefore kept inside block definitions as well.
    ASSERT_EQ(dim->Count(), 2);
    EXPECT_EQ(dim->Item(1)->dxfName(), QStringLiteral("SOLID")) << "kept in block definitions too";

    // filters reach them; geometry only through a box where one is simple
    const struct {
        const char* what;
        SelectionFilter filter;
        int count;
    } filters[] = {
        {"type", BuildFilter({0, "HATCH"}), 1},
        {"several types", BuildFilter({0, "SPLINE,ELLIPSE,3DFACE"}), 3},
        {"layer and type", BuildFilter({0, "*", 8, "JMD"}), 3},
        {"colour", BuildFilter({62, 1}), 1},
        {"application", BuildFilter({1001, "SOUTH"}), 2},
    };
    for (const auto& f : filters) {
        SelectionSet& set = ScratchSelectionSet(*d, QStringLiteral("text"));
        set.Select(SelectAll, {}, {}, f.filter);
        EXPECT_EQ(set.Count(), f.count) << f.what;
    }
    // A window selects only entities lying wholly inside it. Both half-boxes select nothing,
    // including the crossing, because the solid's geometry is not used for a partial box. The
    // hatch and its outline come back in set order, outline first.
    const struct {
        const char* what;
        int mode;
        Point a, b;
        std::vector<QString> handles;
    } windows[] = {
        {"window round the solid", SelectWindow, {534899, 2551199, 0}, {534911, 2551211, 0}, {"55"}},
        {"window over half of it", SelectWindow, {534899, 2551199, 0}, {534905, 2551211, 0}, {}},
        {"crossing over half of it", SelectCrossing, {534899, 2551199, 0}, {534905, 2551211, 0}, {}},
        {"window round the hatch and its outline", SelectWindow, {534599, 2551299, 0}, {534611, 2551311, 0}, {"5E", "51"}},
        {"window round the ellipse", SelectWindow, {534779, 2551179, 0}, {534821, 2551221, 0}, {"54"}},
    };
    for (const auto& w : windows) {
        SelectionSet& set = ScratchSelectionSet(*d, QStringLiteral("text"));
        set.Select(w.mode, w.a, w.b);
        std::vector<QString> got;
        for (Entity* e : set.entities())
            got.push_back(e->Handle());
        EXPECT_EQ(got, w.handles) << w.what;
    }
    Point lo, hi;
    // The spline's box is the pair of corners the test gives from the fixture's data.
    d->HandleToObject(QStringLiteral("52"))->GetBoundingBox(lo, hi);
    EXPECT_EQ(lo, (Point{534700, 2551200, 0}));
    EXPECT_EQ(hi, (Point{534750, 2551230, 0}));
    // The hatch has no shape of its own, and asking for its coordinates throws.
    EXPECT_EQ(hatch->shape().size(), 0u);
    EXPECT_THROW(hatch->Coordinates(), RunError);
    // bounded by its paths, which its outline follows
    Point hatchLo, hatchHi;
    hatch->GetBoundingBox(hatchLo, hatchHi);
    d->HandleToObject(QStringLiteral("5E"))->GetBoundingBox(lo, hi);
    EXPECT_EQ(hatchLo, lo);
    EXPECT_EQ(hatchHi, hi);
    // its paths are understood: a copy moves, turns and scales
    Entity* moved = hatch->Copy();
    EXPECT_NO_THROW(moved->Move({0, 0, 0}, {1, 0, 0}));
    EXPECT_NO_THROW(moved->Rotate({0, 0, 0}, 1));
    EXPECT_NO_THROW(moved->ScaleEntity({0, 0, 0}, 2));
    moved->Delete();

    // saved, everything comes back: a second save is the first byte for byte
    const QString first = tempFile(home, "first.dxf");
    d->SaveAs(first);
    const QByteArray saved = test::readBytes(first);
    std::unique_ptr<Document> back = readDxf(first);
    // A save and a reread describe the same drawing, and a second save repeats the first byte for
    // byte.
    EXPECT_EQ(describe(*back), describe(*d));
    back->SaveAs(tempFile(home, "second.dxf"));
    EXPECT_TRUE(test::readBytes(tempFile(home, "second.dxf")) == saved);
    // the kept records stand as the file had them: entity bodies, mesh
    // vertices, extension dictionaries, objects, classes, tables
    for (const char* h : {"51", "52", "53", "54", "55", "56", "57", "59", "5C", "5D", "60", "64", "63", "66", "67", "68",
                          "41", "43"}) {
        const QByteArray was = recordOf(original, h), now = recordOf(saved, h);
        ASSERT_FALSE(was.isEmpty()) << h;
        // For entities 51, 52 and 55 the host writes the common groups itself. Only the body from
        // the second subclass marker (the one after AcDbEntity) is checked. The other records must
        // match whole.
        if (QByteArray(h) == "51" || QByteArray(h) == "52" || QByteArray(h) == "55") {
            // entities: the groups from the subclass on
            const QByteArray body = was.mid(was.indexOf("100\r\nAcDb", was.indexOf("AcDbEntity")));
            EXPECT_TRUE(now.contains(body)) << h << "\n" << now.toStdString();
        } else {
            EXPECT_EQ(now, was) << h;
        }
    }
    // Entity 50 keeps its extension dictionary pointer and its owner.
    EXPECT_TRUE(recordOf(saved, "50").contains("102\r\n{ACAD_XDICTIONARY\r\n360\r\n60\r\n102\r\n}\r\n330\r\n1F\r\n"));
    EXPECT_TRUE(saved.contains(group(1, encodeGbk(QStringLiteral("测试")))));
    EXPECT_TRUE(saved.contains(group(3, "SOUTH_CASS") + group(350, "63")));
    EXPECT_TRUE(saved.contains(group(1, "ACDBDICTIONARYWDFLT")));
    EXPECT_TRUE(saved.contains(group(2, "*D1") + group(70, "0") + group(280, "1")));
    // Exactly two Standard records with flags 0 are expected: the text style and the dimension
    // style.
    EXPECT_EQ(saved.count(group(2, "Standard") + group(70, "0")), 2) << "one text style, one dimension style";

    // deleting an entity takes its extension dictionary along, and the
    // reactor that pointed at it; a copy has no dictionary of its own
    d->HandleToObject(QStringLiteral("5F"))->Delete();
    hatch->Delete();
    Entity* copy = d->HandleToObject(QStringLiteral("50"))->Copy();
    const QByteArray after = dxfBytes(*d);
    // The deleted entities' records, and the dictionaries that went with them, must be absent.
    // Record 64 must remain.
    for (const char* h : {"5F", "61", "65", "51"})
        EXPECT_TRUE(recordOf(after, h).isEmpty()) << h;
    EXPECT_FALSE(recordOf(after, "5E").contains("ACAD_REACTORS"));
    // The copy carries no 102 groups, so it has no extension dictionary or reactor of its own.
    EXPECT_FALSE(recordOf(after, copy->Handle().toLatin1()).contains("102"));
    EXPECT_FALSE(recordOf(after, "64").isEmpty());
    std::unique_ptr<Document> reread = readDxfBytes(after);
    EXPECT_EQ(reread->ModelSpace().Count(), 10);
}

// Header variables the host does not own go back as the file had them, in
// its order; the ones it owns are written once, from the drawing.
TEST(CadDxf, HeaderVariablesTheHostDoesNotOwnAreKept)
{
    test::TempHome home;
    const QString fixture = test::fixture(QStringLiteral("fixtures/cad_foreign.dxf"));
    std::unique_ptr<Document> d = readDxf(fixture);
    // LTSCALE is changed before saving. Its header entry must carry the new value, once.
    d->SetVariable(QStringLiteral("LTSCALE"), 1000.0);
    const QByteArray saved = dxfBytes(*d);
    const QByteArray header = saved.left(saved.indexOf("ENDSEC"));
    // Variables the host does not own must appear together, in the file's order, with their values
    // as read, including a GBK project name.
    const QByteArray kept = group(9, "$LIMMIN") + group(10, "534000.0") + group(20, "2551000.0")
        + group(9, "$LIMMAX") + group(10, "536000.0") + group(20, "2552000.0") + group(9, "$MEASUREMENT")
        + group(70, "1") + group(9, "$DIMASZ") + group(40, "0.18") + group(9, "$PROJECTNAME")
        + group(1, encodeGbk(QStringLiteral("测量")));
    EXPECT_TRUE(header.contains(kept)) << header.toStdString();
    const struct {
        const char* name;
        QByteArray groups; // as written, once
    } owned[] = {
        {"$INSBASE", group(10, "10.0") + group(20, "20.0") + group(30, "0.0")},
        {"$LTSCALE", group(40, "1000.0")},
        {"$ANGBASE", group(50, "90.0")},
        {"$EXTMIN", group(10, "534500.0")}, // from the drawing
        {"$ACADVER", group(1, "AC1015")},
        {"$DWGCODEPAGE", group(3, "ANSI_936")},
        {"$HANDSEED", group(5, "100")},
    };
    // Each owned variable appears exactly once, followed by the value taken from the drawing.
    for (const auto& o : owned) {
        EXPECT_EQ(header.count(group(9, o.name)), 1) << o.name;
        EXPECT_TRUE(header.contains(group(9, o.name) + o.groups)) << o.name << "\n" << header.toStdString();
    }
    // and again after a reopening, byte for byte; R14 keeps them too
    EXPECT_TRUE(dxfBytes(*readDxfBytes(saved)) == saved);
    EXPECT_TRUE(dxfBytes(*d, DrawingFormat::R14).contains(kept));
    // a new drawing has none
    Document fresh;
    // A new drawing carries no foreign variable such as $MEASUREMENT.
    EXPECT_FALSE(dxfBytes(fresh).contains("$MEASUREMENT"));
}

// A complex linetype keeps its text element, naming its text style by the
// handle that style has in the drawing written.
TEST(CadDxf, ComplexLinetypesKeepTheirTextsAndShapes)
{
    test::TempHome home;
    std::unique_ptr<Document> d = readDxf(test::fixture(QStringLiteral("fixtures/cad_foreign.dxf")));
    const Linetype* gas = d->Linetypes().find(QStringLiteral("GAS"));
    ASSERT_NE(gas, nullptr);
    // The GAS pattern has three elements. The middle one is a text element that names its style,
    // Standard.
    EXPECT_EQ(gas->pattern, (std::vector<double>{0.5, -0.2, -0.25}));
    ASSERT_EQ(gas->elements.size(), 3u);
    EXPECT_EQ(gas->elements[1].style, QStringLiteral("Standard"));
    // The text element's groups as written. Its 340 group names the style by the handle "11" that
    // Standard has in the saved drawing, not by name.
    const QByteArray text = group(49, "-0.2") + group(74, "2") + group(75, "0") + group(340, "11") + group(46, "0.1")
        + group(50, "0.0") + group(44, "-0.1") + group(45, "-0.05") + group(9, "GAS");
    const QByteArray record = group(2, "GAS") + group(70, "0") + group(3, "Gas line ---- GAS ----") + group(72, "65")
        + group(73, "3") + group(40, "0.95") + group(49, "0.5") + group(74, "0") + text + group(49, "-0.25")
        + group(74, "0");
    const struct {
        const char* what;
        DrawingFormat format;
        QByteArray expected;
    } saves[] = {
        {"R2000", DrawingFormat::R2000, record},
        {"R14: only the text element has its groups",
         DrawingFormat::R14,
         group(40, "0.95") + group(49, "0.5") + text + group(49, "-0.25") + group(0, "ENDTAB")},
    };
    for (const auto& s : saves)
        EXPECT_TRUE(dxfBytes(*d, s.format).contains(s.expected)) << s.what << "\n"
                                                                  << dxfBytes(*d, s.format).toStdString();

    // written on its own, the element follows its style's new handle
    Entity* line = d->ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
    line->setLinetype(QStringLiteral("GAS"));
    SelectionSet& set = ScratchSelectionSet(*d, QStringLiteral("text"));
    set.Select(SelectLast);
    ASSERT_EQ(set.Count(), 1);
    d->Wblock(tempFile(home, "gas.dxf"), set);
    std::unique_ptr<Document> alone = readDxf(tempFile(home, "gas.dxf"));
    const Linetype* copied = alone->Linetypes().find(QStringLiteral("GAS"));
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->elements.size(), 3u);
    EXPECT_EQ(copied->elements[1].style, QStringLiteral("Standard"));

    // a style only a linetype's text uses is not purged
    TextStyle& own = d->TextStyles().Add(QStringLiteral("GASTXT"));
    own.fontFile = QStringLiteral("simplex.shx");
    // The new style is named only by GAS's text element. Purging must keep it, and a reread must
    // show the element still naming it.
    d->Linetypes().Item(QStringLiteral("GAS")).elements[1].style = own.Name;
    d->PurgeAll();
    EXPECT_TRUE(d->TextStyles().contains(QStringLiteral("GASTXT")));
    const QByteArray purged = dxfBytes(*d);
    std::unique_ptr<Document> back = readDxfBytes(purged);
    EXPECT_EQ(back->Linetypes().Item(QStringLiteral("GAS")).elements[1].style, QStringLiteral("GASTXT"));
}

TEST(CadDxf, DocumentsOpenSaveAndWblock)
{
    test::TempHome home;
    Application app;
    Document& first = app.ActiveDocument();
    buildSample(first);
    // paths::resolve maps the drive path into the temporary home. The folder is made before the
    // first save.
    QDir().mkpath(paths::resolve(QStringLiteral("d:\\maps")));
    first.SaveAs(home.path(QStringLiteral("d:\\maps\\a.dwg")));
    // Saving to a.dwg writes a.dxf: the name takes .dxf, and the path is reported with the drive
    // in upper case.
    EXPECT_EQ(first.Path(), QStringLiteral("D:\\maps"));
    EXPECT_EQ(first.Name(), QStringLiteral("a.dxf"));
    // Saving under another name means a.dxf is no longer the open document. Opening "A.dwg" below
    // must then load the file from disk rather than give back the open one, and the different case
    // in the name must still find a.dxf.
    first.SaveAs(home.path(QStringLiteral("d:\\maps\\kept.dwg"))); // a.dxf no longer open
    Document& opened = app.DocumentsOpen(QStringLiteral("d:\\maps\\A.dwg"));
    EXPECT_EQ(&app.ActiveDocument(), &opened);
    EXPECT_EQ(opened.ModelSpace().Count(), first.ModelSpace().Count());
    SelectionSet& s = ScratchSelectionSet(opened, QStringLiteral("text"));
    // Both block references are selected. Wblock to a path without an extension writes frames.dxf,
    // holding the two references and the block they use.
    s.Select(SelectAll, {}, {}, BuildFilter({0, "INSERT"}));
    opened.Wblock(QStringLiteral("d:\\maps\\frames"), s);
    std::unique_ptr<Document> frames = readDxf(paths::resolve(QStringLiteral("d:\\maps\\frames.dxf")));
    EXPECT_EQ(frames->ModelSpace().Count(), 2);
    EXPECT_NE(frames->findBlock(QStringLiteral("ACDJTK6B")), nullptr);
    // a drawing file inserted as a block
    Entity* ref = opened.ModelSpace().InsertBlock({0, 0, 0}, QStringLiteral("d:\\maps\\frames.dwg"), 1, 1, 1, 0);
    EXPECT_EQ(ref->Name(), QStringLiteral("frames"));
    const std::vector<Entity*> parts = ref->Explode();
    EXPECT_EQ(parts.size(), 2u);
    // Closing the opened drawing makes the first one active again.
    opened.Close();
    EXPECT_EQ(&app.ActiveDocument(), &first);
}

// Writes the sample drawing and what it holds for the ezdxf check (run by
// ctest through check_cad_dxf.py); does nothing unless asked.
TEST(CadDxf, ExportForIndependentCheck)
{
    // The export runs only when an export folder is given. It writes the R2000 and R14 saves and a
    // JSON list of each entity's handle, type, layer, text and extended data.
    const QByteArray dir = qgetenv("KELVOR_CAD_EXPORT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "run by check_cad_dxf.py";
    for (DrawingFormat f : {DrawingFormat::R2000, DrawingFormat::R14}) {
        Document d;
        buildSample(d);
        const QString name = f == DrawingFormat::R2000 ? QStringLiteral("r2000") : QStringLiteral("r14");
        d.SaveAs(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".dxf")), f);
        QJsonArray list;
        for (Entity* e : d.ModelSpace().entities()) {
            QJsonObject o{{"handle", e->Handle()}, {"type", e->dxfName()}, {"layer", e->Layer()}};
            if (e->kind() == EntityKind::Text || e->kind() == EntityKind::MText)
                o.insert("text", e->TextString());
            QJsonArray x;
            for (const XDataItem& it : e->GetXData(QString()))
                x.append(QJsonArray{it.code, it.value.typeId() == QMetaType::QVariantList
                                                 ? QJsonValue(QJsonArray::fromVariantList(it.value.toList()))
                                                 : QJsonValue::fromVariant(it.value)});
            o.insert("xdata", x);
            list.append(o);
        }
        QFile out(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".json")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(list).toJson());
    }
    // a drawing in UTF-8 made by ezdxf, saved in GBK
    readDxf(test::fixture(QStringLiteral("fixtures/cad_utf8_ac1021.dxf")))
        ->SaveAs(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("utf8.dxf")));
    // an R12 drawing made by ezdxf, saved as AC1015
    readDxf(test::fixture(QStringLiteral("fixtures/cad_r12.dxf")))
        ->SaveAs(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("r12.dxf")));
    // a drawing with content the host does not model, read and saved
    std::unique_ptr<Document> foreign = readDxf(test::fixture(QStringLiteral("fixtures/cad_foreign.dxf")));
    // The foreign drawing's list has no texts. Its extended data values all go through
    // fromVariant(), lists included.
    foreign->SaveAs(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("foreign.dxf")));
    QJsonArray list;
    for (Entity* e : foreign->ModelSpace().entities()) {
        QJsonArray x;
        for (const XDataItem& it : e->GetXData(QString()))
            x.append(QJsonArray{it.code, QJsonValue::fromVariant(it.value)});
        list.append(QJsonObject{{"handle", e->Handle()}, {"type", e->dxfName()}, {"layer", e->Layer()}, {"xdata", x}});
    }
    QFile out(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("foreign.json")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(list).toJson());
}

// Regenerates the stored sample (KELVOR_CAD_WRITE_FIXTURE=1).
TEST(CadDxf, WriteStoredSample)
{
    // Only the exact value "1" rewrites the fixture, which StoredSampleDrawingLoads then compares
    // with buildSample().
    if (qgetenv("KELVOR_CAD_WRITE_FIXTURE") != "1")
        GTEST_SKIP();
    Document d;
    buildSample(d);
    writeDxf(d, test::fixture(QStringLiteral("fixtures/cad_sample.dxf")));
}

namespace {

// What the writer makes of these drawings must not change by a byte: the
// saved files beside the fixtures were written by an earlier writer.
TEST(CadDxf, SavedFilesStayByteIdentical)
{
    // The sample is built once. The lambdas capture it by reference, so it is written both in
    // R2000 and in R14.
    Document sample;
    buildSample(sample);
    const struct {
        const char* saved;
        std::function<QByteArray()> write;
    } cases[] = {
        {"sample_r2000.dxf", [&] { return dxfBytes(sample); }},
        {"sample_r14.dxf", [&] { return dxfBytes(sample, DrawingFormat::R14); }},
        {"cad_sample.dxf", [] { return dxfBytes(*readDxf(test::fixture(QStringLiteral("fixtures/cad_sample.dxf")))); }},
        {"cad_foreign.dxf", [] { return dxfBytes(*readDxf(test::fixture(QStringLiteral("fixtures/cad_foreign.dxf")))); }},
        {"cadwin_sheet.dxf", [] { return dxfBytes(*readDxf(test::fixture(QStringLiteral("fixtures/cadwin_sheet.dxf")))); }},
        {"drawing.dxf", [] { return dxfBytes(*readDxf(test::fixture(QStringLiteral("../coords/fixtures/drawing.dxf")))); }},
        {"one_point.dxf", [] { return dxfBytes(*readDxf(test::fixture(QStringLiteral("../coords/fixtures/one_point.dxf")))); }},
    };
    test::TempHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        const QString stored = test::fixture(QStringLiteral("fixtures/saved/") + QLatin1String(c.saved));
        const QByteArray got = c.write();
        // KELVOR_REWRITE_SAVED=1 stores what the writer makes now, after a
        // change of the written form that was meant
        if (qEnvironmentVariableIsSet("KELVOR_REWRITE_SAVED"))
            test::writeBytes(stored, got);
        const QByteArray want = test::readBytes(stored);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_TRUE(got == want) << "first difference at byte " << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
        // the file written through the streaming writer holds the same bytes
        writeDxf(*readDxfBytes(want), home.path("d:\\again.dxf"));
        EXPECT_TRUE(test::readBytes(home.path("d:\\again.dxf")) == dxfBytes(*readDxfBytes(want)));
    }
}

} // namespace

namespace {

// The groups of a DXF file, as (code, value) pairs.
std::vector<std::pair<int, QByteArray>> groupsOf(const QByteArray& bytes)
{
    // Splits on LF only. trimmed() removes the CR and the padding, so CR LF and LF files both
    // parse. For example, "  0\r\nEOF\r\n" splits into three lines, the last empty, and gives one
    // pair (0, "EOF"). A trailing odd line is ignored, and a code that is not a number becomes 0.
    const QList<QByteArray> lines = bytes.split('\n');
    std::vector<std::pair<int, QByteArray>> out;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        out.push_back({lines[i].trimmed().toInt(), lines[i + 1].trimmed()});
    return out;
}

// One record of a saved file: its type, the value of its 70 group, its
// subclass markers and whether it names its handle and its owner.
struct SavedRecord {
    QByteArray type;
    // The first non-zero 70 group after the record's first group. Later 70 groups are ignored once
    // it is set.
    int flags = 0;
    std::vector<QByteArray> markers;
    // handle is set by a 5 group, or a 105 in a DIMSTYLE. owner is set only by a 330 that comes
    // before any subclass marker, which is where the common groups put it.
    bool handle = false, owner = false;
    std::vector<std::pair<int, QByteArray>> groups;
};

// The records of the TABLES, BLOCKS and ENTITIES sections (table heads and
// ends left out).
std::vector<SavedRecord> savedRecords(const QByteArray& bytes)
{
    std::vector<SavedRecord> out;
    QByteArray section;
    bool inRecord = false;
    // A 0 group ends the current record. SECTION and ENDSEC clear the section name, so the next 2
    // group names the new section. TABLE, ENDTAB and EOF start no record, so a table head's own
    // groups are skipped.
    for (const auto& [code, value] : groupsOf(bytes)) {
        if (code == 0) {
            inRecord = false;
            if (value == "SECTION" || value == "ENDSEC") {
                section.clear();
                continue;
            }
            if (value == "TABLE" || value == "ENDTAB" || value == "EOF")
                continue;
            if (section == "TABLES" || section == "BLOCKS" || section == "ENTITIES") {
                out.emplace_back();
                out.back().type = value;
                inRecord = true;
            }
            continue;
        }
        // Only a 2 group right after SECTION names the section. Inside a section, 2 groups belong
        // to records, or are skipped outside them.
        if (code == 2 && section.isEmpty()) {
            section = value;
            continue;
        }
        if (!inRecord)
            continue;
        SavedRecord& r = out.back();
        r.groups.push_back({code, value});
        if (code == 100)
            r.markers.push_back(value);
        else if (code == 70 && r.groups.size() > 1 && !r.flags)
            r.flags = value.toInt();
        else if (code == 5 || (code == 105 && r.type == "DIMSTYLE"))
            r.handle = true;
        else if (code == 330 && r.markers.empty())
            r.owner = true;
    }
    return out;
}

// A record's groups read back, subclass markers left out and sorted by
// code: the later form orders them by subclass.
template <class G>
std::vector<std::pair<int, QString>> content(const std::vector<G>& groups)
{
    // Drops subclass markers, handles and owners, trims values, and sorts by code. The stable sort
    // keeps groups of the same code in file order, so records written in different orders can be
    // compared.
    std::vector<std::pair<int, QString>> out;
    for (const G& g : groups)
        if (g.code != 100 && g.code != 5 && g.code != 330)
            out.push_back({g.code, QString(g.value).trimmed()});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

TEST(CadDxf, R12DrawingSavesWithItsSubclassMarkers)
{
    // The markers of each record in an AC1015 file as the DXF reference
    // lists them; a dimension, polyline and vertex by the bits of 70 that
    // choose their subclass.
    const std::map<QByteArray, std::vector<QByteArray>> want{
        {"VPORT", {"AcDbSymbolTableRecord", "AcDbViewportTableRecord"}},
        {"LTYPE", {"AcDbSymbolTableRecord", "AcDbLinetypeTableRecord"}},
        {"LAYER", {"AcDbSymbolTableRecord", "AcDbLayerTableRecord"}},
        {"STYLE", {"AcDbSymbolTableRecord", "AcDbTextStyleTableRecord"}},
        {"VIEW", {"AcDbSymbolTableRecord", "AcDbViewTableRecord"}},
        {"APPID", {"AcDbSymbolTableRecord", "AcDbRegAppTableRecord"}},
        {"DIMSTYLE", {"AcDbSymbolTableRecord", "AcDbDimStyleTableRecord"}},
        {"BLOCK_RECORD", {"AcDbSymbolTableRecord", "AcDbBlockTableRecord"}},
        {"BLOCK", {"AcDbEntity", "AcDbBlockBegin"}},
        {"ENDBLK", {"AcDbEntity", "AcDbBlockEnd"}},
        {"LINE", {"AcDbEntity", "AcDbLine"}},
        {"POINT", {"AcDbEntity", "AcDbPoint"}},
        {"CIRCLE", {"AcDbEntity", "AcDbCircle"}},
        {"TEXT", {"AcDbEntity", "AcDbText", "AcDbText"}},
        {"INSERT", {"AcDbEntity", "AcDbBlockReference"}},
        {"ATTRIB", {"AcDbEntity", "AcDbText", "AcDbAttribute"}},
        {"ATTDEF", {"AcDbEntity", "AcDbText", "AcDbAttributeDefinition"}},
        {"SEQEND", {"AcDbEntity"}},
        {"3DFACE", {"AcDbEntity", "AcDbFace"}},
        {"SOLID", {"AcDbEntity", "AcDbTrace"}},
        {"TRACE", {"AcDbEntity", "AcDbTrace"}},
        {"DIMENSION:0", {"AcDbEntity", "AcDbDimension", "AcDbAlignedDimension", "AcDbRotatedDimension"}},
        {"DIMENSION:4", {"AcDbEntity", "AcDbDimension", "AcDbRadialDimension"}},
        {"POLYLINE:0", {"AcDbEntity", "AcDb2dPolyline"}},
        {"POLYLINE:64", {"AcDbEntity", "AcDbPolyFaceMesh"}},
        {"VERTEX:0", {"AcDbEntity", "AcDbVertex", "AcDb2dVertex"}},
        {"VERTEX:192", {"AcDbEntity", "AcDbVertex", "AcDbPolyFaceMeshVertex"}},
        {"VERTEX:128", {"AcDbEntity", "AcDbFaceRecord"}},
    };
    std::unique_ptr<Document> doc = readDxf(test::fixture(QStringLiteral("fixtures/cad_r12.dxf")));
    // the blocks R12 writers give the two spaces are the spaces, not blocks of their own
    EXPECT_EQ(doc->findBlock(QStringLiteral("$Model_Space")), nullptr);
    EXPECT_EQ(doc->findBlock(QStringLiteral("$Paper_Space")), nullptr);
    const QByteArray saved = dxfBytes(*doc);
    ASSERT_TRUE(saved.contains("AC1015"));
    std::set<QByteArray> seen;
    // Every saved record must have a known key and the listed markers, and must carry both a
    // handle and an owner.
    for (const SavedRecord& r : savedRecords(saved)) {
        QByteArray key = r.type;
        if (r.type == "DIMENSION")
            key += ":" + QByteArray::number(r.flags & 7);
        else if (r.type == "POLYLINE")
            key += ":" + QByteArray::number(r.flags & (8 | 16 | 64));
        else if (r.type == "VERTEX")
            key += ":" + QByteArray::number(r.flags & (32 | 64 | 128));
        seen.insert(key);
        const auto it = want.find(key);
        if (it == want.end()) {
            ADD_FAILURE() << "no markers known for a record " << key.constData();
            continue;
        }
        EXPECT_EQ(r.markers, it->second) << key.constData();
        EXPECT_TRUE(r.handle && r.owner) << key.constData() << " without its handle or owner";
        if (r.type == "DIMSTYLE") { // R12's arrow names (5 to 7) go as block record handles
            for (const auto& [code, value] : r.groups)
                EXPECT_FALSE(code >= 5 && code <= 7) << "dimension style with group " << code;
        }
    }
    // These kinds must each appear at least once. Otherwise the marker checks above would not have
    // covered them.
    for (const char* kind : {"ATTRIB", "ATTDEF", "3DFACE", "SOLID", "TRACE", "DIMENSION:0", "DIMENSION:4", "VERTEX:128",
                             "VIEW", "DIMSTYLE"})
        EXPECT_TRUE(seen.count(kind)) << kind << " not in the saved file";
    // the style CASS keeps its arrow as the handle of its block's record
    const Block* arrow = doc->findBlock(QStringLiteral("_ARCHTICK"));
    ASSERT_NE(arrow, nullptr);
    // Block record handles are written as upper-case hex. The dimension style named CASS must hold
    // exactly one 342 group with that handle. The last such style found decides the result.
    const QByteArray arrowHandle = QByteArray::number(arrow->recordHandle, 16).toUpper();
    bool arrowKept = false;
    for (const SavedRecord& r : savedRecords(saved))
        if (r.type == "DIMSTYLE" && std::count(r.groups.begin(), r.groups.end(), std::pair{2, QByteArray("CASS")}))
            arrowKept = std::count(r.groups.begin(), r.groups.end(), std::pair{342, arrowHandle}) == 1;
    EXPECT_TRUE(arrowKept);
}

TEST(CadDxf, R12DrawingReopensWithNothingLost)
{
    std::unique_ptr<Document> r12 = readDxf(test::fixture(QStringLiteral("fixtures/cad_r12.dxf")));
    const QByteArray saved = dxfBytes(*r12);
    std::unique_ptr<Document> again = readDxfBytes(saved);
    // the later form is the form a later save keeps
    EXPECT_TRUE(dxfBytes(*again) == saved);
    // The two spaces are paired first, then every block by name. A block missing after reopening
    // stops the test at the ASSERT.
    std::vector<std::pair<Block*, Block*>> spaces{{&r12->ModelSpace(), &again->ModelSpace()},
                                                  {&r12->PaperSpace(), &again->PaperSpace()}};
    for (Block* b : r12->blocks())
        spaces.push_back({b, again->findBlock(b->Name())});
    EXPECT_EQ(again->blocks().size(), r12->blocks().size());
    for (const auto& [before, after] : spaces) {
        ASSERT_NE(after, nullptr) << before->Name().toStdString();
        ASSERT_EQ(after->entities().size(), before->entities().size()) << before->Name().toStdString();
        for (size_t i = 0; i < before->entities().size(); ++i) {
            const Entity *a = before->entities()[i], *b = after->entities()[i];
            const std::string where = before->Name().toStdString() + " " + a->Handle().toStdString();
            EXPECT_EQ(b->dxfName(), a->dxfName()) << where;
            EXPECT_EQ(b->Handle(), a->Handle()) << where;
            EXPECT_EQ(b->Layer(), a->Layer()) << where;
            EXPECT_EQ(b->Color(), a->Color()) << where;
            const EntityRare &ra = a->data().rare(), &rb = b->data().rare();
            const RareParts &pa = ra.parts(), &pb = rb.parts();
            // Foreign bodies, their parts and attributes are compared by content. Marker, handle
            // and owner groups are left out and the groups are sorted by code, because the later
            // form may reorder them.
            EXPECT_EQ(content(rb.foreignBody.unpacked()), content(ra.foreignBody.unpacked())) << where;
            ASSERT_EQ(pb.foreignParts.size(), pa.foreignParts.size()) << where;
            for (size_t k = 0; k < pa.foreignParts.size(); ++k)
                EXPECT_EQ(content(pb.foreignParts[k].groups), content(pa.foreignParts[k].groups)) << where << " part " << k;
            ASSERT_EQ(pb.attribs.size(), pa.attribs.size()) << where;
            for (size_t k = 0; k < pa.attribs.size(); ++k)
                EXPECT_EQ(content(pb.attribs[k]), content(pa.attribs[k])) << where << " attribute " << k;
        }
    }
    for (const char* table : {"VIEW", "DIMSTYLE"}) {
        const std::vector<KeptRecord>& a = r12->kept().tableRecords[QLatin1String(table)];
        const std::vector<KeptRecord>& b = again->kept().tableRecords[QLatin1String(table)];
        ASSERT_EQ(b.size(), a.size()) << table;
        for (size_t k = 0; k < a.size(); ++k) {
            auto before = content(a[k].groups), after = content(b[k].groups);
            // a dimension style's handle and arrow change their codes
            std::erase_if(before, [](const auto& g) { return g.first == 105 || (g.first >= 5 && g.first <= 7); });
            std::erase_if(after, [](const auto& g) { return g.first == 105 || (g.first >= 342 && g.first <= 344); });
            EXPECT_EQ(after, before) << table << " " << k;
        }
    }
}

// Extended data goes out as its code's kind reads it, whatever value the
// entity was given, and a value of any length goes out whole, by either
// writer.
TEST(CadDxf, ExtendedDataSavesAsItsCodeReadsIt)
{
    // 3 << 20 is 3,145,728 characters, which must come out as one whole 1000 group.
    const QString longText(3 << 20, QLatin1Char('x')); // longer than a piece the writer passes on
    const struct {
        const char* what;
        XDataItem item;
        std::vector<std::pair<int, QByteArray>> written;
    } cases[] = {
        {"a text", xstr(1000, QStringLiteral("141111")), {{1000, "141111"}}},
        {"a text with a caret", xstr(1000, QStringLiteral("a^b")), {{1000, "a^ b"}}},
        {"a text of Latin-1", xstr(1000, QString::fromUtf8("\u00B15")), {{1000, "\xA1\xC0" "5"}}},
        {"a handle", xstr(1005, QStringLiteral("1F")), {{1005, "1F"}}},
        {"a real", {1040, 1.25}, {{1040, "1.25"}}},
        {"a real given as a text", xstr(1040, QStringLiteral("2.5")), {{1040, "2.5"}}},
        {"a real given as an integer", {1040, 3}, {{1040, "3.0"}}},
        {"a real given as a point", {1040, QVariantList{1.0, 2.0, 3.0}}, {{1040, "0.0"}}},
        {"an integer", {1070, 7}, {{1070, "7"}}},
        {"an integer given as a text", xstr(1070, QStringLiteral("7")), {{1070, "7"}}},
        {"an integer given as a real", {1071, 7.6}, {{1071, "8"}}},
        {"a text given as a real", {1000, 1.5}, {{1000, "1.5"}}},
        {"a text given as an integer", {1000, 12}, {{1000, "12"}}},
        {"a point", {1010, QVariantList{1.5, 2.5, 0.0}}, {{1010, "1.5"}, {1020, "2.5"}, {1030, "0.0"}}},
        {"a point of two", {1011, QVariantList{1.0, 2.0}}, {{1011, "1.0"}, {1021, "2.0"}, {1031, "0.0"}}},
        {"a point of four", {1012, QVariantList{1.0, 2.0, 3.0, 4.0}}, {{1012, "1.0"}, {1022, "2.0"}, {1032, "3.0"}}},
        {"a point given as a real", {1010, 4.0}, {{1010, "0.0"}, {1020, "0.0"}, {1030, "0.0"}}},
        {"a long text", xstr(1000, longText), {{1000, longText.toLatin1()}}},
    };
    test::TempHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        // Marks the item with the application name T, so the groups after "1001 T" are exactly
        // this item's.
        d.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0})->SetXData({xstr(1001, QStringLiteral("T")), c.item});
        const QString path = home.path("d:\\x.dxf");
        writeDxf(d, path);
        const QByteArray streamed = test::readBytes(path);
        // The streaming writer and dxfBytes() must agree, even for the long text.
        EXPECT_TRUE(streamed == dxfBytes(d));
        const std::vector<std::pair<int, QByteArray>> groups = groupsOf(streamed);
        auto at = std::find(groups.begin(), groups.end(), std::pair<int, QByteArray>{1001, "T"});
        ASSERT_NE(at, groups.end());
        std::vector<std::pair<int, QByteArray>> got;
        // Collects the groups after the marker while their codes are 1000 or above. The next
        // entity's 0 group ends the run.
        for (++at; at != groups.end() && at->first >= 1000; ++at)
            got.push_back(*at);
        EXPECT_EQ(got, c.written);
    }
}

// A real goes out as the shortest text that reads back the same, never
// as "-0", with ".0" after a whole number: the decimals of a survey's
// coordinates as they stand, and every other number as std::to_chars
// gives it.
TEST(CadDxf, RealsGoOutAsTheirShortestText)
{
    // to_chars picks the shorter form. 100000 is "1e+05" (five characters) rather than "100000"
    // (six), and 0.0001 is "1e-04" rather than "0.0001". 123456 stays fixed, and a whole number
    // gains ".0".
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {1, "1.0"},
        {-2, "-2.0"},
        {10000, "10000.0"},
        {99999, "99999.0"},
        {100000, "1e+05"},
        {123456, "123456.0"},
        {2.5, "2.5"},
        {536485.48, "536485.48"},
        {-536485.48, "-536485.48"},
        {2554451.311, "2554451.311"},
        {536485.4812345678, "536485.4812345678"},
        {1.0000000000000002, "1.0000000000000002"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.5, "0.5"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.00001, "1e-05"},
        {9999999999999.5, "9999999999999.5"},
        {1e13, "1e+13"},
        {9007199254740992.0, "9007199254740992.0"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        char out[32];
        EXPECT_EQ(std::string(out, writing::realText(out, c.v)), c.text) << c.text;
    }
    // Decimals of every length and plain bit patterns, against std::to_chars.
    std::mt19937_64 random(7);
    // The fixed seed makes the run repeat. bits >> 60 is 0 to 15, so the integer of up to 16
    // digits gets up to 15 decimals. Every fourth value instead reinterprets the raw 64 bits as a
    // double.
    for (int i = 0; i < 200000; ++i) {
        const auto bits = random();
        double v = double(std::int64_t(bits % 2000000000000000) - 1000000000000000) / std::pow(10.0, double(bits >> 60));
        if (i % 4 == 3)
            std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaN are skipped, and so is zero, whose form is fixed by the table above.
        if (!std::isfinite(v) || v == 0)
            continue;
        char want[40];
        char* end = std::to_chars(want, want + 32, v).ptr;
        // to_chars leaves a whole number with no "." or "e". The ".0" added here matches what
        // realText writes for it.
        if (std::string_view(want, size_t(end - want)).find_first_of(".e") == std::string_view::npos)
            end = std::copy_n(".0", 2, end);
        char out[32];
        ASSERT_EQ(std::string(out, writing::realText(out, v)), std::string(want, end)) << want;
    }
}

// A kind the host keeps as read goes back with its texts in GBK from a
// UTF-8 drawing, each its own, however many it holds among plain groups.
TEST(CadDxf, KeptKindTextsOfAUtf8DrawingSaveInGbk)
{
    const std::vector<std::pair<int, QString>> texts = {
        {1, QStringLiteral("控制点")}, {3, QStringLiteral("房屋")}, {2, QStringLiteral("K7")}, {1, QStringLiteral("陡坎，加固")}};
    // A UTF-8 AC1021 file with one entity of a kind the host does not model. Its codes are written
    // unpadded, one per LF line.
    QByteArray file = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1021\n  0\nENDSEC\n"
                      "  0\nSECTION\n  2\nENTITIES\n  0\nACME_NOTE\n  5\nA1\n  8\n0\n 10\n1.5\n";
    // Four texts, two sharing code 1, each followed by a 40 group, so the texts lie among plain
    // groups.
    for (const auto& [code, text] : texts)
        file += QByteArray::number(code) + "\n" + text.toUtf8() + "\n 40\n2.5\n";
    file += "  0\nENDSEC\n  0\nEOF\n";
    std::vector<std::pair<int, QByteArray>> want = {{8, "0"}, {10, "1.5"}};
    // Each text must come back encoded in GBK on its own line, with its 40 group unchanged after
    // it, following the layer and the 10 group.
    for (const auto& [code, text] : texts) {
        want.push_back({code, encodeDxfGbk(text)});
        want.push_back({40, "2.5"});
    }
    const std::vector<std::pair<int, QByteArray>> groups = groupsOf(dxfBytes(*readDxfBytes(file)));
    auto at = std::find(groups.begin(), groups.end(), std::pair<int, QByteArray>{0, "ACME_NOTE"});
    ASSERT_NE(at, groups.end());
    std::vector<std::pair<int, QByteArray>> got;
    // Handle, owner and marker groups are written by the host. Only the kept groups are compared,
    // up to the next 0 group.
    for (++at; at != groups.end() && at->first != 0; ++at)
        if (at->first != 5 && at->first != 330 && at->first != 100)
            got.push_back(*at);
    EXPECT_EQ(got, want);
}

} // namespace
