// Drawings of the embedded CAD host as files: open, save, save-as, close,
// write-block, purge, drawing files inserted as blocks and exploded.
#include "cad/cad.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;

namespace {

// A Windows-style path is turned into the real path it stands for under the test's home.
QString native(const QString& windowsPath)
{
    return paths::resolve(windowsPath);
}

// The folder is created with all its parents.
void makeFolder(const QString& windowsFolder)
{
    QDir().mkpath(native(windowsFolder));
}

// The names come back in the table's own order.
template <class T>
QStringList tableNames(const Table<T>& t)
{
    QStringList out;
    for (const T& i : t.items())
        out << i.Name;
    return out;
}

QStringList blockNames(const Document& d)
{
    QStringList out;
    for (Block* b : d.blocks())
        out << b->Name();
    return out;
}

// Only x and y are compared, within 1e-9; z is ignored.
void expectPoint(const Point& p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

} // namespace

TEST(CadDocuments, OpenChangeSaveAsAndReopen)
{
    test::TempHome home;
    Application app;
    Document& first = app.ActiveDocument();
    EXPECT_EQ(first.Path(), QString()) << "a drawing never saved has no folder";
    first.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
    makeFolder(QStringLiteral("d:\\maps"));
    // The path saved below comes back with an upper-case drive letter, "D:\\maps".
    first.SaveAs(QStringLiteral("d:\\maps\\plan")); // no extension: the drawing one is added
    EXPECT_TRUE(QFile::exists(native(QStringLiteral("d:\\maps\\plan.dxf"))));
    EXPECT_EQ(first.Path(), QStringLiteral("D:\\maps"));
    EXPECT_EQ(first.Name(), QStringLiteral("plan.dxf"));
    // the same file again while it is open is refused, whatever the case of its path
    EXPECT_NE(test::errorOf([&] { app.DocumentsOpen(QStringLiteral("D:\\MAPS\\plan.dwg")); }), 0);
    EXPECT_EQ(app.DocumentsCount(), 1);
    first.SaveAs(QStringLiteral("d:\\maps\\first")); // frees plan.dxf for the next opening

    // The new drawing becomes the active one.
    Document& opened = app.DocumentsOpen(QStringLiteral("D:\\MAPS\\plan.dwg"));
    EXPECT_EQ(&app.ActiveDocument(), &opened);
    ASSERT_EQ(opened.ModelSpace().Count(), 1);
    opened.ModelSpace().AddCircle({5, 5, 0}, 2);
    opened.Save();
    // R14 form under a new name: the drawing now carries that name
    opened.SaveAs(QStringLiteral("d:\\maps\\plotplan.dwg"), DrawingFormat::R14);
    // Saving under a .dwg name still writes a .dxf, here carrying the AC1014 version code.
    EXPECT_EQ(opened.Name(), QStringLiteral("plotplan.dxf"));
    EXPECT_TRUE(test::readBytes(native(QStringLiteral("d:\\maps\\plotplan.dxf"))).contains("AC1014"));
    opened.Close();
    // Closing the opened drawing makes the first one active again.
    EXPECT_EQ(&app.ActiveDocument(), &first);

    // A name without an extension finds plan.dxf, which now holds the line and the circle saved
    // into it.
    Document& again = app.DocumentsOpen(QStringLiteral("d:\\maps\\plan"));
    ASSERT_EQ(again.ModelSpace().Count(), 2) << "the plain save kept the change";
    EXPECT_EQ(again.ModelSpace().Item(1)->ObjectName(), QStringLiteral("AcDbCircle"));
    EXPECT_DOUBLE_EQ(again.ModelSpace().Item(1)->Radius(), 2);
}

// A name of a drawing open already, however it is written, shows that
// drawing unread; only a file not open yet is read.
TEST(CadDocuments, OpenShowsADrawingOpenAlreadyAndReadsOnlyANewOne)
{
    test::TempHome home;
    Application app;
    makeFolder(QStringLiteral("d:\\maps"));
    Document& plan = app.ActiveDocument();
    plan.ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
    plan.SaveAs(QStringLiteral("d:\\maps\\plan.dxf"));
    Document& other = app.DocumentsAdd();
    const struct {
        const char* what;
        const char* name;
    } cases[] = {
        {"its own name", "d:\\maps\\plan.dxf"},
        {"other letters", "D:\\MAPS\\PLAN.DXF"},
        {"no extension", "d:\\maps\\plan"},
        {"the DWG's name, whose DXF it is", "d:\\maps\\plan.dwg"},
    };
    for (const auto& c : cases) {
        // Each round starts from the other drawing with an empty transcript. That way both the
        // switch back to plan and the single message line can be seen.
        app.setActive(other);
        app.clearRecords();
        const Application::Opened o = app.open(QString::fromUtf8(c.name));
        EXPECT_TRUE(o.already) << c.what;
        EXPECT_EQ(&o.document, &plan) << c.what;
        EXPECT_EQ(&app.ActiveDocument(), &plan) << c.what;
        EXPECT_EQ(app.DocumentsCount(), 2) << c.what;
        EXPECT_EQ(app.transcript(), QStringLiteral("\r\n图形已打开：D:\\maps\\plan.dxf\r\n")) << c.what;
    }
    // The program-facing DocumentsOpen still fails on an open file, unlike open() above.
    EXPECT_NE(errorOf([&] { app.DocumentsOpen(QStringLiteral("d:\\maps\\plan.dxf")); }), 0)
        << "a program's second open stays a fault";

    // A copy of the same content under a new name is a new file, so it is read into a third
    // drawing.
    QFile::copy(native(QStringLiteral("d:\\maps\\plan.dxf")), native(QStringLiteral("d:\\maps\\copy.dxf")));
    const Application::Opened fresh = app.open(QStringLiteral("d:\\maps\\copy.dxf"));
    EXPECT_FALSE(fresh.already);
    EXPECT_EQ(app.DocumentsCount(), 3);
    EXPECT_EQ(&app.ActiveDocument(), &fresh.document);
    EXPECT_EQ(fresh.document.ModelSpace().Count(), 1);
    EXPECT_NE(errorOf([&] { app.open(QStringLiteral("d:\\maps\\missing.dxf")); }), 0);
    EXPECT_EQ(app.DocumentsCount(), 3);
}

// A drawing from a Windows archive whose name is held in GBK bytes opens by
// the name a listing shows for it, and is found open again by that name
// written any way, by its DWG's name, or through a link.
TEST(CadDocuments, ADrawingNamedInGbkBytesOpensOnceByTheNameShown)
{
    test::TempHome home;
    makeFolder(QStringLiteral("d:\\maps"));
    {
        // The writer lives only inside this block, so its drawing is gone before the file is
        // renamed and reopened.
        Application writer;
        writer.ActiveDocument().ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
        writer.ActiveDocument().SaveAs(QStringLiteral("d:\\maps\\plan.dxf"));
    }
    const QByteArray folder = QFile::encodeName(native(QStringLiteral("d:\\maps"))) + '/';
    // The helper makes a copy of plan.dxf named by the GBK bytes of the shown name. The original
    // is then removed, leaving that copy and the link as the only ways to the drawing.
    const test::GbkNamedCopy gbkName(native(QStringLiteral("d:\\maps\\plan.dxf")), native(QStringLiteral("d:\\maps")),
                                     test::u("测试.dxf"));
    ASSERT_TRUE(QFile::remove(native(QStringLiteral("d:\\maps\\plan.dxf"))));
    // The link's target is given as raw bytes, bypassing Qt's name encoding; the link case below
    // expects it to lead to the same drawing.
    ASSERT_EQ(::symlink("\xB2\xE2\xCA\xD4.dxf", (folder + "link.dxf").constData()), 0);
    // The folder listing must show the byte-named file under its Unicode name.
    ASSERT_TRUE(folders::ordinaryFiles(native(QStringLiteral("d:\\maps")))->names.contains(test::u("测试.dxf")));

    Application app;
    const Application::Opened first = app.open(test::u("d:\\maps\\测试.dxf"));
    EXPECT_FALSE(first.already);
    EXPECT_EQ(first.document.ModelSpace().Count(), 1);
    // The count is 2 because the application starts with its own blank drawing.
    EXPECT_EQ(app.DocumentsCount(), 2);
    const struct {
        const char* what;
        const char* name;
    } cases[] = {
        {"the name shown", "d:\\maps\\测试.dxf"},
        {"other letters", "D:\\MAPS\\测试.DXF"},
        {"no extension", "d:\\maps\\测试"},
        {"the DWG's name, whose DXF it is", "d:\\maps\\测试.dwg"},
        {"a link to it", "d:\\maps\\link.dxf"},
    };
    for (const auto& c : cases) {
        app.clearRecords();
        const Application::Opened o = app.open(test::u(c.name));
        EXPECT_TRUE(o.already) << c.what;
        EXPECT_EQ(&o.document, &first.document) << c.what;
        EXPECT_EQ(app.DocumentsCount(), 2) << c.what;
        EXPECT_EQ(app.transcript(), test::u("\r\n图形已打开：D:\\maps\\测试.dxf\r\n")) << c.what;
    }
}

TEST(CadDocuments, ASaveOverAFileChangedOnDiskFailsUntilTheOverwriteIsAsked)
{
    // Two copies on one shared drive: the second save must not drop the
    // first one's circle in silence.
    test::TempHome home;
    Application app;
    const QString file = home.path(QStringLiteral("d:\\x.dxf"));
    {
        Document fresh;
        // A throwaway document only creates the empty file.
        fresh.SaveAs(file);
    }
    Document& mine = app.DocumentsOpen(file);
    mine.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    // A save of the file this document wrote itself finds nothing changed on disk.
    mine.Save(); // my own save changes nothing to ask about
    {
        // A second, separate reader of the same file adds two circles and saves. From mine's side,
        // the file on disk has changed since mine last wrote it.
        std::unique_ptr<Document> theirs = readDxf(file);
        theirs->ModelSpace().AddCircle({5, 5, 0}, 1);
        theirs->ModelSpace().AddCircle({9, 9, 0}, 1);
        theirs->Save();
    }
    const QByteArray theirBytes = test::readBytes(file);
    mine.ModelSpace().AddLine({2, 2, 0}, {3, 3, 0});
    bool told = false;
    try {
        mine.Save();
    } catch (const ChangedOnDisk& e) {
        // A refused save must throw ChangedOnDisk with number 75.
        told = e.number() == 75;
    }
    EXPECT_TRUE(told) << "a changed file is a failed save";
    EXPECT_EQ(test::readBytes(file), theirBytes) << "their file stays";
    EXPECT_FALSE(mine.Saved());
    // The forced save replaces their file with mine: only my two lines remain, and their circles
    // are gone.
    mine.SaveOverChanges();
    EXPECT_EQ(readDxf(file)->ModelSpace().Count(), 2);
    mine.ModelSpace().AddLine({4, 4, 0}, {5, 5, 0});
    // Once mine has written the file last, a plain save works again.
    EXPECT_EQ(errorOf([&] { mine.Save(); }), 0) << "once overwritten, my file again";
}

TEST(CadDocuments, BadFilesFailAndLeaveTheDocumentsAlone)
{
    test::TempHome home;
    Application app;
    Document& first = app.ActiveDocument();
    makeFolder(QStringLiteral("d:\\maps"));
    // This file has a drawing's extension but holds plain text.
    test::writeGbk(native(QStringLiteral("d:\\maps\\notes.dxf")), QStringLiteral("这不是图形文件\r\n"));
    QFile half(native(QStringLiteral("d:\\maps\\half.dxf")));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    // This file is cut off after a LINE's group code 10, with no value following it.
    half.write("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n");
    half.close();
    const struct {
        const char* path;
    } cases[] = {{"d:\\maps\\missing.dwg"}, {"d:\\maps\\notes.dxf"}, {"d:\\maps\\half.dxf"}};
    // Each failed open must leave the document count and the active drawing as they were.
    for (const auto& c : cases) {
        const int before = app.DocumentsCount();
        EXPECT_NE(errorOf([&] { app.DocumentsOpen(QString::fromUtf8(c.path)); }), 0) << c.path;
        EXPECT_EQ(app.DocumentsCount(), before) << c.path;
        EXPECT_EQ(&app.ActiveDocument(), &first) << c.path;
    }
}

TEST(CadDocuments, ClosingBringsBackThePreviouslyActiveDrawing)
{
    test::TempHome home;
    Application app;
    Document& a = app.ActiveDocument();
    Document& b = app.DocumentsAdd();
    app.setActive(a);
    // b became active when added, and a was made active again before c was added.
    Document& c = app.DocumentsAdd();
    EXPECT_EQ(&app.ActiveDocument(), &c);
    c.Close();
    // Closing c returns to a, the drawing active before c, not to b, the newest one left.
    EXPECT_EQ(&app.ActiveDocument(), &a) << "not merely the newest one left";
    a.Close();
    EXPECT_EQ(&app.ActiveDocument(), &b);
}

TEST(CadDocuments, SavedUntilTheDrawingChanges)
{
    test::TempHome home;
    Application app;
    Document& d = app.ActiveDocument();
    EXPECT_TRUE(d.Saved()) << "a new drawing has nothing to lose";
    Entity* line = d.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    EXPECT_FALSE(d.Saved());
    d.SaveAs(home.path(QStringLiteral("a.dxf")));
    EXPECT_TRUE(d.Saved());
    // Saving under b.dxf means no open drawing holds a.dxf any more, so it can be opened below.
    d.SaveAs(home.path(QStringLiteral("b.dxf"))); // a.dxf no longer open
    Document& opened = app.DocumentsOpen(home.path(QStringLiteral("a.dxf")));
    EXPECT_TRUE(opened.Saved()) << "reading is no change";
    const struct {
        const char* what;
        std::function<void(Document&)> change;
    } changes[] = {
        {"an entity added", [](Document& x) { x.ModelSpace().AddPoint({0, 0, 0}); }},
        {"an entity moved", [](Document& x) { x.ModelSpace().Item(0)->Move({0, 0, 0}, {1, 0, 0}); }},
        {"an entity deleted", [](Document& x) { x.ModelSpace().Item(0)->Delete(); }},
        {"its colour", [](Document& x) { x.ModelSpace().Item(0)->setColor(1); }},
        {"its extended data", [](Document& x) { x.ModelSpace().Item(0)->SetXData({xstr(1001, "SOUTH")}); }},
        {"a layer added", [](Document& x) { x.Layers().Add(QStringLiteral("JMD")); }},
        {"a layer locked", [](Document& x) { x.Layers().Item(QStringLiteral("0")).Lock = true; }},
        {"a linetype's pattern", [](Document& x) { x.Linetypes().Item(QStringLiteral("Continuous")).pattern = {1}; }},
        {"a variable", [](Document& x) { x.SetVariable(QStringLiteral("OSMODE"), 33); }},
        {"a block defined", [](Document& x) { x.BlocksAdd({0, 0, 0}, QStringLiteral("B")); }},
        {"a group", [](Document& x) { x.GroupsAdd(QStringLiteral("G")).AppendItems({x.ModelSpace().Item(0)}); }},
    };
    for (const auto& c : changes) {
        // Each change works on a fresh read of a.dxf, so the changes do not mix.
        std::unique_ptr<Document> x = readDxf(home.path(QStringLiteral("a.dxf")));
        ASSERT_TRUE(x->Saved()) << c.what;
        // the tables handed out for a change that does not come
        x->Layers().items();
        x->Linetypes().find(QStringLiteral("Continuous"));
        x->BlocksAdd({0, 0, 0}, QStringLiteral("*Model_Space"));
        ASSERT_TRUE(x->Saved()) << c.what << ": after a look at the tables";
        c.change(*x);
        EXPECT_FALSE(x->Saved()) << c.what;
        // Asking whether the drawing is saved must not reset the answer.
        EXPECT_FALSE(x->Saved()) << c.what << ": asked again";
    }
    // what is no change
    line = opened.ModelSpace().Item(0);
    // Highlighting, updating, regenerating and selecting leave the drawing saved.
    line->Highlight(true);
    line->Update();
    opened.Regen();
    SelectionSet& set = ScratchSelectionSet(opened, QStringLiteral("text"));
    set.Select(SelectAll);
    EXPECT_TRUE(opened.Saved());
    opened.ModelSpace().AddPoint({0, 0, 0});
    opened.Save();
    EXPECT_TRUE(opened.Saved());
}

TEST(CadDocuments, TheCollectionHoldsOnlyOpenDrawings)
{
    test::TempHome home;
    Application app;
    Document& a = app.ActiveDocument();
    Document& b = app.DocumentsAdd();
    Document& c = app.DocumentsAdd();
    // Closing b shifts c down to index 1, so the indices stay dense.
    b.Close();
    ASSERT_EQ(app.DocumentsCount(), 2);
    EXPECT_EQ(&app.DocumentsItem(0), &a);
    EXPECT_EQ(&app.DocumentsItem(1), &c);
    for (int index : {-1, 2})
        EXPECT_THROW(app.DocumentsItem(index), RunError) << index;
    // every index below the count is a drawing, as a loop over them expects
    b.Close();
    c.Close();
    a.Close();
    EXPECT_EQ(app.DocumentsCount(), 0);
    EXPECT_FALSE(app.hasDocument());
    // The stale reference still answers isClosed after every drawing has gone.
    EXPECT_TRUE(b.isClosed()) << "a stale reference still answers";
}

TEST(CadDocuments, WblockCarriesWhatTheEntitiesUse)
{
    test::TempHome home;
    Application app;
    Document& d = app.ActiveDocument();
    Linetype& dashed = d.Linetypes().Add(QStringLiteral("DASHED"));
    dashed.pattern = {1, -0.5};
    d.Linetypes().Add(QStringLiteral("HIDDEN"));
    d.Linetypes().Add(QStringLiteral("X5"));
    d.Layers().Add(QStringLiteral("JMD")).Linetype = QStringLiteral("DASHED");
    d.Layers().Add(QStringLiteral("UNUSED"));
    d.Layers().Add(QStringLiteral("INNER")).Color = 3;
    d.TextStyles().Add(QStringLiteral("HZ")).widthFactor = 0.8;
    d.TextStyles().Add(QStringLiteral("SPARE"));
    d.RegisteredApplications().Add(QStringLiteral("SOUTH"));
    d.RegisteredApplications().Add(QStringLiteral("OTHER"));
    Block& inner = d.BlocksAdd({0, 0, 0}, QStringLiteral("INNERB"));
    inner.AddCircle({0, 0, 0}, 1)->setLayer(QStringLiteral("INNER"));
    Block& outer = d.BlocksAdd({0, 0, 0}, QStringLiteral("OUTERB"));
    outer.AddLine({0, 0, 0}, {1, 0, 0});
    outer.InsertBlock({0, 0, 0}, QStringLiteral("INNERB"), 1, 1, 1, 0);
    d.BlocksAdd({0, 0, 0}, QStringLiteral("SPAREB")).AddPoint({0, 0, 0});

    Block& ms = d.ModelSpace();
    Entity* line = ms.AddLine({0, 0, 0}, {5, 0, 0});
    line->setLayer(QStringLiteral("JMD"));
    line->setLinetype(QStringLiteral("X5"));
    // The extended data registers SOUTH, so that application must go into the written file while
    // OTHER stays behind.
    line->SetXData({xstr(1001, QStringLiteral("SOUTH")), xstr(1000, QStringLiteral("141101"))});
    Entity* text = ms.AddText(QStringLiteral("注记"), {1, 1, 0}, 2);
    text->setStyleName(QStringLiteral("HZ"));
    // The reference pulls in OUTERB, which nests INNERB, whose circle sits on layer INNER. All of
    // them must be carried along.
    Entity* ref = ms.InsertBlock({10, 10, 0}, QStringLiteral("OUTERB"), 1, 1, 1, 0);
    ms.AddLine({0, 0, 0}, {1, 1, 0})->setLayer(QStringLiteral("UNUSED")); // not selected

    SelectionSet& set = ScratchSelectionSet(d, QStringLiteral("text"));
    set.AddItems({line, text, ref});
    makeFolder(QStringLiteral("d:\\out"));
    // Asked for a .dwg name, the write produces the .dxf read below.
    d.Wblock(QStringLiteral("d:\\out\\part.dwg"), set);

    std::unique_ptr<Document> w = readDxf(native(QStringLiteral("d:\\out\\part.dxf")));
    // Only the three selected entities are written; the line on UNUSED is left out.
    EXPECT_EQ(w->ModelSpace().Count(), 3);
    const QStringList layers = tableNames(w->Layers());
    EXPECT_TRUE(layers.contains(QStringLiteral("JMD")));
    EXPECT_TRUE(layers.contains(QStringLiteral("INNER"))) << "used inside a nested block";
    EXPECT_FALSE(layers.contains(QStringLiteral("UNUSED")));
    EXPECT_EQ(w->Layers().Item(QStringLiteral("INNER")).Color, 3);
    const QStringList linetypes = tableNames(w->Linetypes());
    EXPECT_TRUE(linetypes.contains(QStringLiteral("DASHED"))) << "the layer's linetype";
    EXPECT_TRUE(linetypes.contains(QStringLiteral("X5"))) << "the entity's own linetype";
    EXPECT_FALSE(linetypes.contains(QStringLiteral("HIDDEN")));
    EXPECT_EQ(w->Linetypes().Item(QStringLiteral("DASHED")).pattern, (std::vector<double>{1, -0.5}));
    const QStringList styles = tableNames(w->TextStyles());
    EXPECT_TRUE(styles.contains(QStringLiteral("HZ")));
    EXPECT_FALSE(styles.contains(QStringLiteral("SPARE")));
    const QStringList blocks = blockNames(*w);
    EXPECT_TRUE(blocks.contains(QStringLiteral("OUTERB")));
    EXPECT_TRUE(blocks.contains(QStringLiteral("INNERB")));
    EXPECT_FALSE(blocks.contains(QStringLiteral("SPAREB")));
    const QStringList apps = tableNames(w->RegisteredApplications());
    EXPECT_TRUE(apps.contains(QStringLiteral("SOUTH")));
    EXPECT_FALSE(apps.contains(QStringLiteral("OTHER")));
    // The extended data comes through the same as the original line's.
    EXPECT_EQ(w->ModelSpace().Item(0)->GetXData(QString()), line->GetXData(QString()));
    EXPECT_EQ(w->ModelSpace().Item(0)->Layer(), QStringLiteral("JMD"));

    // an empty set writes nothing: the file of the last write stays whole
    const QByteArray before = test::readBytes(native(QStringLiteral("d:\\out\\part.dxf")));
    SelectionSet& none = ScratchSelectionSet(d, QStringLiteral("text1"));
    // Writing an empty set must fail before it touches the file from the earlier write.
    EXPECT_NE(errorOf([&] { d.Wblock(QStringLiteral("d:\\out\\part.dwg"), none); }), 0);
    EXPECT_EQ(test::readBytes(native(QStringLiteral("d:\\out\\part.dxf"))), before);
}

TEST(CadDocuments, PurgeAllRemovesExactlyTheUnreferenced)
{
    test::TempHome home;
    Application app;
    Document& d = app.ActiveDocument();
    for (const char* lt : {"BYLINE", "BYENTITY", "ONLYPURGEDLAYER", "LOOSE", "CURRENTLT"})
        d.Linetypes().Add(QString::fromLatin1(lt));
    // USED keeps BYLINE through its layer, and the second line keeps BYENTITY through its own
    // linetype.
    d.Layers().Add(QStringLiteral("USED")).Linetype = QStringLiteral("BYLINE");
    d.Layers().Add(QStringLiteral("EMPTY")).Linetype = QStringLiteral("ONLYPURGEDLAYER");
    d.Layers().Add(QStringLiteral("CURRENT"));
    d.Layers().Add(QStringLiteral("INBLOCK"));
    d.Layers().Add(QStringLiteral("INSPAREBLOCK"));
    d.TextStyles().Add(QStringLiteral("USEDSTYLE"));
    d.TextStyles().Add(QStringLiteral("LOOSESTYLE"));
    Block& nested = d.BlocksAdd({0, 0, 0}, QStringLiteral("NESTED"));
    nested.AddPoint({0, 0, 0})->setLayer(QStringLiteral("INBLOCK"));
    // HOLDER is inserted into model space, so NESTED and INBLOCK are kept through it.
    d.BlocksAdd({0, 0, 0}, QStringLiteral("HOLDER")).InsertBlock({0, 0, 0}, QStringLiteral("NESTED"), 1, 1, 1, 0);
    Block& spareInner = d.BlocksAdd({0, 0, 0}, QStringLiteral("SPAREINNER"));
    spareInner.AddPoint({0, 0, 0})->setLayer(QStringLiteral("INSPAREBLOCK"));
    // SPARE is never inserted. Purging it must also free SPAREINNER, whose only reference was in
    // SPARE, and then INSPAREBLOCK.
    d.BlocksAdd({0, 0, 0}, QStringLiteral("SPARE")).InsertBlock({0, 0, 0}, QStringLiteral("SPAREINNER"), 1, 1, 1, 0);

    Block& ms = d.ModelSpace();
    ms.AddLine({0, 0, 0}, {1, 0, 0})->setLayer(QStringLiteral("USED"));
    ms.AddLine({0, 0, 0}, {1, 1, 0})->setLinetype(QStringLiteral("BYENTITY"));
    ms.AddText(QStringLiteral("a"), {0, 0, 0}, 1)->setStyleName(QStringLiteral("USEDSTYLE"));
    ms.InsertBlock({0, 0, 0}, QStringLiteral("HOLDER"), 1, 1, 1, 0);
    Entity* gone = ms.AddLine({0, 0, 0}, {2, 0, 0});
    gone->setLayer(QStringLiteral("EMPTY"));
    // EMPTY loses its only entity here. Purging EMPTY must also free ONLYPURGEDLAYER, which
    // nothing but EMPTY used.
    gone->Delete(); // a deleted entity holds nothing
    // The current layer and the current linetype from CELTYPE count as used with no entity on
    // them.
    d.setActiveLayer(QStringLiteral("CURRENT"));
    d.SetVariable(QStringLiteral("CELTYPE"), QStringLiteral("CURRENTLT"));

    d.PurgeAll();

    const struct {
        QStringList names;
        const char* what;
        bool kept;
    } cases[] = {
        {{"0", "USED", "CURRENT", "INBLOCK"}, "layers", true},
        {{"EMPTY", "INSPAREBLOCK"}, "layers", false},
        {{"Continuous", "BYLINE", "BYENTITY", "CURRENTLT"}, "linetypes", true},
        {{"ONLYPURGEDLAYER", "LOOSE"}, "linetypes", false},
        {{"Standard", "USEDSTYLE"}, "styles", true},
        {{"LOOSESTYLE"}, "styles", false},
        {{"HOLDER", "NESTED"}, "blocks", true},
        {{"SPARE", "SPAREINNER"}, "blocks", false},
    };
    for (const auto& c : cases) {
        const QString what = QString::fromLatin1(c.what);
        // The table is chosen by the case's what text; any word not listed reads the blocks.
        const QStringList have = what == QLatin1String("layers") ? tableNames(d.Layers())
            : what == QLatin1String("linetypes")                 ? tableNames(d.Linetypes())
            : what == QLatin1String("styles")                    ? tableNames(d.TextStyles())
                                                                  : blockNames(d);
        for (const QString& n : c.names)
            EXPECT_EQ(have.contains(n, Qt::CaseInsensitive), c.kept) << c.what << " " << n.toStdString();
    }
    // The deleted line is not counted: three lines and texts drawn, plus the HOLDER reference.
    EXPECT_EQ(ms.Count(), 4);
}

TEST(CadDocuments, DrawingFileInsertedRotatedAndExploded)
{
    test::TempHome home;
    makeFolder(QStringLiteral("d:\\frames"));
    {
        Document frame;
        frame.Layers().Add(QStringLiteral("TK")).Color = 1;
        frame.ModelSpace().AddLine({0, 0, 0}, {4, 0, 0})->setLayer(QStringLiteral("TK"));
        frame.ModelSpace().AddCircle({2, 1, 0}, 0.5);
        frame.ModelSpace().AddText(QStringLiteral("图名"), {1, 1, 0}, 0.5);
        // With no extension given, the file is written as tk.dxf and inserted below by its .dwg
        // name.
        frame.SaveAs(QStringLiteral("d:\\frames\\tk"));
    }
    Application app;
    Document& d = app.ActiveDocument();
    Block& ms = d.ModelSpace();
    Entity* ref = ms.InsertBlock({10, 20, 0}, QStringLiteral("d:\\frames\\tk.dwg"), 1, 1, 1, M_PI / 2);
    // The block takes its name from the file's base name.
    EXPECT_EQ(ref->Name(), QStringLiteral("tk"));
    EXPECT_TRUE(d.Layers().contains(QStringLiteral("TK"))) << "the file's layers come along";
    // The reference is at (10,20) and turned π/2, so a point (x,y) goes to (10-y, 20+x). The
    // line's end (4,0) goes to (10,24), the circle's centre (2,1) to (9,22) and the text's (1,1)
    // to (9,21).
    const std::vector<Entity*> parts = ref->Explode();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_FALSE(ref->isErased()) << "the reference stays until deleted";
    // The three parts are added to model space beside the reference, making 4 entities.
    EXPECT_EQ(ms.Count(), 4);
    expectPoint(parts[0]->StartPoint(), 10, 20, "line start");
    expectPoint(parts[0]->EndPoint(), 10, 24, "line end turned north");
    EXPECT_EQ(parts[0]->Layer(), QStringLiteral("TK"));
    expectPoint(parts[1]->Center(), 9, 22, "circle centre");
    EXPECT_DOUBLE_EQ(parts[1]->Radius(), 0.5);
    expectPoint(parts[2]->InsertionPoint(), 9, 21, "text");
    EXPECT_NEAR(parts[2]->Rotation(), M_PI / 2, 1e-12);

    // the file changed: inserting it again redefines the block of its name
    {
        Document frame;
        frame.ModelSpace().AddPoint({1, 0, 0});
        frame.SaveAs(QStringLiteral("d:\\frames\\tk"));
    }
    // The block tk is redefined from the changed file and now holds just the point.
    Entity* again = ms.InsertBlock({0, 0, 0}, QStringLiteral("d:\\frames\\tk.dwg"), 1, 1, 1, 0);
    EXPECT_EQ(d.BlocksItem(QStringLiteral("tk")).Count(), 1);
    EXPECT_EQ(again->Explode().front()->ObjectName(), QStringLiteral("AcDbPoint"));
    EXPECT_EQ(ref->Explode().size(), 1u) << "every reference shows the new definition";

    // A plain name with no block behind it is NotFound; a missing file fails with some nonzero
    // error.
    EXPECT_EQ(errorOf([&] { ms.InsertBlock({0, 0, 0}, QStringLiteral("nosuch"), 1, 1, 1, 0); }), fail::NotFound);
    EXPECT_NE(errorOf([&] { ms.InsertBlock({0, 0, 0}, QStringLiteral("d:\\frames\\gone.dwg"), 1, 1, 1, 0); }), 0);
}

TEST(CadDocuments, BlocksAndGroupsBuiltByHand)
{
    test::TempHome home;
    Application app;
    Document& d = app.ActiveDocument();
    Block& b = d.BlocksAdd({0, 0, 0}, QStringLiteral("点位符号"));
    b.AddCircle({0, 0, 0}, 0.5);
    b.AddLine({-1, 0, 0}, {1, 0, 0});
    b.AddPoint({0, 0, 0});
    // The block base is (0,0) and the scale 2 at (100,200). The circle's radius 0.5 becomes 1, and
    // the line's start (-1,0) goes to (98,200).
    Entity* ref = d.ModelSpace().InsertBlock({100, 200, 0}, QStringLiteral("点位符号"), 2, 2, 1, 0);
    const std::vector<Entity*> parts = ref->Explode();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_DOUBLE_EQ(parts[0]->Radius(), 1);
    expectPoint(parts[1]->StartPoint(), 98, 200, "scaled line");
    expectPoint(parts[2]->Coordinate3(), 100, 200, "point");

    Group& g = d.GroupsAdd(QStringLiteral("G1"));
    g.AppendItems({parts[0], parts[1]});
    // parts[1] is held already and parts[2] is given twice, so the group ends with 3 members in
    // first-added order.
    g.AppendItems({parts[1], parts[2], parts[2]});
    EXPECT_EQ(g.Count(), 3) << "a member held already or given twice is held once";
    EXPECT_EQ(g.Item(2), parts[2]);
    parts[0]->Delete();
    EXPECT_EQ(g.Count(), 2) << "a deleted member leaves the group";
    // Group names are compared without regard to case, so g1 clashes with G1.
    EXPECT_EQ(errorOf([&] { d.GroupsAdd(QStringLiteral("g1")); }), fail::Duplicate);
}

// Erasing and adding by turns, as a command that replaces each line with its
// texts does: the list keeps the order of what stands, whenever it is read.
TEST(CadDocuments, ErasingAndAddingByTurnsKeepsTheOrder)
{
    Document d;
    Block& ms = d.ModelSpace();
    std::vector<Entity*> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back(ms.AddLine({double(i), 0, 0}, {double(i), 1, 0}));
    std::vector<Entity*> expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 1) {
            EXPECT_EQ(ms.Item(0), lines[1]) << "read in the middle of the run";
        }
        lines[i]->Delete();
        expected.push_back(ms.AddPoint({double(i), 5, 0}));
    }
    // Each point comes after every line still standing, so in the end the points stand in the
    // order they were added.
    EXPECT_EQ(ms.entities(), expected);
    EXPECT_EQ(ms.Count(), 4);
    EXPECT_EQ(ms.Item(3), expected[3]);
}
