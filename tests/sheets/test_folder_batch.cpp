// The folder listing behind every batch and the drawing visit: what is
// listed, in which order, watch.txt, stops, failures, and drawings that
// cannot be opened.
#include "sheets/folder_batch.h"
#include "sheet_drawings.h"
#include "test_support.h"

#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::sheets;
using test::u;

namespace {

// Makes the file's parent folders first, so a nested path such as d:\sheets\sub.dxf\inner.dxf is
// made in one call; the default content "x" leaves the file non-empty.
void touch(const QString& file, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    test::writeBytes(file, bytes);
}

// Reads the scratch watch.txt that DwgFolderListing writes, for comparison with test::gbkLines of
// the paths expected.
QByteArray watchBytes()
{
    return test::readBytes(paths::scratch(QStringLiteral("watch.txt")));
}

} // namespace

TEST(FolderBatch, ListsThePlainDrawingFilesOfTheFolderByName)
{
    // Both spellings of the folder, with and without the trailing separator, must give the same
    // paths, each joined with a single backslash.
    const struct {
        const char* what;
        const char* folder;
        QStringList expected;
    } cases[] = {
        {"a folder", "d:\\sheets", {"d:\\sheets\\a.dxf", "d:\\sheets\\B.DXF", "d:\\sheets\\c.Dxf", "d:\\sheets\\xdxf"}},
        {"a folder given with its separator", "d:\\sheets\\",
         {"d:\\sheets\\a.dxf", "d:\\sheets\\B.DXF", "d:\\sheets\\c.Dxf", "d:\\sheets\\xdxf"}},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        // Files are made in the reverse of the expected order, so the listing's order cannot come
        // from the order of creation; notes.txt, plan.dxf.bak and .hidden.dxf must all stay out,
        // while xdxf, which has no dot, is listed.
        for (const char* f : {"xdxf", "c.Dxf", "B.DXF", "a.dxf", "notes.txt", "plan.dxf.bak", ".hidden.dxf"})
            touch(home.path(QStringLiteral("d:\\sheets\\") + u(f)));
        // A folder named like a drawing, holding a drawing of its own: neither the folder nor
        // inner.dxf may be listed, since only the plain files of the chosen folder count.
        QDir().mkpath(home.path(QStringLiteral("d:\\sheets\\sub.dxf")));
        touch(home.path(QStringLiteral("d:\\sheets\\sub.dxf\\inner.dxf")));
        home.answer(QStringLiteral("folder"), u(c.folder));
        QStringList handed;
        // The step gets each listed path in turn and returns true to go on to the next one.
        const BatchEnd end = DwgFolderListing(home.context, kFolderPrompt, [&](const QString& p) {
            handed << p;
            return true;
        });
        // The expected order a.dxf, B.DXF, c.Dxf, xdxf shows the names sorted without regard to
        // case.
        EXPECT_EQ(end, BatchEnd::Done) << c.what;
        EXPECT_EQ(handed, c.expected) << c.what;
        // watch.txt holds the same paths in the same order as the steps received them.
        EXPECT_EQ(watchBytes(), test::gbkLines(c.expected)) << c.what;
    }

    // At a drive root the separator of "D:\\" is not doubled: the file is D:\a.dxf.
    test::TempHome root;
    touch(root.path(QStringLiteral("D:\\a.dxf")));
    EXPECT_EQ(drawingFilesOf(QStringLiteral("D:\\")), QStringList{QStringLiteral("D:\\a.dxf")}) << "one separator";
}

TEST(FolderBatch, ADwgAndItsDxfAreOneDrawingListedByTheDwg)
{
    test::TempHome home;
    // a.dwg with a.dxf and b.dwg with B.DXF are pairs, so the pairing ignores case. c.dxf has no
    // DWG and stays. d.DWG keeps its own case, and e.dwg.bak is no drawing.
    for (const char* f : {"a.dwg", "a.dxf", "B.DXF", "b.dwg", "c.dxf", "d.DWG", "e.dwg.bak"})
        touch(home.path(QStringLiteral("d:\\s\\") + u(f)));
    EXPECT_EQ(drawingFilesOf(QStringLiteral("d:\\s")),
              (QStringList{u("d:\\s\\a.dwg"), u("d:\\s\\b.dwg"), u("d:\\s\\c.dxf"), u("d:\\s\\d.DWG")}));
}

TEST(FolderBatch, OnlyRegularFilesAreListedAndNamesTheListingCannotCarryGoApart)
{
    test::TempHome home;
    // s is the folder's place on disk, so the entries below are made with '/' directly in it.
    const QString s = home.path(QStringLiteral("d:\\s"));
    touch(s + QStringLiteral("/a.dxf"));
    // A FIFO with a drawing suffix and a link to it are not regular files; the link to a.dxf at 88
    // resolves to a regular file and is listed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(s + QStringLiteral("/f.dxf")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(s + QStringLiteral("/f.dxf"), s + QStringLiteral("/y.dxf"))); // Qt lists it as a file
    ASSERT_TRUE(QFile::link(s + QStringLiteral("/a.dxf"), s + QStringLiteral("/z.dxf")));
    // A name holding a line break cannot be one line of watch.txt.
    touch(s + QStringLiteral("/two\nlines.dxf"));
    // 测试.dxf as an archive made on Windows unpacks it: GBK bytes
    const QByteArray gbkName = QFile::encodeName(s) + "/\xB2\xE2\xCA\xD4.dxf";
    // Made with POSIX open, not through Qt, so the raw bytes of the name reach the disk as
    // written.
    ASSERT_EQ(::close(::open(gbkName.constData(), O_WRONLY | O_CREAT, 0644)), 0);
    const QByteArray latin1Name = QFile::encodeName(s) + "/caf\xE9.dxf"; // no GBK either
    ASSERT_EQ(::close(::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0644)), 0);
    home.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
    QStringList handed, unlisted;
    // The fourth argument is the call made after the picker (left empty here). The fifth receives
    // every path that is kept out of the listing.
    const BatchEnd end = DwgFolderListing(
        home.context, kFolderPrompt, [&](const QString& p) { return handed << p, true; }, {},
        [&](const QString& p) { unlisted << p; });
    EXPECT_EQ(end, BatchEnd::Done);
    EXPECT_EQ(handed, (QStringList{QStringLiteral("d:\\s\\a.dxf"), QStringLiteral("d:\\s\\z.dxf"), u("d:\\s\\测试.dxf")}))
        << "a GBK name listed as it reads";
    // The Latin-1 name is expected with its byte written out as the text \xE9. Names the listing
    // cannot carry come first, then the FIFO and the link to it.
    EXPECT_EQ(unlisted, (QStringList{QStringLiteral("d:\\s\\two\nlines.dxf"), QStringLiteral("d:\\s\\caf\\xE9.dxf"),
                                     QStringLiteral("d:\\s\\f.dxf"), QStringLiteral("d:\\s\\y.dxf")}))
        << "named once, whole, by the bytes of its name; a FIFO and a link to it among them";
    // watch.txt holds exactly the paths handed to the step, none of the unlisted ones.
    EXPECT_EQ(watchBytes(), test::gbkLines(handed));
}

TEST(FolderBatch, EmptyFolderCancelStopAndUnwritableListing)
{
    {
        // Each block has its own TempHome, so watch.txt and the queued answers of one case cannot
        // reach the next.
        test::TempHome home;
        QDir().mkpath(home.path(QStringLiteral("d:\\empty")));
        // A stale watch.txt with content shows whether the listing rewrites it.
        touch(paths::scratch(QStringLiteral("watch.txt")), "old\r\n");
        home.answer(QStringLiteral("folder"), QStringLiteral("d:\\empty"));
        int steps = 0;
        // The comma operator counts the step and still returns true.
        EXPECT_EQ(DwgFolderListing(home.context, kFolderPrompt, [&](const QString&) { return ++steps, true; }),
                  BatchEnd::Done);
        EXPECT_EQ(steps, 0) << "empty folder";
        EXPECT_TRUE(QFileInfo::exists(paths::scratch(QStringLiteral("watch.txt"))));
        // An empty folder still rewrites watch.txt, now empty, so no stale list of an earlier
        // batch is left.
        EXPECT_EQ(watchBytes(), QByteArray()) << "empty folder: watch.txt emptied";
    }
    {
        test::TempHome home;
        touch(paths::scratch(QStringLiteral("watch.txt")), "old\r\n");
        // Cancelling the picker ends with Cancelled before any listing. The after-picker call
        // still runs exactly once.
        home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        int steps = 0, after = 0;
        EXPECT_EQ(DwgFolderListing(
                      home.context, kFolderPrompt, [&](const QString&) { return ++steps, true; }, [&](const QString&) { ++after; }),
                  BatchEnd::Cancelled);
        EXPECT_EQ(steps, 0) << "cancelled";
        EXPECT_EQ(after, 1) << "the host is brought forward after the picker, cancelled or not";
        // watch.txt is written only once a folder is chosen, so a cancel leaves the old bytes.
        EXPECT_EQ(watchBytes(), QByteArray("old\r\n")) << "cancelled: watch.txt untouched";
    }
    {
        test::TempHome home;
        for (const char* f : {"a.dxf", "b.dxf", "c.dxf"})
            touch(home.path(QStringLiteral("d:\\s\\") + u(f)));
        home.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
        QStringList handed;
        EXPECT_EQ(DwgFolderListing(home.context, kFolderPrompt,
                                   [&](const QString& p) {
                                       handed << p;
                                       // Returning false on b.dxf stops the batch, so c.dxf is
                                       // never handed.
                                       return !p.endsWith(QStringLiteral("b.dxf"));
                                   }),
                  BatchEnd::Stopped);
        EXPECT_EQ(handed, (QStringList{QStringLiteral("d:\\s\\a.dxf"), QStringLiteral("d:\\s\\b.dxf")}));
        // watch.txt is written before the first step, so all three paths are in it even though
        // only two were visited.
        EXPECT_EQ(test::linesOf(watchBytes()).size(), 3) << "the listing stays whole after a stop";
    }
    {
        test::TempHome home;
        touch(home.path(QStringLiteral("d:\\s\\a.dxf")));
        // A folder at the path of watch.txt makes the listing unwritable. That must end as Failed
        // before any step, with an error message that names the file list.
        QDir().mkpath(paths::scratch(QStringLiteral("watch.txt"))); // a folder in its place
        home.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
        int steps = 0;
        EXPECT_EQ(DwgFolderListing(home.context, kFolderPrompt, [&](const QString&) { return ++steps, true; }),
                  BatchEnd::Failed);
        EXPECT_EQ(steps, 0) << "unwritable listing: no step";
        EXPECT_EQ(test::lastMessage(home).value("title").toString(), u("错误"));
        EXPECT_TRUE(test::lastMessage(home).value("text").toString().contains(u("文件列表")));
    }
}

TEST(FolderBatch, VisitTouchesOnlyTheDrawingItOpened)
{
    // The host's active drawing gets one line, so any change or replacement of it during a visit
    // shows in the checks below.
    test::CadHost host;
    cad::Document& before = host.doc();
    before.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    // An empty block name writes a sheet drawing with no frame, which is enough for a drawing that
    // opens.
    test::writeSheetDrawing(host.home, QStringLiteral("d:\\s\\good.dxf"), QString(), {100, 100, 0});
    touch(host.home.path(QStringLiteral("d:\\s\\bad.dxf")), "this is no drawing\r\n");
    // Opened for reading, a FIFO would wait for a writer for ever.
    const QString fifo = host.home.path(QStringLiteral("d:\\s\\fifo.dxf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(fifo, host.home.path(QStringLiteral("d:\\s\\link.dxf"))));
    QDir().mkpath(host.home.path(QStringLiteral("d:\\s\\dir.dxf")));

    const struct {
        const char* what;
        const char* path;
        VisitEnd end;
        bool diskFull;
        Visited visited;
        // Defaults to false, so only the last case sets it.
        bool rewrittenMeanwhile = false; // another program writes the drawing while it is treated
    } cases[] = {
        {"no drawing", "d:\\s\\bad.dxf", VisitEnd::Save, false, Visited::NotOpened},
        {"missing", "d:\\s\\gone.dxf", VisitEnd::Save, false, Visited::NotOpened},
        {"a FIFO", "d:\\s\\fifo.dxf", VisitEnd::Save, false, Visited::NotOpened},
        {"a link to a FIFO", "d:\\s\\link.dxf", VisitEnd::Save, false, Visited::NotOpened},
        {"a folder", "d:\\s\\dir.dxf", VisitEnd::Save, false, Visited::NotOpened},
        {"treated and saved", "d:\\s\\good.dxf", VisitEnd::Save, false, Visited::Done},
        {"treated, closed unsaved", "d:\\s\\good.dxf", VisitEnd::Close, false, Visited::Done},
        {"save on a full disk", "d:\\s\\good.dxf", VisitEnd::Save, true, Visited::NotSaved},
        {"save under another name failed", "d:\\s\\good.dxf", VisitEnd::SaveAsFailed, false, Visited::NotSaved},
        {"changed on disk while treated", "d:\\s\\good.dxf", VisitEnd::Save, false, Visited::NotSaved, true},
    };
    // The bytes another program writes in the middle of a visit. They differ from anything the
    // visit would save.
    const QByteArray theirs = "  0\r\nEOF\r\n";
    for (const auto& c : cases) {
        host.app.clearRecords();
        // native is the file on disk; u(c.path) is the drive-style name the program is given.
        const QString native = host.home.path(u(c.path));
        // Bytes are read only from regular files; a missing file, a folder or a FIFO gets an empty
        // snapshot, since reading the FIFO would block.
        const QByteArray bytes = isRegularFile(native) ? test::readBytes(native) : QByteArray();
        const bool opened = c.visited != Visited::NotOpened;
        int steps = 0;
        // The unary + turns the captureless lambda into a function pointer that fails every write
        // step with ENOSPC; nullptr removes the fault.
        setWriteFault(c.diskFull ? +[](WriteStep) { return ENOSPC; } : nullptr);
        // The visit must hand over a newly opened document, never the active one. The added circle
        // makes a save change the bytes, and c.end picks save, close, or a failed save under
        // another name.
        const Visited visited = visitDrawing(host.app, u(c.path), [&](cad::Document& doc) {
            ++steps;
            EXPECT_NE(&doc, &before) << c.what;
            doc.ModelSpace().AddCircle({100, 100, 0}, 5);
            if (c.rewrittenMeanwhile)
                test::writeBytes(native, theirs);
            return c.end;
        });
        // Cleared straight after the visit, so the test's own writes, such as the rewrite at the
        // end of the loop, are not failed.
        setWriteFault(nullptr);
        EXPECT_EQ(visited, c.visited) << c.what;
        EXPECT_EQ(steps, opened ? 1 : 0) << c.what;
        // In every case the visited drawing is closed again. The drawing active before stays
        // active, with its single line and no file name.
        EXPECT_EQ(host.app.DocumentsCount(), 1) << c.what << ": the visited drawing is closed";
        EXPECT_EQ(&host.doc(), &before) << c.what;
        EXPECT_EQ(before.ModelSpace().Count(), 1) << c.what << ": the drawing active before is unchanged";
        EXPECT_TRUE(before.FullName().isEmpty()) << c.what << ": and unsaved";
        // Bytes change only when the drawing was treated and saved. "treated, closed unsaved" must
        // leave the file as it was.
        const bool changed = c.visited == Visited::Done && c.end == VisitEnd::Save;
        // A drawing that could not be opened is named in the command transcript.
        if (!opened)
            EXPECT_TRUE(host.app.transcript().contains(u(c.path))) << c.what << ": named on the command line";
        else if (changed)
            EXPECT_NE(test::readBytes(host.home.path(u(c.path))), bytes) << c.what;
        else if (c.rewrittenMeanwhile)
            EXPECT_EQ(test::readBytes(host.home.path(u(c.path))), theirs) << c.what << ": the other program's file stays";
        else
            EXPECT_EQ(test::readBytes(host.home.path(u(c.path))), bytes) << c.what;
        if (QByteArrayView(c.what) == "no drawing") {
            EXPECT_TRUE(host.app.transcript().contains(u("（第 1 行："))) << c.what << ": with the reader's reason";
        }
        // The could-not-save line appears for the full disk and for the rewritten file, but not
        // for the failed save under another name.
        EXPECT_EQ(host.app.transcript().contains(u("未能保存:") + u(c.path)), c.diskFull || c.rewrittenMeanwhile)
            << c.what;
        // good.dxf is written again after the other program's bytes replaced it, so any case after
        // this one opens a real drawing.
        if (c.rewrittenMeanwhile)
            test::writeSheetDrawing(host.home, QStringLiteral("d:\\s\\good.dxf"), QString(), {100, 100, 0});
    }
}

// Names go with their drawing: a batch of drawings that each take half the
// names the program holds (lowered here) opens every one, and a drawing of
// more names than it holds is named with that bound.
TEST(FolderBatch, DrawingsOfManyNamesEachOpenInTurn)
{
    test::CadHost host;
    // Each drawing of the first five takes 60 names, half of the 120 the lowered bound leaves
    // free.
    constexpr int kHalf = 60;
    struct Restore {
        // Resets the process-wide name limit when the test ends, even when an ASSERT leaves early.
        ~Restore() { cad::EntityName::setLimitForTest(4194304); }
    } restore;
    // Writes a DXF holding one LINE per name, each on its own layer L<i> counted from first, so no
    // layer name repeats across drawings.
    const auto drawing = [&](const char* path, int names, int first) {
        QByteArray bytes = test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}});
        for (int i = first; i < first + names; ++i)
            bytes += test::dxfGroups({{0, "LINE"}, {8, "L" + QByteArray::number(i)}, {11, "1.0"}});
        touch(host.home.path(u(path)), bytes + test::dxfGroups({{0, "ENDSEC"}, {0, "EOF"}}));
    };
    // a first drawing closed in a small pool gives back what earlier ones left
    cad::EntityName::setLimitForTest(cad::EntityName::held() + 2 * kHalf);
    // Opening and closing a one-name drawing under a small bound gives back what earlier drawings
    // left. Only after that is held() taken as the base for the limit.
    drawing("d:\\n\\f0.dxf", 1, -1);
    ASSERT_EQ(visitDrawing(host.app, u("d:\\n\\f0.dxf"), [](cad::Document&) { return VisitEnd::Close; }), Visited::Done);
    // Every later drawing thus has exactly 120 names free: f1 to f5 need 300 together, so they
    // open only if each visit gives its names back on closing.
    const quint32 limit = cad::EntityName::held() + 2 * kHalf;
    cad::EntityName::setLimitForTest(limit);
    const struct {
        const char* path;
        int names;
        Visited visited;
    } cases[] = {
        {"d:\\n\\f1.dxf", kHalf, Visited::Done},         {"d:\\n\\f2.dxf", kHalf, Visited::Done},
        {"d:\\n\\f3.dxf", kHalf, Visited::Done},         {"d:\\n\\f4.dxf", kHalf, Visited::Done},
        {"d:\\n\\f5.dxf", kHalf, Visited::Done},         {"d:\\n\\over.dxf", 2 * kHalf + 1, Visited::NotOpened},
        {"d:\\n\\after.dxf", 2 * kHalf - 10, Visited::Done},
    };
    // first advances by each drawing's count: f1 uses L0 to L59, f2 uses L60 to L119, and so on.
    int first = 0;
    for (const auto& c : cases) {
        drawing(c.path, c.names, first);
        first += c.names;
    }
    for (const auto& c : cases) {
        host.app.clearRecords();
        // over.dxf needs 121 names, one past the 120 free, and must not open. after.dxf needs 110
        // and must open, which shows the failed open gave back what it took.
        const Visited visited = visitDrawing(host.app, u(c.path), [](cad::Document&) { return VisitEnd::Save; });
        // The transcript is printed so that a failed open shows its reason.
        EXPECT_EQ(visited, c.visited) << c.path << ": " << host.app.transcript().toStdString();
        if (c.visited == Visited::NotOpened) {
            // The message names the path and, inside the parentheses, the number of the bound.
            EXPECT_TRUE(host.app.transcript().contains(u("无法打开图形文件: ") + u(c.path) + u("（"))
                        && host.app.transcript().contains(QString::number(limit)))
                << "the bound named: " << host.app.transcript().toStdString();
        }
    }
}

// The closing message counts what went wrong instead of the success text.
TEST(FolderBatch, ClosingTextCountsDrawingsNotOpenedOrSaved)
{
    const struct {
        const char* what;
        std::vector<Visited> visits;
        // An empty text means the tally counts no trouble; "none" shows that no visits count as
        // all done.
        const char* text; // "" for the caller's success text
    } cases[] = {
        {"all done", {Visited::Done, Visited::Done}, ""},
        {"none", {}, ""},
        {"one not opened", {Visited::Done, Visited::NotOpened}, "共有1个图形文件未能打开！"},
        {"two not saved", {Visited::NotSaved, Visited::Done, Visited::NotSaved}, "共有2个图形文件未能保存！"},
        {"both", {Visited::NotOpened, Visited::NotSaved, Visited::NotOpened}, "共有2个图形文件未能打开，1个图形文件未能保存！"},
    };
    for (const auto& c : cases) {
        BatchTally tally;
        for (Visited v : c.visits)
            tally.add(v);
        // allDone holds exactly when the case has no trouble text.
        EXPECT_EQ(tally.allDone(), *c.text == 0) << c.what;
        if (*c.text) {
            EXPECT_EQ(batchTroubleText(tally), u(c.text)) << c.what;
        }
    }

    // SavedAsDxf counts as done, yet withDxfCount puts a line counting the two DXF saves before
    // the success text, joined by the given "\r\n".
    BatchTally asDxf;
    for (Visited v : {Visited::SavedAsDxf, Visited::Done, Visited::SavedAsDxf})
        asDxf.add(v);
    EXPECT_TRUE(asDxf.allDone());
    EXPECT_EQ(withDxfCount(u("已经完成该操作!"), asDxf, u("\r\n")),
              u("共有2个 DWG 图形已另存为同名 DXF 图形。\r\n已经完成该操作!"));
    // With no DXF saves, the success text comes back unchanged.
    EXPECT_EQ(withDxfCount(u("已经完成该操作!"), BatchTally{}, u("\r\n")), u("已经完成该操作!"));
}
