// Drawings other programs write (made by ezdxf at test time, and the public
// drawings of the corpus): binary DXF, names an attached drawing brings, the
// CAD program's system layer, handles used twice, an R12 file as dxflib
// writes it, layouts naming missing block records. Each opens, and its save
// passes ezdxf's strict reader and audit.
#include "cad/cad.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kelvor;
using namespace kelvor::cad;
using test::dxfGroups;
using test::u;

namespace {

const QString Fixture = QStringLiteral(KELVOR_TEST_DIR "/fixtures/elsewhere_dxf.py");

// Runs the fixture script; what it printed, or why it could not run.
QString script(const QStringList& arguments, bool* ok)
{
    return test::pythonScript(Fixture, arguments, ok);
}

// The drawings of the script, written into `dir`; false (the test skipped)
// where ezdxf is not at hand.
bool madeWithEzdxf(const QString& dir)
{
    bool ok = false;
    const QString said = script({QStringLiteral("make"), dir}, &ok);
    if (!ok)
        std::cerr << "ezdxf could not write the drawings: " << said.toStdString() << "\n";
    return ok;
}

std::set<QString> handlesOf(Block& b)
{
    std::set<QString> out;
    for (Entity* e : b.entities())
        out.insert(e->Handle());
    return out;
}

} // namespace

TEST(DxfElsewhere, DrawingsOtherProgramsWriteOpenAndTheirSavesPassEzdxf)
{
    QTemporaryDir dir;
    if (!madeWithEzdxf(dir.path()))
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const struct {
        const char* file;
        int entities;             // in model space
        const char* layer;        // a layer the table keeps by its name
        const char* said;         // what the command line hears, "" for nothing
        const char* asciiTwin;    // the same drawing in ASCII: the same save
    } cases[] = {
        {"bin_r12.dxf", 3, "房屋", "", "bin_r12_ascii.dxf"},
        {"bin_r2000.dxf", 5, "房屋", "", "bin_r2000_ascii.dxf"},
        {"bin_r2018.dxf", 5, "房屋", "", "bin_r2018_ascii.dxf"},
        {"reference_names.dxf", 3, "plan|WALL", "", ""},
        {"system_layer.dxf", 1, "*ADSK_SYSTEM_LIGHTS", "", ""},
        {"repeated_handles.dxf", 3, "0", "已修复 2 个重复句柄", ""},
        {"missing_layout_record.dxf", 1, "0", "", ""},
        {"sort_table_to_nothing.dxf", 2, "0", "", ""},
        {"dxflib_r12.dxf", 4, "points", "", ""},
        {"symbol_records_r12.dxf", 1, "0", "", ""},
        {"bare_objects.dxf", 1, "KZD", "", ""},
    };
    QStringList saved;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        Application app;
        std::unique_ptr<Document> doc;
        try {
            doc = readDxf(path, &app);
        } catch (const RunError& e) {
            ADD_FAILURE() << c.file << ": refused: " << e.description().toStdString();
            continue;
        }
        EXPECT_EQ(doc->ModelSpace().Count(), c.entities) << c.file;
        EXPECT_TRUE(doc->Layers().contains(u(c.layer))) << c.file;
        EXPECT_EQ(int(handlesOf(doc->ModelSpace()).size()), doc->ModelSpace().Count()) << c.file << ": handles distinct";
        if (*c.said) {
            EXPECT_TRUE(app.transcript().contains(u(c.said))) << c.file << ": " << app.transcript().toStdString();
        }
        if (*c.asciiTwin) {
            const std::unique_ptr<Document> twin = readDxf(dir.filePath(QLatin1String(c.asciiTwin)));
            EXPECT_EQ(dxfBytes(*doc), dxfBytes(*twin)) << c.file << ": read as its ASCII form";
        }
        const QString out = dir.filePath(QStringLiteral("saved-") + QLatin1String(c.file));
        writeDxf(*doc, out);
        saved << out;
        // the names come back from the save as well
        const std::unique_ptr<Document> back = readDxf(out);
        EXPECT_TRUE(back->Layers().contains(u(c.layer))) << c.file << ": saved";
        EXPECT_EQ(back->ModelSpace().Count(), c.entities) << c.file << ": saved";
    }
    bool ok = false;
    const QString problems = script(QStringList{QStringLiteral("check")} + saved, &ok);
    EXPECT_TRUE(ok) << "ezdxf reads the saves:\n" << problems.toStdString();
}

// What an attached drawing's names and a repeated handle keep: every table
// holds its name, the block reference its block, the group the first holder
// of the handle.
TEST(DxfElsewhere, NamesAndHandlesAsTheFileHoldsThem)
{
    QTemporaryDir dir;
    if (!madeWithEzdxf(dir.path()))
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::unique_ptr<Document> names = readDxf(dir.filePath(QStringLiteral("reference_names.dxf")));
    EXPECT_TRUE(names->Linetypes().contains(QStringLiteral("C1203-TCL-ME|Dash")));
    EXPECT_TRUE(names->TextStyles().contains(QStringLiteral("plan|HZ")));
    ASSERT_NE(names->findBlock(QStringLiteral("plan|DOOR")), nullptr);
    EXPECT_EQ(names->Layers().Item(QStringLiteral("plan|WALL")).Linetype, QStringLiteral("C1203-TCL-ME|Dash"));
    // a person typing such a name is still refused
    EXPECT_NE(test::errorOf([&] { names->Layers().Add(QStringLiteral("a|b")); }), 0);
    EXPECT_NE(test::errorOf([&] { names->BlocksAdd({}, QStringLiteral("a|b")); }), 0);

    const std::unique_ptr<Document> repeated = readDxf(dir.filePath(QStringLiteral("repeated_handles.dxf")));
    const std::vector<Entity*> all = repeated->ModelSpace().entities();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(repeated->groups().size(), 1u);
    const Group& group = *repeated->groups().front();
    ASSERT_EQ(group.Count(), 1);
    EXPECT_EQ(group.Item(0), all[0]) << "the group keeps the line, the first holder of its handle";
    EXPECT_EQ(all[0]->kind(), EntityKind::Line);
    EXPECT_GT(all[1]->handleValue(), all[0]->handleValue()) << "the circle gets a new handle";
    EXPECT_GT(all[2]->handleValue(), all[0]->handleValue()) << "the text's empty handle gets one";
}

// The CAD program's own R2010 drawing holds its system layer.
TEST(DxfElsewhere, TheCadProgramsDrawingKeepsItsSystemLayer)
{
    const QString folder = test::corpusFolder(QStringLiteral("dxf"));
    const QString path = folder + QStringLiteral("/example_2010.dxf");
    if (folder.isEmpty())
        GTEST_SKIP() << "the public test drawings are not at hand (KELVOR_CORPUS)";
    Application app;
    const std::unique_ptr<Document> doc = readDxf(path, &app);
    EXPECT_TRUE(doc->Layers().contains(QStringLiteral("*ADSK_SYSTEM_LIGHTS")));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("example_2010.dxf"));
    writeDxf(*doc, out);
    EXPECT_TRUE(readDxf(out)->Layers().contains(QStringLiteral("*ADSK_SYSTEM_LIGHTS")));
    bool ok = false;
    const QString problems = script({QStringLiteral("check"), out}, &ok);
    EXPECT_TRUE(ok) << "ezdxf reads the save:\n" << problems.toStdString();
}

// Each formatting code of an mtext, and a caret in both the forms files use,
// saved and read back as read, by the host and by ezdxf.
TEST(DxfElsewhere, MTextSavesItsContentsAsRead)
{
    const QByteArray longText = "\\P" + QByteArray(240, 'x') + "\\S3^4;" + QByteArray(20, 'y');
    const struct {
        const char* what;
        QByteArray contents; // as the file holds it
        bool sameBytes = true; // written back byte for byte (an escape GBK needs not is resolved)
    } cases[] = {
        {"a stack with a bare caret", "\\S1^2;"},
        {"a stack with the escaped caret", "\\S1^ 2;"},
        {"a caret outside a stack, bare", "a^2b\\P^x"},
        {"a caret outside a stack, escaped", "a^ 2b"},
        {"fraction and diagonal stacks", "\\S1/2;\\S3#4;"},
        {"font, height, width, colour", "{\\fSimSun|b1|i0|c134|p2;\xd6\xd0}\\H2.5x;\\W0.8;\\C1;\\c255;"},
        {"underline, overline, strike", "\\Lu\\l\\Oo\\o\\Kk\\k"},
        {"alignment, oblique, tracking", "\\A1;\\Q15;\\T2;"},
        {"paragraph, tab, space, escapes", "a\\Pb^Ic\\~d\\\\e\\{f\\}%%c"},
        {"a unicode escape", "\\U+4E2D", false},
        {"a long text in 3-groups", longText},
    };
    QByteArray entities;
    int handle = 0x30;
    for (const auto& c : cases) {
        entities += dxfGroups({{0, "MTEXT"}, {5, QByteArray::number(handle++, 16)}, {100, "AcDbEntity"}, {8, "0"},
                               {100, "AcDbMText"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {40, "2.5"}, {41, "0.0"},
                               {71, "1"}});
        for (qsizetype at = 0; c.contents.size() - at > 250; at += 250)
            entities += dxfGroups({{3, c.contents.mid(at, 250)}});
        entities += dxfGroups({{1, c.contents.mid(c.contents.size() / 250 * 250)}});
    }
    const QByteArray file = dxfGroups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"},
                                       {3, "ANSI_936"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}})
        + entities + dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("mtext.dxf")), saved = dir.filePath(QStringLiteral("saved.dxf"));
    test::writeBytes(source, file);
    const std::unique_ptr<Document> doc = readDxf(source);
    writeDxf(*doc, saved);
    const QByteArray savedBytes = test::readBytes(saved);
    const std::unique_ptr<Document> back = readDxf(saved);
    ASSERT_EQ(back->ModelSpace().Count(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(back->ModelSpace().Item(int(i))->TextString(), doc->ModelSpace().Item(int(i))->TextString()) << c.what;
        if (c.sameBytes && c.contents.size() <= 250) {
            EXPECT_TRUE(savedBytes.contains("\r\n" + c.contents + "\r\n")) << c.what << ": written as read";
        }
    }
    bool ok = false, okSaved = false;
    const QString before = script({QStringLiteral("texts"), source}, &ok);
    ASSERT_TRUE(ok) << "ezdxf reads the drawing: " << before.toStdString();
    const QString after = script({QStringLiteral("texts"), saved}, &okSaved);
    EXPECT_TRUE(okSaved) << after.toStdString();
    EXPECT_EQ(after.split(QLatin1Char('\n')), before.split(QLatin1Char('\n'))) << "ezdxf's raw texts";
}

template <size_t N>
QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

// A binary file cut inside a value is refused with where it breaks off.
TEST(DxfElsewhere, ABinaryFileCutShortIsRefused)
{
    const QByteArray bytes = raw("AutoCAD Binary DXF\r\n\x1a\0") + raw("\0\0SECTION\0\2\0HEADER\0\x09\0$ACADVER\0")
        + raw("\1\0AC1015\0\0\0ENDSEC\0\0\0SECTION\0\2\0ENTITIES\0\0\0LINE\0\x0a\0\0\0");
    try {
        readDxfBytes(bytes);
        ADD_FAILURE() << "a cut binary file opened";
    } catch (const UnreadableDrawing& e) {
        EXPECT_EQ(e.description(), QStringLiteral("第 %1 字节：文件在组码 10 之后结束，缺少它的值").arg(bytes.size() - 2));
    }
}

// Entities naming their layers and linetypes in other spellings than the
// first entity of the name, or than its record, and more names than a
// reader keeps at hand: each is saved as it named them, its layer as the
// table spells it.
TEST(DxfElsewhere, EachEntityKeepsTheNamesItGave)
{
    struct Named {
        QByteArray layer, linetype; // linetype: none when empty
    };
    std::vector<Named> named = {{"A", ""},       {"a", "BYBLOCK"}, {"A", "BYBLOCK"}, {"a", "BYBLOCK"},
                                {"a", "byblock"}, {"a", "ByBlock"}, {"A", "ByBlock"}, {"A", "ByLayer"},
                                {"a", "BYBLOCK"}, {"b", "bylayer"}, {"B", ""},        {"b", "bylayer"}};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 70; ++i)
            named.push_back({(round ? "l" : "L") + QByteArray::number(i), i % 2 ? "CONTINUOUS" : "Continuous"});
    QByteArray bytes = dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}});
    for (const Named& n : named) {
        bytes += dxfGroups({{0, "LINE"}, {8, n.layer}});
        if (!n.linetype.isEmpty())
            bytes += dxfGroups({{6, n.linetype}});
        bytes += dxfGroups({{10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
    }
    bytes += dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("names.dxf"));
    writeDxf(*readDxfBytes(bytes), out);
    // the lines' 8 and 6 groups as saved, in order
    std::vector<Named> saved;
    const QList<QByteArray> lines = test::linesOf(test::readBytes(out));
    bool inEntities = false;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray value = lines[i + 1];
        if (code == 2)
            inEntities = value == "ENTITIES";
        else if (inEntities && code == 0 && value == "LINE")
            saved.push_back({});
        else if (inEntities && !saved.empty() && code == 8)
            saved.back().layer = value;
        else if (inEntities && !saved.empty() && code == 6)
            saved.back().linetype = value;
    }
    ASSERT_EQ(saved.size(), named.size());
    std::map<QByteArray, QByteArray> records; // the first spelling of a name makes its record
    for (size_t i = 0; i < named.size(); ++i) {
        const QByteArray& layer = named[i].layer;
        const QByteArray& table = records.try_emplace(layer.toUpper(), layer).first->second;
        EXPECT_EQ(saved[i].layer, table) << i << " " << layer.constData();
        EXPECT_EQ(saved[i].linetype, named[i].linetype) << i << " " << layer.constData() << " "
                                                        << named[i].linetype.constData();
    }
}
