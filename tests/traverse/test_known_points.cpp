/*
 * Tests the known-point lookup behind Label39_DblClick. It reads the list file named by the 已知点成果
 * setting and fills coordinates for the points typed in the sheet's fourteen known cells. Lookup
 * prepares a home whose list file holds the given GBK text, or has no file for a null pointer, and
 * then runs the lookup on its sheet. List lines are blank-separated name, x, y and h, and names
 * match whatever their case. Station points take x, y and h; orientation points take x and y.
 */
#include "traverse/known_points.h"
#include "traverse/sheet.h"

#include "platform/paths.h"
#include "test_support.h"

#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;

namespace {

// A home whose known-point list (d:\yzdcg.txt) holds text; null text: no file.
struct Lookup {
    test::TempHome home;
    TraverseSheet sheet;
    QString file = QStringLiteral("d:\\yzdcg.txt");

    explicit Lookup(const char* text)
    {
        home.context.setSheet(&sheet);
        // The path is stored with blanks around it, but the lookup still finds the file and the
        // error text names it without them.
        home.settings.writeRaw(QStringLiteral("已知点成果="), QStringLiteral("  ") + file + QStringLiteral(" "));
        // The d: folder must exist before the list file can be written in it.
        QDir().mkpath(paths::resolve(QStringLiteral("d:\\")));
        if (text)
            test::writeGbk(paths::resolve(file), QString::fromUtf8(text));
    }
    void run() { Label39_DblClick(home.context); }
    QStringList known() const
    {
        QStringList l;
        for (int i = 0; i < 14; ++i)
            l << sheet.knownText(i);
        return l;
    }
};

QStringList cells(std::initializer_list<const char*> texts)
{
    QStringList l;
    for (const char* t : texts)
        l << QString::fromUtf8(t);
    return l;
}

} // namespace

TEST(KnownPointLookup, FillsByNameWhateverTheCase)
{
    // In the all-four case B appears twice, and its later line fills both the start station b and
    // the end station B, leaving the field 13 unused. Tab-separated or blank-first files match
    // nothing, so the stale x stays.
    const struct {
        const char* name;
        const char* file;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"station typed in lower case", "K12 534456.528 2550356.868 100\r\n",
         cells({"", "", "", "k12 ", "", "", "", "", "", "", "", "", "", ""}),
         cells({"", "", "", "k12 ", "534456.528", "2550356.868", "100", "", "", "", "", "", "", ""})},
        {"file name in lower case matches too", "k12 1 2 3\r\n",
         cells({"", "", "", "K12", "", "", "", "", "", "", "", "", "", ""}),
         cells({"", "", "", "K12", "1", "2", "3", "", "", "", "", "", "", ""})},
        {"two fields empty the others", "  K12   534456.528  \r\n",
         cells({"", "", "", "K12", "x", "y", "h", "", "", "", "", "", "", ""}),
         cells({"", "", "", "K12", "534456.528", "", "", "", "", "", "", "", "", ""})},
        {"a later duplicate wins", "K12 1 2 3\r\nK12 4 5 6\r\nK13 7 8 9\r\n",
         cells({"", "", "", "K12", "", "", "", "", "", "", "", "", "", ""}),
         cells({"", "", "", "K12", "4", "5", "6", "", "", "", "", "", "", ""})},
        {"an empty line ends the list", "K1 1 2 3\r\n   \r\nK12 4 5 6\r\n",
         cells({"K1", "", "", "K12", "", "", "", "", "", "", "", "", "", ""}),
         cells({"K1", "1", "2", "K12", "", "", "", "", "", "", "", "", "", ""})},
        {"tabs do not separate", "K12\t1\t2\t3\r\n",
         cells({"", "", "", "K12", "x", "", "", "", "", "", "", "", "", ""}),
         cells({"", "", "", "K12", "x", "", "", "", "", "", "", "", "", ""})},
        {"all four, orientation points take no height", "A 1 2 3\r\nB 4 5 6\r\nD 7 8 9\r\nB 10 11 12 13\r\n",
         cells({"a", "", "", "b", "", "", "", "D", "", "", "B", "", "", "h"}),
         cells({"a", "1", "2", "b", "10", "11", "12", "D", "7", "8", "B", "10", "11", "12"})},
        {"an empty name never matches", "导线1 1 2 3\r\n",
         cells({"", "x", "", "导线1", "", "", "", "", "", "", "", "", "", ""}),
         cells({"", "x", "", "导线1", "1", "2", "3", "", "", "", "", "", "", ""})},
        {"first line empty", "\r\nK12 1 2 3\r\n",
         cells({"", "", "", "K12", "x", "", "", "", "", "", "", "", "", ""}),
         cells({"", "", "", "K12", "x", "", "", "", "", "", "", "", "", ""})},
    };
    // Each case sets all fourteen cells, runs the lookup and compares them all. A matched point
    // gets its coordinates, with fields missing from its line set empty, and keeps its name as
    // typed. Unmatched points keep their cells, and a success shows no message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lookup l(c.file);
        for (int i = 0; i < 14; ++i)
            l.sheet.setKnownText(i, c.before[i]);
        l.run();
        EXPECT_EQ(l.known(), c.after);
        EXPECT_TRUE(l.home.ui.messages().isEmpty());
    }
}

TEST(KnownPointLookup, FailuresAreReported)
{
    {
        // Without the list file, one critical message names the trimmed path and the expected line
        // format.
        Lookup l(nullptr);
        l.sheet.setKnownText(StartStation.name, QStringLiteral("K12"));
        l.run();
        const QJsonArray m = l.home.ui.messages();
        ASSERT_EQ(m.size(), 1);
        const QJsonObject o = m[0].toObject();
        EXPECT_EQ(o[QStringLiteral("text")].toString(),
                  QStringLiteral("不能找到 d:\\yzdcg.txt的成果文件！请在系统设定中设定已知点成果表的目录。\r"
                                 "如果要让程序自动录入坐标和高程，请建立以上文件。\r文件的格式为 点名 X坐标 Y坐标 高程"));
        EXPECT_EQ(o[QStringLiteral("title")].toString(), QStringLiteral("错误"));
        EXPECT_EQ(o[QStringLiteral("icon")].toString(), QStringLiteral("critical"));
    }
    {
        // An empty list file gives the generic fatal-error text instead, titled 错误, even with no
        // point name set.
        Lookup l("");
        l.run();
        const QJsonArray m = l.home.ui.messages();
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("未知的致命错误！！"));
        EXPECT_EQ(m[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("错误"));
    }
}
