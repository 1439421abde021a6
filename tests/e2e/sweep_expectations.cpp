#include "sweep.h"

namespace kelvor::sweep {

namespace {

Expectation designed(const char* item, const char* check, const char* detail, const char* reason)
{
    return {QString::fromUtf8(item), QLatin1String(check), QString::fromUtf8(detail), false, QString::fromUtf8(reason)};
}

// None is open today; kept so that the next one found is listed the same way.
[[maybe_unused]] Expectation openFault(const char* item, const char* check, const char* detail, const char* reason)
{
    return {QString::fromUtf8(item), QLatin1String(check), QString::fromUtf8(detail), true, QString::fromUtf8(reason)};
}

} // namespace

// Where a broken check is the command's own documented behaviour, or a
// known fault left open for now, it is listed here and nowhere else. Such
// runs are counted apart ("accepted") and do not fail the sweep. Each line:
// item ("*" for every item), check, a text the check's detail must hold
// ("" for any), and why; an open fault's line goes when it is mended.
const std::vector<Expectation>& expectations()
{
    static const std::vector<Expectation> table = {
        designed("dadianshujijianche", kOldChanged, "drives/d/bak1.txt",
                 "its vertex dumps d:\\bak1.txt and d:\\bak2.txt are scratch files emptied as each run starts, so that "
                 "an old dump never stands in for a line the run did not pick"),
        designed("dadianshujijianche", kOldChanged, "drives/d/bak2.txt", "the second vertex dump: as d:\\bak1.txt"),
        designed("fangfano2", kOldChanged, "windir/watch.txt",
                 "an odd vertex count is told with 两点数据不一致或目录选择错误！ and the check goes on to write its "
                 "report, so watch.txt is new although the box is an exclamation"),
        designed("piliangoutcg", kOldChanged, "drives/d/bak1.txt",
                 "its log d:\\bak1.txt is rewritten from empty by each run, one line per document read"),
        designed("piliangoutcg", kOldChanged, "windir/watch.txt",
                 "watch.txt is emptied with the log as the run starts; a document it cannot open is told and passed over"),
        designed("addtujhbgongshipl", kOldChanged, "drives/d/s/a.dxf",
                 "a batch: the drawings before the one without actkf1 got their tables and were saved; the batch stops "
                 "at that one with its message"),
        designed("checkshu", kOldChanged, "drives/d/bakbak1.txt",
                 "its scratch files d:\\bakbak1.txt and d:\\bakbak2.txt are removed as each run starts, before the "
                 "dialog"),
        designed("checkshu", kOldChanged, "drives/d/watch.txt",
                 "the report d:\\watch.txt is written, empty when no line repeats, and 没发现重复数据！ is told with an "
                 "exclamation box"),
        // the folder batches
        designed("addtujhbgongshipl", kOldChanged, "windir/watch.txt",
                 "a folder batch lists the folder's drawings into watch.txt and reads them back before it opens one"),
        designed("cehuigongshidingyi", kOldChanged, "windir/watch.txt", "a folder batch: as addtujhbgongshipl"),
        designed("biaohuitufushu", kOldChanged, "windir/watch.txt", "a folder batch: as addtujhbgongshipl"),
        designed("tongyituyanse", kOldChanged, "windir/watch.txt", "a folder batch: as addtujhbgongshipl"),
        designed("zoomalldwg", kOldChanged, "windir/watch.txt", "a folder batch: as addtujhbgongshipl"),
        designed("zoomalldwg", kOldChanged, "drives/d/s/a.dxf",
                 "a batch: the drawings it could open are saved; one it could not open is named and counted in its "
                 "closing box, which is that failure"),

        // at scale: one box for each entity of model space, highlighted in turn, is what they are for
        designed("ShowHandles", kNeverEnds, "",
                 "it shows a message box with the handle of each entity of model space in turn, so on a survey "
                 "sheet of 200,000 entities its boxes outlast any budget"),
        designed("ShowObjectNames", kNeverEnds, "", "a box with the name of each entity: as ShowHandles"),
        designed("huaoqikuang", kNeverEnds, "",
                 "it shows the feature code of each selected entity in a box of its own; the careful plan selects "
                 "the whole sheet, so its 200,000 boxes outlast the budget as ShowHandles's do"),
        designed("piliangfenfu", kNeverEnds, "",
                 "it writes a sheet file for each selected outline; the careful plan selects the whole sheet, whose "
                 "20,000 polylines all become outlines and so 20,000 files, each written whole and synced"),
        designed("正规分幅", kNeverEnds, "",
                 "a sheet file for each selected outline, named by its sheet number: as piliangfenfu"),

        designed("outputpcynumber", kOldChanged, "windir/watch.txt",
                 "watch.txt is rewritten from empty as the run starts, before the sequence file is read; a sequence "
                 "file of junk is refused before that, one whose documents cannot be opened leaves it empty after "
                 "naming the failure"),
        designed("batoutcgb", kOldChanged, "windir/watch.txt",
                 "watch.txt is opened for writing, its old lines discarded, before any report is read; a report file "
                 "of junk is refused before that, an empty, missing or folder one after"),
    };
    return table;
}

} // namespace kelvor::sweep
