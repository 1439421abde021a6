// The drawing's undo history: one step per command, of the command line or
// of the toolbox, taken back by U and UNDO n and given back by REDO.
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/model/undo.h"
#include "cad_host.h"
#include "heap_bytes.h"
#include "platform/commands.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

struct Host : test::CadHost {
    // Opens a copy of a fixture drawing.
    Document& open(const QString& fixture)
    {
        // The copy goes to a fixed name in the host's home, so the old file is removed first:
        // QFile::copy does not overwrite an existing file.
        const QString path = home.path(QStringLiteral("drawing.dxf"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(test::fixture(fixture), path)) << fixture.toStdString();
        return app.DocumentsOpen(path);
    }
    // The text goes through the active document's command line, where "\r" stands for Enter at
    // each prompt.
    void type(const QString& text) { app.runCommandText(app.ActiveDocument(), text); }
    QByteArray bytes() { return dxfBytes(doc()); }
    // The saved drawing less its handle seed: handles of entities made and
    // taken back are not given out again.
    QByteArray bytesButSeed()
    {
        QByteArray b = bytes();
        // The pattern is 16 bytes, so the seed's value starts at at+16, and searching from at+17
        // finds the end of the value line. For example, with at = 100 and a value of "2A0" at 116
        // to 118, the removal takes 19 bytes and keeps the value line's closing CRLF. Without a
        // match the bytes come back unchanged.
        const qsizetype at = b.indexOf("$HANDSEED\r\n  5\r\n");
        if (at >= 0)
            b.remove(at, b.indexOf("\r\n", at + 17) - at);
        return b;
    }
};

// Runs body as the toolbox runs a command: one step of the history.
void toolbox(Host& h, std::function<void(Document&)> body)
{
    // A fresh registry is made on each call, and body is captured by reference, so it must outlive
    // the run, which ends before toolbox returns. ASSERT_TRUE returns from this void helper on
    // failure.
    CommandRegistry registry;
    registry.add(QStringLiteral("cmd"), [&](Context& ctx) { body(ctx.cad()->ActiveDocument()); });
    ASSERT_TRUE(registry.run(QStringLiteral("cmd"), h.context));
}

// The handles of the entities of the named blocks: those the drawing answers.
std::set<quint64> blockHandles(Document& doc)
{
    // The set holds handles from every block, model space included if doc.blocks() lists it, so
    // the tests below can check which handles findHandle still answers at a given moment.
    std::set<quint64> out;
    for (Block* b : doc.blocks())
        for (Entity* e : b->entities())
            out.insert(e->handleValue());
    return out;
}

} // namespace

TEST(CadUndo, EraseAllThenUGivesBackEveryEntityByteForByte)
{
    // Two fixtures run through the same check, each with a fresh host, so no history carries over
    // from one to the next.
    for (const char* fixture : {"fixtures/cad_sample.dxf", "fixtures/cad_foreign.dxf"}) {
        Host h;
        Document& doc = h.open(QString::fromUtf8(fixture));
        const int count = doc.ModelSpace().Count();
        ASSERT_GT(count, 0) << fixture;
        // Locked or frozen layers would keep some entities out of ERASE ALL, and then the count
        // check and the byte comparison would no longer cover the whole drawing.
        for (Layer& l : doc.Layers().items()) // every entity may go
            l.Lock = l.Freeze = false;
        const QByteArray before = h.bytes();
        // The first entity's handle is kept, so it can be checked as gone after the erase and
        // answering again after U.
        const quint64 first = doc.ModelSpace().Item(0)->handleValue();
        h.type(QStringLiteral("ERASE\rALL\r\r"));
        EXPECT_EQ(doc.ModelSpace().Count(), 0) << fixture;
        EXPECT_EQ(doc.findHandle(first), nullptr) << fixture;
        EXPECT_TRUE(doc.isGone(first)) << fixture;
        // The found count printed by the selection must equal the entity count, so every entity
        // was selected.
        EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("找到 %1 个").arg(count))) << fixture;
        h.type(QStringLiteral("U\r"));
        EXPECT_EQ(doc.ModelSpace().Count(), count) << fixture;
        EXPECT_EQ(h.bytes(), before) << fixture;
        // the entities answer their handles again, and REDO erases them anew
        EXPECT_NE(doc.findHandle(first), nullptr) << fixture;
        EXPECT_FALSE(doc.isGone(first)) << fixture;
        h.type(QStringLiteral("REDO\r"));
        EXPECT_EQ(doc.ModelSpace().Count(), 0) << fixture;
    }
}

TEST(CadUndo, UndoThreeThenRedoGivesBackAllThree)
{
    Host h;
    Entity* line = h.ms().AddLine({0, 0, 0}, {10, 0, 0});
    // The seed is left out here because the three commands below take handles, and undoing them
    // does not give those handles back. The REDO check uses the full bytes, since REDO restores
    // the seed as well.
    const QByteArray start = h.bytesButSeed();
    h.type(QStringLiteral("PLINE\r0,0\r5,5\r\r"));
    h.type(QStringLiteral("CIRCLE\r1,1\r2\r"));
    // handent resolves the line's handle into a selection, and the move from 0,0 to 0,3 gives the
    // line its visible change of y.
    h.type(QStringLiteral("MOVE\r(handent \"%1\")\r\r0,0\r0,3\r").arg(line->Handle()));
    const QByteArray done = h.bytes();
    ASSERT_EQ(h.ms().Count(), 3);
    // One UNDO with a count of 3 takes back the PLINE, the CIRCLE and the MOVE as three steps,
    // leaving only the line added directly through the API.
    h.type(QStringLiteral("UNDO\r3\r"));
    EXPECT_EQ(h.ms().Count(), 1);
    EXPECT_EQ(h.bytesButSeed(), start);
    // A single REDO gives back all three steps that the single UNDO took.
    h.type(QStringLiteral("REDO\r"));
    EXPECT_EQ(h.bytes(), done);
    // a second REDO has nothing left; a new change after UNDO empties it
    h.type(QStringLiteral("REDO\r"));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("没有可重做的操作。")));
    // After U takes back the MOVE, the new CIRCLE clears the redo list, so the REDO that follows
    // has nothing to give. That leaves 4 entities (line, polyline, circle, new circle) with the
    // line back at y = 0.
    h.type(QStringLiteral("U\rCIRCLE\r9,9\r1\rREDO\r"));
    EXPECT_EQ(h.ms().Count(), 4) << "the MOVE taken back stays taken back";
    EXPECT_DOUBLE_EQ(line->StartPoint().y, 0);
    EXPECT_EQ(h.doc().history().redoable(), 0);
}

TEST(CadUndo, UndoTakesAWholeCountAndAsksAgainForAnyOther)
{
    const struct {
        const char* what;
        QString answers;
        // left is the circle count after the answers, and reasks is how many times the
        // positive-integer message is printed.
        int left; // of three circles
        int reasks;
    } cases[] = {
        {"Enter takes back one", QStringLiteral("\r"), 2, 0},
        {"a whole count written as a real", QStringLiteral("2.0\r"), 1, 0},
        {"none, a part and junk are asked again", QStringLiteral("0\r1.5\rx\r1e0\r"), 2, 3},
    };
    for (const auto& c : cases) {
        Host h;
        // Three CIRCLE commands make three steps, so a count of n leaves 3 - n circles.
        h.type(QStringLiteral("CIRCLE\r0,0\r1\rCIRCLE\r5,5\r1\rCIRCLE\r9,9\r1\r"));
        // In the third case, 0, 1.5 and x are each rejected, giving 3 reasks. Then 1e0 is accepted
        // as 1, so 2 circles remain.
        h.type(QStringLiteral("UNDO\r") + c.answers);
        EXPECT_EQ(h.ms().Count(), c.left) << c.what;
        EXPECT_EQ(h.app.transcript().count(QStringLiteral("需要正整数。\r\n")), c.reasks) << c.what;
    }
}

TEST(CadUndo, OneUTakesBackAWholeToolboxCommand)
{
    Host h;
    Document& doc = h.open(QStringLiteral("fixtures/cad_sample.dxf"));
    const QByteArray before = h.bytesButSeed();
    // a toolbox command as the registry runs it: many changes, a command
    // text of its own in the middle, a layer made
    CommandRegistry registry;
    // The body mixes a layer add, per-entity colour and move calls, a command sent through
    // SendCommand and a delete. The test checks that all of them fold into one history step named
    // after the registry command.
    registry.add(QStringLiteral("批量改色"), [](Context& ctx) {
        Document& d = ctx.cad()->ActiveDocument();
        d.Layers().Add(QStringLiteral("批量"));
        for (Entity* e : d.ModelSpace().entities())
            attempt([&] { e->setColor(3); });
        // The command text sent from inside the toolbox body adds no step of its own; the steps()
        // check below expects 1.
        d.SendCommand(QStringLiteral("CIRCLE\r0,0\r5\r"));
        for (Entity* e : d.ModelSpace().entities())
            attempt([&] { e->Move({0, 0, 0}, {1, 2, 0}); });
        // Item(0) is looked up after the circle was added and after every entity was moved, so one
        // of the moved entities is deleted within the same step.
        d.ModelSpace().Item(0)->Delete();
    });
    ASSERT_TRUE(registry.run(QStringLiteral("批量改色"), h.context));
    // The full drawing must have changed, or the restore check below would pass trivially.
    EXPECT_NE(h.bytesButSeed(), before);
    EXPECT_EQ(doc.history().steps(), 1);
    h.type(QStringLiteral("U\r"));
    EXPECT_EQ(h.bytesButSeed(), before);
    // named by the toolbox's own name, not by the command text it ran
    EXPECT_TRUE(h.app.transcript().endsWith(QStringLiteral("已放弃：批量改色\r\n"))) << h.app.transcript().toStdString();
    // The layer made inside the step is removed by U, not left behind empty.
    EXPECT_FALSE(doc.Layers().contains(QStringLiteral("批量")));
}

TEST(CadUndo, PeditUndoTakesBackItsLastEdit)
{
    Host h;
    Entity* p = h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10});
    // Inside PEDIT, C closes the polyline and W sets a 0.5 width. PEDIT's own U takes back only
    // the width, and the last Enter ends the command.
    h.type(QStringLiteral("PEDIT\r(handent \"%1\")\rC\rW\r0.5\rU\r\r").arg(p->Handle()));
    EXPECT_TRUE(p->Closed()) << "the close stays";
    EXPECT_DOUBLE_EQ(p->ConstantWidth(), 0) << "the width is taken back";
    // O opens the polyline and the first U reopens nothing but restores the close. The further Us
    // reach past the start of this PEDIT session, which prints the all-undone message instead of
    // touching the earlier command.
    h.type(QStringLiteral("PEDIT\r(handent \"%1\")\rO\rU\rU\rU\r\r").arg(p->Handle()));
    EXPECT_TRUE(p->Closed());
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("所有操作都已放弃。")));
}

TEST(CadUndo, KeptAcrossASaveDroppedWhenTheDrawingCloses)
{
    Host h;
    h.type(QStringLiteral("CIRCLE\r0,0\r1\r"));
    // Saving must not clear the history: the U that follows still takes back the circle drawn
    // before the save.
    h.doc().SaveAs(h.home.path(QStringLiteral("kept.dxf")));
    h.type(QStringLiteral("U\r"));
    EXPECT_EQ(h.ms().Count(), 0);
    // REDO before Close leaves one step and nothing redoable. Close has to clear both, so the
    // checks below are not trivially true.
    h.type(QStringLiteral("REDO\r"));
    Document& first = h.doc();
    first.Close();
    EXPECT_EQ(first.history().steps(), 0);
    EXPECT_EQ(first.history().redoable(), 0);
}

TEST(CadUndo, EscMidCommandLeavesNothingHalfMade)
{
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"PLINE after three points", QStringLiteral("PLINE\r0,0\r5,0\r5,5\r")},
        {"CIRCLE after its centre", QStringLiteral("CIRCLE\r3,3\r")},
        {"MOVE after its base point", QStringLiteral("MOVE\rALL\r\r0,0\r")},
        {"COPY after its base point", QStringLiteral("COPY\rALL\r\r0,0\r")},
        {"ROTATE after its base point", QStringLiteral("ROTATE\rALL\r\r0,0\r")},
        {"SCALE after its base point", QStringLiteral("SCALE\rALL\r\r0,0\r")},
        {"MIRROR before erase source", QStringLiteral("MIRROR\rALL\r\r0,0\r0,1\r")},
        {"ERASE in its selection", QStringLiteral("ERASE\rALL\r")},
        {"EXPLODE in its selection", QStringLiteral("EXPLODE\rALL\r")},
        {"DIST after one point", QStringLiteral("DIST\r0,0\r")},
    };
    for (const auto& c : cases) {
        Host h;
        // Two entities give the MOVE, COPY, ROTATE, SCALE, MIRROR, ERASE and EXPLODE cases
        // something to select with ALL.
        h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10});
        h.ms().AddCircle({20, 0, 0}, 2);
        const QByteArray before = h.bytes();
        // The step count is read after the API additions, so any step those added is already
        // counted.
        const int steps = h.doc().history().steps();
        // The esc answer is set before each text, which stops partway through its command. Each
        // case needs the drawing's bytes and step count unchanged, with the transcript ending in
        // the cancel marker.
        h.answer(QStringLiteral("esc"));
        h.type(c.text);
        EXPECT_EQ(h.bytes(), before) << c.what;
        EXPECT_EQ(h.doc().history().steps(), steps) << c.what;
        EXPECT_TRUE(h.app.transcript().endsWith(QStringLiteral("*取消*\r\n"))) << c.what;
    }
}

TEST(CadUndo, HistoryOfSmallCommandsKeepsOnlyWhatTheyTouched)
{
    Host h;
    std::vector<Entity*> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back(h.ms().AddLine({double(i), 0, 0}, {double(i), 1, 0}));
    // Clearing after the 2000 additions keeps their records out of the heap measure below.
    h.doc().history().clear();
    // A move by 0,0 runs the command line once, so anything it sets up on first use is allocated
    // before the heap is measured.
    h.type(QStringLiteral("MOVE\r(handent \"%1\")\r\r0,0\r0,0\r").arg(lines[0]->Handle())); // the command line warmed
    h.doc().history().clear();
    // The transcript grows with every command; clearing it here and after each move keeps its text
    // out of the heap difference.
    h.app.clearRecords();
    const size_t heap = test::heapBytes();
    for (int i = 0; i < 100; ++i) {
        // Each MOVE picks a different line by handle, so every step holds one line's coordinates
        // out of the 2000.
        h.type(QStringLiteral("MOVE\r(handent \"%1\")\r\r0,0\r1,0\r").arg(lines[size_t(i)]->Handle()));
        h.app.clearRecords();
    }
    EXPECT_EQ(h.doc().history().steps(), 100);
    // one entity's coordinates a step, not the drawing's
    EXPECT_LT(test::heapBytes() - heap, size_t(100 * 1024));
    // All 100 moves are taken back: line i returns to x = i, checked at both ends.
    h.type(QStringLiteral("UNDO\r100\r"));
    EXPECT_DOUBLE_EQ(lines[0]->StartPoint().x, 0);
    EXPECT_DOUBLE_EQ(lines[99]->StartPoint().x, 99);
}

TEST(CadUndo, BlocksAndGroupsACommandMadeOrRemovedGoAndComeBack)
{
    const auto writePart = [](Host& h) {
        // A separate Document is built and written to part.dxf, so INSERT reads a drawing file
        // carrying its own layer and an INSBASE of 2,1,0.
        Document part;
        part.Layers().Add(QStringLiteral("界址线"));
        part.ModelSpace().AddLine({0, 0, 0}, {4, 3, 0})->setLayer(QStringLiteral("界址线"));
        part.SetVariable(QStringLiteral("INSBASE"), QVariantList{2.0, 1.0, 0.0});
        writeDxf(part, h.home.path(QStringLiteral("part.dxf")));
    };
    const auto insertPart = [](Host& h) {
        // The file path is the block name's source, 5,5 is the insertion point, and the three
        // Enters take the defaults of the remaining prompts.
        h.type(QStringLiteral("INSERT\r%1\r5,5\r\r\r\r").arg(h.home.path(QStringLiteral("part.dxf"))));
    };
    const struct {
        const char* what;
        std::function<void(Host&)> before, command;
    } cases[] = {
        {"INSERT of a drawing file: its block and layer", writePart, insertPart},
        {"INSERT of a drawing file redefining a block of its name",
         [&](Host& h) {
             writePart(h);
             // A block already named part, holding a circle, exists before the INSERT, so the
             // insert redefines it. U must then bring back the circle-only definition.
             h.doc().BlocksAdd({1, 1, 0}, QStringLiteral("part")).AddCircle({0, 0, 0}, 2);
         },
         insertPart},
        {"purge of an unused block and the layer only it used",
         [](Host& h) {
             h.doc().Layers().Add(QStringLiteral("符号"));
             Block& b = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("unused"));
             b.AddLine({0, 0, 0}, {1, 1, 0})->setLayer(QStringLiteral("符号"));
             b.AddCircle({0, 0, 0}, 1);
             Block& kept = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("kept"));
             kept.AddPoint({0, 0, 0});
             // One reference to kept keeps that block and its point out of the purge, while unused
             // and the 符号 layer, used only by unused's line, are purged.
             h.ms().InsertBlock({3, 3, 0}, QStringLiteral("kept"), 1, 1, 1, 0);
         },
         [](Host& h) { toolbox(h, [](Document& d) { d.PurgeAll(); }); }},
        {"a toolbox command making a block and placing it",
         [](Host& h) { h.ms().AddLine({0, 0, 0}, {1, 0, 0}); },
         [](Host& h) {
             toolbox(h, [](Document& d) {
                 d.BlocksAdd({0, 0, 0}, QStringLiteral("CIR")).AddCircle({0, 0, 0}, 0.5);
                 d.ModelSpace().InsertBlock({7, 7, 0}, QStringLiteral("CIR"), 2, 2, 2, 0);
             });
         }},
        {"a toolbox command making a group",
         [](Host& h) {
             h.ms().AddLine({0, 0, 0}, {1, 0, 0});
             h.ms().AddText(QStringLiteral("注记"), {0, 1, 0}, 1);
         },
         [](Host& h) {
             toolbox(h, [](Document& d) { d.GroupsAdd(QStringLiteral("行1")).AppendItems(d.ModelSpace().entities()); });
         }},
        {"a toolbox command adding to a group",
         [](Host& h) {
             Entity* a = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
             h.ms().AddLine({0, 2, 0}, {1, 2, 0});
             // The group starts with one line, and the toolbox step adds every model-space entity
             // to it, the line already in it included.
             h.doc().GroupsAdd(QStringLiteral("行1")).AppendItems({a});
         },
         [](Host& h) {
             toolbox(h, [](Document& d) { d.findGroup(QStringLiteral("行1"))->AppendItems(d.ModelSpace().entities()); });
         }},
    };
    for (const auto& c : cases) {
        Host h;
        c.before(h);
        // History is cleared after setup, so the single U below reaches only the command under
        // test.
        h.doc().history().clear();
        // The start is compared without the seed, because U does not give back handles taken out.
        // The done state is compared whole after REDO.
        const QByteArray start = h.bytesButSeed();
        const std::set<quint64> startHandles = blockHandles(h.doc());
        c.command(h);
        const QByteArray done = h.bytes();
        const std::set<quint64> doneHandles = blockHandles(h.doc());
        // An unchanged drawing here means the command did nothing, so the transcript is printed to
        // show why.
        ASSERT_NE(h.bytesButSeed(), start) << c.what << "\n" << h.app.transcript().toStdString();
        ASSERT_EQ(h.doc().history().steps(), 1) << c.what;
        // every block entity of a moment, and only those, answers its handle
        const auto answering = [&h](const std::set<quint64>& want, const std::set<quint64>& other) {
            for (quint64 x : want)
                if (!h.doc().findHandle(x))
                    return false;
            for (quint64 x : other)
                if (!want.count(x) && h.doc().findHandle(x))
                    return false;
            return true;
        };
        h.type(QStringLiteral("U\r"));
        EXPECT_EQ(h.bytesButSeed(), start) << c.what;
        EXPECT_TRUE(answering(startHandles, doneHandles)) << c.what;
        h.type(QStringLiteral("REDO\r"));
        EXPECT_EQ(h.bytes(), done) << c.what;
        EXPECT_TRUE(answering(doneHandles, startHandles)) << c.what;
        // and once more, for a block or group that went and came back
        h.type(QStringLiteral("U\r"));
        EXPECT_EQ(h.bytesButSeed(), start) << c.what << " (second U)";
    }
}

TEST(CadUndo, ALayerChangeKeepsNoCopyOfTheGroups)
{
    Host h;
    // a sheet's annotation as grouped by a toolbox command: a group a line
    for (int i = 0; i < 2000; ++i)
        h.doc().GroupsAdd(QStringLiteral("行%1").arg(i)).AppendItems({h.ms().AddLine({0, double(i), 0}, {1, double(i), 0})});
    h.doc().history().clear();
    // The first registry run is warmed and its step cleared, so the warm-up layer stays in the
    // drawing but outside the history.
    toolbox(h, [](Document& d) { d.Layers().Add(QStringLiteral("层")); }); // the registry warmed
    h.doc().history().clear();
    const size_t heap = test::heapBytes();
    for (int i = 0; i < 10; ++i)
        toolbox(h, [i](Document& d) { d.Layers().Add(QStringLiteral("层%1").arg(i)); });
    EXPECT_EQ(h.doc().history().steps(), 10);
    // the layers, not 2,000 groups' members ten times over
    EXPECT_LT(test::heapBytes() - heap, size_t(10 * 4096));
    h.type(QStringLiteral("UNDO\r10\r"));
    // UNDO 10 removes the ten new layers and leaves the layer count the drawing had before them,
    // with all 2000 groups still there.
    EXPECT_EQ(h.doc().Layers().Count(), 2);
    EXPECT_EQ(h.doc().groups().size(), 2000u);
}

// Every kind through the transforms and the edits that change coordinates
// with something else: U gives back the drawing bit for bit, whether the
// step kept an entity's coordinates alone or its whole state.
TEST(CadUndo, TransformsAndMixedEditsComeBackBitForBit)
{
    // The drawing holds one entity of many kinds (line, circle, arc, text, mtext, a closed
    // polyline with bulges, a 3D polyline, a point and a block reference) so each transform meets
    // each kind.
    const auto drawing = [](Host& h) {
        Block& ms = h.ms();
        ms.AddLine({0.1, 0.2, 0}, {10.3, 4.7, 0});
        ms.AddCircle({5, 5, 0}, 2.5);
        ms.AddArc({-3, 2, 0}, 1.5, 0.3, 2.9);
        ms.AddText(QStringLiteral("界址点"), {1, 1, 0}, 2)->setColor(1);
        ms.AddMText({4, 8, 0}, 10, QStringLiteral("宗地\\P面积"));
        // test::lw builds a closed lightweight polyline from flat x,y pairs, here with two bulge
        // values.
        test::lw(ms, {0, 0, 7, 1, 9, 6}, true, {0.4, -0.2});
        ms.Add3DPoly({0, 0, 1, 1, 1, 2, 3, 1, 0});
        ms.AddPoint({-1, -1, 0});
        h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("树")).AddCircle({0, 0, 0}, 0.3);
        // The reference is placed with uneven scales 2,1,1 and a rotation of 0.7, so SCALE, ROTATE
        // and MIRROR have a non-trivial insert to change and restore.
        ms.InsertBlock({6, -2, 0}, QStringLiteral("树"), 2, 1, 1, 0.7);
    };
    const struct {
        const char* what;
        std::function<void(Host&)> command;
    } cases[] = {
        {"MOVE ALL", [](Host& h) { h.type(QStringLiteral("MOVE\rALL\r\r0,0\r3.3,-1.7\r")); }},
        {"ROTATE ALL", [](Host& h) { h.type(QStringLiteral("ROTATE\rALL\r\r1,1\r33.3\r")); }},
        {"SCALE ALL", [](Host& h) { h.type(QStringLiteral("SCALE\rALL\r\r1,1\r0.37\r")); }},
        {"MIRROR ALL, the sources erased", [](Host& h) { h.type(QStringLiteral("MIRROR\rALL\r\r0,0\r1,3\rY\r")); }},
        {"a move and a colour of one entity in one command",
         [](Host& h) {
             toolbox(h, [](Document& d) {
                 for (Entity* e : d.ModelSpace().entities()) {
                     e->Move({0, 0, 0}, {1, 1, 0});
                     e->setColor(5);
                 }
             });
         }},
        {"extended data set, then a move",
         [](Host& h) {
             toolbox(h, [](Document& d) {
                 // The application name is registered first, so the 1001 group in the extended
                 // data names a known application. The 1000 string and 1040 real follow it.
                 d.RegisteredApplications().Add(QStringLiteral("SOUTH"));
                 Entity* line = d.ModelSpace().Item(0);
                 line->SetXData({{1001, QStringLiteral("SOUTH")}, {1000, QStringLiteral("JZD")}, {1040, 2.5}});
                 line->Move({0, 0, 0}, {0, 2, 0});
             });
         }},
    };
    for (const auto& c : cases) {
        Host h;
        drawing(h);
        // Clearing after setup leaves the command as the only step. The second U after REDO checks
        // that the restored step can be taken back again.
        h.doc().history().clear();
        const QByteArray start = h.bytesButSeed();
        c.command(h);
        const QByteArray done = h.bytes();
        ASSERT_NE(h.bytesButSeed(), start) << c.what << "\n" << h.app.transcript().toStdString();
        h.type(QStringLiteral("U\r"));
        EXPECT_EQ(h.bytesButSeed(), start) << c.what;
        h.type(QStringLiteral("REDO\r"));
        EXPECT_EQ(h.bytes(), done) << c.what;
        h.type(QStringLiteral("U\r"));
        EXPECT_EQ(h.bytesButSeed(), start) << c.what << " (second U)";
    }
}

// A polyline's vertices gain, lose and regain bulges and widths through its
// members, one command each: after each, it, a copy of it and its save say
// so bit for bit (a -0 bulge kept), and each U gives back the one before.
TEST(CadUndo, BulgesAndWidthsComeAndGoWithTheirVertices)
{
    using Vs = std::vector<Vertex>;
    const struct {
        const char* what;
        std::function<void(Entity&)> edit;
        std::function<void(Vs&)> expect;
    } steps[] = {
        {"a bulge on a bare vertex", [](Entity& e) { e.SetBulge(1, 0.5); }, [](Vs& v) { v[1].bulge = 0.5; }},
        {"the bulge back to 0", [](Entity& e) { e.SetBulge(1, 0); }, [](Vs& v) { v[1].bulge = 0; }},
        {"widths on the last vertex", [](Entity& e) { e.SetWidth(3, 0.25, 0.5); },
         [](Vs& v) { v[3].startWidth = 0.25, v[3].endWidth = 0.5; }},
        {"a vertex added in front", [](Entity& e) { e.AddVertex(0, {-1, -1, 0}); },
         [](Vs& v) { v.insert(v.begin(), Vertex{-1, -1, 0}); }},
        {"a vertex added last", [](Entity& e) { e.AddVertex(5, {9, 9, 0}); },
         [](Vs& v) { v.push_back(Vertex{9, 9, 0}); }},
        {"a -0 bulge", [](Entity& e) { e.SetBulge(2, -0.0); }, [](Vs& v) { v[2].bulge = -0.0; }},
        {"moved", [](Entity& e) { e.Move({0, 0, 0}, {1, 2, 0}); },
         [](Vs& v) {
             // The expected move adds 1 to x and 2 to y on every vertex, matching Move from 0,0 to
             // 1,2.
             for (Vertex& x : v)
                 x.x += 1, x.y += 2;
         }},
        {"a coordinate set", [](Entity& e) { e.setCoordinate(4, {7.5, 0.5, 0}); },
         [](Vs& v) { v[4].x = 7.5, v[4].y = 0.5; }},
        {"all set anew, bare", [](Entity& e) { e.setVertices({{0, 0}, {4, 0}, {4, 3}}); },
         [](Vs& v) { v = {{0, 0}, {4, 0}, {4, 3}}; }},
        {"a constant width", [](Entity& e) { e.setConstantWidth(0.75); },
         [](Vs& v) {
             for (Vertex& x : v)
                 x.startWidth = x.endWidth = 0.75;
         }},
        {"a bulge again, then moved back", [](Entity& e) {
             // The bulge and the move happen in one command, and the move from 1,1 to 0,0
             // subtracts 1 from x and y.
             e.SetBulge(0, -0.25);
             e.Move({1, 1, 0}, {0, 0, 0});
         },
         [](Vs& v) {
             v[0].bulge = -0.25;
             for (Vertex& x : v)
                 x.x -= 1, x.y -= 1;
         }},
    };
    const auto same = [](const Vs& a, const Vs& b) {
        // memcmp compares raw bytes, so a -0.0 bulge differs from 0.0 here even though the two
        // compare equal as doubles.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0;
    };
    Host h;
    // The start is four bare vertices, (0,0), (2,0), (3,1) and (4,4), so index 3 is the last
    // vertex until the additions. After the front and end additions there are six, and index 4 is
    // valid for setCoordinate.
    Entity* e = test::lw(h.ms(), {0, 0, 2, 0, 3, 1, 4, 4});
    h.doc().history().clear();
    // vertices[k] and saved[k] hold the state before step k, with the last entry the state after
    // all steps; the U loop below walks them backwards.
    std::vector<Vs> vertices{e->vertices()};
    std::vector<QByteArray> saved{h.bytesButSeed()};
    for (const auto& s : steps) {
        Vs want = vertices.back();
        s.expect(want);
        // Each edit runs as its own toolbox step, and a copy made inside that same step must carry
        // the same bits. It is deleted before the step ends, so it leaves nothing in the drawing.
        toolbox(h, [&](Document&) {
            s.edit(*e);
            Entity* copy = h.ms().copyOf(*e);
            EXPECT_TRUE(same(copy->vertices(), want)) << s.what << " (the copy)";
            copy->Delete();
        });
        EXPECT_TRUE(same(e->vertices(), want)) << s.what;
        vertices.push_back(want);
        saved.push_back(h.bytesButSeed());
    }
    // saved[2] is the state after the bulge was set to 0.5 and then back to 0. It must equal the
    // untouched start, so a zero bulge is saved as if never set.
    EXPECT_EQ(saved[2], saved[0]) << "a bulge set and taken back is saved as never set";
    // One UNDO with the count of all eleven steps goes back to the start, and one REDO gives all
    // of them back.
    h.type(QStringLiteral("UNDO\r%1\r").arg(std::size(steps)));
    EXPECT_TRUE(same(e->vertices(), vertices.front())) << "UNDO of all";
    h.type(QStringLiteral("REDO\r"));
    EXPECT_TRUE(same(e->vertices(), vertices.back())) << "REDO of all";
    // k runs from the last step down to 0. The U taking back step k must leave the vertices and
    // the save as they were before that step.
    for (size_t k = std::size(steps); k-- > 0;) {
        h.type(QStringLiteral("U\r"));
        EXPECT_TRUE(same(e->vertices(), vertices[k])) << "U of " << steps[k].what;
        EXPECT_EQ(h.bytesButSeed(), saved[k]) << "U of " << steps[k].what;
    }
}

// MOVE ALL and its U keep the coordinates, measured on the heap: well under
// what the drawing itself takes.
TEST(CadUndo, MoveAllAndItsUAddLessThanTheDrawing)
{
    Host h;
    // A MOVE on the empty drawing runs the command line once, so its first-use allocations happen
    // before empty is read.
    h.type(QStringLiteral("MOVE\rALL\r\r0,0\r0,0\r")); // the command line warmed
    const size_t empty = test::heapBytes();
    for (int i = 0; i < 10000; ++i) {
        h.ms().AddLine({double(i), 0, 0}, {double(i), 1, 0});
        h.ms().AddCircle({double(i), 5, 0}, 0.5);
    }
    // Count() is read here, so whatever the list does on a read is done before the heap is
    // measured.
    h.ms().Count(); // the list settled
    h.doc().history().clear();
    // drawing is the heap taken by 10,000 lines and 10,000 circles alone, with history cleared.
    const size_t drawing = test::heapBytes() - empty;
    h.type(QStringLiteral("MOVE\rALL\r\r0,0\r1,1\r"));
    h.type(QStringLiteral("U\r"));
    h.app.clearRecords();
    // signed: the heap may end below where it stood (a cache let go)
    const auto history = qint64(test::heapBytes()) - qint64(empty) - qint64(drawing);
    // The history of MOVE ALL and its U must stay under half of the drawing's own heap.
    EXPECT_LT(history, qint64(drawing / 2)) << "drawing " << drawing << " B, history " << history << " B";
    EXPECT_DOUBLE_EQ(h.ms().Item(0)->StartPoint().x, 0);
}

// Windows after many rounds of ERASE ALL and U with no selection between
// them find what lies inside, once each, and no more.
TEST(CadUndo, AWindowAfterManyErasuresTakenBackFindsWhatIsThere)
{
    Host h;
    for (int i = 0; i < 300; ++i)
        h.ms().AddPoint({double(i % 30), double(i / 30), 0});
    // The window from -1,-1 to 9.5,9.5 covers x 0 to 9 and y 0 to 9, which is 100 points. The U
    // gives them back.
    h.type(QStringLiteral("ERASE\rW\r-1,-1\r9.5,9.5\r\rU\r")); // the index is laid
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("找到 100 个")));
    // Twelve ERASE ALL and U rounds pass with no window selection between them.
    for (int round = 0; round < 12; ++round)
        h.type(QStringLiteral("ERASE\rALL\r\rU\r"));
    // Item 5 is the point at 5,0. Moving it to 105,100 takes it out of the window, so the same
    // window must find 99.
    h.ms().Item(5)->Move({0, 0, 0}, {100, 100, 0});
    h.app.clearRecords();
    h.type(QStringLiteral("ERASE\rW\r-1,-1\r9.5,9.5\r\r"));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("找到 99 个"))) << h.app.transcript().toStdString();
    // The ERASE removes those 99, leaving 300 - 99 = 201.
    EXPECT_EQ(h.ms().Count(), 201);
}

// The list of model space after erasures, their U and REDO, whether it is
// read between them or not: the live entities, once each, as they were made.
TEST(CadUndo, TheListHoldsTheLiveEntitiesInOrderThroughErasuresAndTheirU)
{
    // The points sit at x 0 to 9 on y = 0, so each window takes the points whose x lies strictly
    // inside it, as listed.
    const QString first = QStringLiteral("ERASE\rW\r1.5,-1\r4.5,1\r\r"); // 2, 3, 4
    const QString second = QStringLiteral("ERASE\rW\r3.5,-1\r7.5,1\r\r"); // 5, 6, 7
    const QString last = QStringLiteral("ERASE\rW\r7.5,-1\r9.5,1\r\r"); // 8, 9: the end of the list
    const QString read = QStringLiteral("read");
    const struct {
        const char* what;
        QStringList steps;
    } cases[] = {
        {"two erasures taken back unread", {first, second, "U\r", "U\r", read}},
        {"read between each", {first, read, second, read, "U\r", read, "U\r", read}},
        {"one read, one not", {first, read, second, "U\r", read, "U\r", read}},
        {"taken back, given back, taken back", {first, second, "U\r", "REDO\r", read, "U\r", "U\r", read, "REDO\r", read}},
        {"all, read, then U", {"ERASE\rALL\r\r", read, "U\r", read, first, "U\r", read}},
        {"the end, read, then U", {last, read, "U\r", read}},
        {"the end and the middle", {first, last, read, "U\r", read, "U\r", read}},
        {"a copy taken back", {"COPY\rALL\r\r0,0\r0,5\r\r", "U\r", read, last, read, "U\r", read}},
        {"a copy taken back and given back unread", {"COPY\rALL\r\r0,0\r0,5\r\r", read, "U\r", "REDO\r", read, "U\r", "REDO\r", "U\r", read, "REDO\r", read}},
        {"the end given back and taken back unread", {last, "U\r", "REDO\r", "U\r", read, "REDO\r", "U\r", "REDO\r", read}},
        {"the end picked newest first", {"ERASE\r9,0\r8,0\r\r", "U\r", read}},
        {"the end picked oldest first, read, then U", {"ERASE\r8,0\r9,0\r\r", read, "U\r", read}},
        {"the end taken back after a newer one", {last, "LINE\r0,0\r1,1\r\r", "U\r", "U\r", read}},
    };
    for (const auto& c : cases) {
        Host h;
        std::vector<Entity*> made;
        for (int i = 0; i < 10; ++i)
            made.push_back(h.ms().AddPoint({double(i), 0, 0}));
        h.doc().history().clear();
        // Every step except read is typed. A read compares model space's list against the made
        // entities that are not erased, in order of creation.
        for (const QString& step : c.steps) {
            if (step != read) {
                h.type(step);
                continue;
            }
            // Entities made by COPY or LINE are appended to made when first seen, so they are
            // expected after the original ten.
            for (Entity* e : h.ms().entities()) // what a copy or a drawing command made, at the end
                if (std::ranges::find(made, e) == made.end())
                    made.push_back(e);
            std::vector<Entity*> live;
            std::ranges::copy_if(made, std::back_inserter(live), [](Entity* e) { return !e->isErased(); });
            EXPECT_EQ(h.ms().entities(), live) << c.what;
            EXPECT_EQ(h.ms().Count(), int(live.size())) << c.what;
        }
        // A final count check runs for every case, including any case whose last step is not a
        // read.
        EXPECT_EQ(h.ms().Count(), int(made.size()) - std::ranges::count_if(made, [](Entity* e) { return e->isErased(); })) << c.what;
    }
}

// A bulk step taken back and dropped hands its place on to the next steps,
// small and large, which keep nothing of it.
TEST(CadUndo, StepsAfterADroppedBulkStepHoldOnlyTheirOwn)
{
    Host h;
    for (int i = 0; i < 3000; ++i)
        h.ms().AddPoint({double(i % 60), double(i / 60), 0});
    h.doc().history().clear();
    const QByteArray start = h.bytesButSeed();
    // The CIRCLE after ERASE ALL and U drops the erase from the redo list, and with it the large
    // step.
    h.type(QStringLiteral("ERASE\rALL\r\rU\rCIRCLE\r5,5\r1\r"));
    // A second ERASE ALL is taken back, then the CIRCLE, so nothing is left to undo and the
    // drawing matches the start.
    h.type(QStringLiteral("ERASE\rALL\r\rU\rU\r"));
    EXPECT_EQ(h.ms().Count(), 3000);
    EXPECT_EQ(h.bytesButSeed(), start);
    EXPECT_EQ(h.doc().history().steps(), 0);
    // The REDO gives back the CIRCLE, making 3001 entities, and a new ERASE ALL and U cover all of
    // them.
    h.type(QStringLiteral("REDO\r"));
    EXPECT_EQ(h.ms().Count(), 3001);
    h.type(QStringLiteral("ERASE\rALL\r\r"));
    EXPECT_EQ(h.ms().Count(), 0);
    h.type(QStringLiteral("U\r"));
    EXPECT_EQ(h.ms().Count(), 3001);
    // what the history counts stays within a step of the drawing's records
    EXPECT_LT(h.doc().history().memory(), size_t(3001 * 16 * 4 + 64 * 1024));
}

// Past its bound the history drops its oldest steps and stops growing; the
// command line says so once, and the steps kept still come back exactly.
TEST(CadUndo, TheHistoryStopsAtItsBound)
{
    Host h;
    std::vector<Entity*> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back(h.ms().AddLine({double(i), 0, 0}, {double(i), 1, 0}));
    h.doc().history().clear();
    // With a 64 KiB floor, the 30 rounds below go past the bound, so the oldest steps must be
    // dropped.
    h.doc().history().setLimitFloor(64 << 10); // a quarter of this drawing is more
    const auto moveSome = [&](int round) {
        toolbox(h, [&](Document&) {
            for (size_t i = 0; i < 100; ++i)
                lines[i + size_t(round % 10) * 100]->Move({0, 0, 0}, {0, 1, 0});
        });
    };
    for (int round = 0; round < 30; ++round)
        moveSome(round);
    const size_t heap = test::heapBytes();
    const int steps = h.doc().history().steps();
    EXPECT_LT(steps, 30);
    for (int round = 30; round < 60; ++round)
        moveSome(round);
    // std::min keeps the unsigned difference from wrapping if the heap shrank. Thirty more rounds
    // must add less than 32 KiB.
    EXPECT_LT(test::heapBytes() - std::min(heap, test::heapBytes()), size_t(32 << 10));
    // The limit message must appear once over all 60 rounds, not once per dropped step.
    EXPECT_EQ(h.app.transcript().count(QStringLiteral("撤销记录已达上限，最早的操作已无法放弃。")), 1);
    const QByteArray now = h.bytes();
    moveSome(60);
    // The newest step, round 60, still comes back exactly after the drops.
    h.type(QStringLiteral("U\r"));
    EXPECT_EQ(h.bytes(), now);
    // UNDO asks for more than the history holds, so redoable then counts only the steps that were
    // kept: fewer than 60, more than 1.
    h.type(QStringLiteral("UNDO\r100\r"));
    EXPECT_LT(h.doc().history().redoable(), 60);
    EXPECT_GT(h.doc().history().redoable(), 1);
}

// A command changing thousands of entities has its step cut down as it
// grows: an entity moved, cut down, then coloured in the same command comes
// back whole.
TEST(CadUndo, ALongCommandCutDownAsItGrowsStillComesBackWhole)
{
    Host h;
    for (int i = 0; i < 5000; ++i)
        h.ms().AddLine({double(i), 0, 0}, {double(i), 1, 0});
    h.doc().history().clear();
    const QByteArray start = h.bytesButSeed();
    toolbox(h, [](Document& d) {
        const std::vector<Entity*> all = d.ModelSpace().entities();
        // The first pass moves all 5000 lines, enough for the step to be cut down while the
        // command runs.
        for (Entity* e : all)
            e->Move({0, 0, 0}, {0.5, 0.25, 0});
        for (Entity* e : all) {
            // In the second pass each line gets a colour change and a second move, after its first
            // change may already have been cut down. U must still restore the colour and both
            // moves.
            e->setColor(4);
            e->Move({0, 0, 0}, {1, 0, 0});
        }
    });
    const QByteArray done = h.bytes();
    h.type(QStringLiteral("U\r"));
    EXPECT_EQ(h.bytesButSeed(), start);
    h.type(QStringLiteral("REDO\r"));
    EXPECT_EQ(h.bytes(), done);
}
