// 合并平差文档 on documents a word processor formatted: python-docx writes
// two (bold and sized runs, list and clashing styles, numbering, a bordered
// table, a header, a picture each), the command merges the second into the
// first, the host saves it over its original, and python-docx and
// LibreOffice read the result independently.
#include "exchange/word_documents.h"

#include "platform/doc/docx.h"
#include "platform/doc/host.h"

#include "../support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace kelvor;
using kelvor::test::u;

namespace {

const QString Fixture = QStringLiteral(KELVOR_TEST_DIR "/fixtures/formatted_docx.py");

// Runs the fixture script; what it printed, or why it could not run.
QString script(const QStringList& arguments, bool* ok)
{
    return test::pythonScript(Fixture, arguments, ok);
}

// a.docx open in the running host with the cursor at its end, b.docx merged
// into it by the command, and the result saved over a.docx; its path.
QString mergedAndSaved(test::TempHome& home, QString* story)
{
    const QString folder = home.path(u("d:\\docs"));
    bool ok = false;
    const QString said = script({QStringLiteral("make"), folder}, &ok);
    if (!ok) {
        ADD_FAILURE() << "python-docx could not write the documents: " << said.toStdString();
        return QString();
    }
    doc::Hosts hosts(&home.ui);
    doc::Instance running(hosts.shared());
    hosts.setRunning(&running);
    home.context.setOffice(&hosts);
    doc::Document& target = running.open(u("d:\\docs\\a.docx"));
    EXPECT_FALSE(target.lossy) << "a python-docx document keeps all it holds";
    target.select(target.length() - 1, target.length() - 1);
    test::writeGbkLines(home.path(u("d:\\seq.txt")), {u("b")});
    home.answerOpen({u("d:\\seq.txt")});
    home.answer(u("folder"), u("d:\\docs"));
    exchange::hebingworddoc_Click(home.context);
    *story = target.content().text();
    doc::writeDocx(target.path, target);
    return home.path(target.path);
}

} // namespace

TEST(WordFormatting, MergedDocumentKeepsBothDocumentsFormatting)
{
    test::TempHome home;
    QString story;
    const QString merged = mergedAndSaved(home, &story);
    ASSERT_FALSE(merged.isEmpty());
    // The model's story: b after a page break at a's end.
    EXPECT_EQ(story, u("粗体甲斜体甲\r项目甲\r编号甲\r注记甲\r点名\aX\a\aK甲\a1.000\a\a\r尾甲\f"
                       "粗体乙斜体乙\r项目乙\r编号乙\r注记乙\r点名\aX\a\aK乙\a1.000\a\a\r尾乙\r\r"));
    bool ok = false;
    const QString problems = script({QStringLiteral("check"), merged}, &ok);
    EXPECT_TRUE(ok) << "python-docx reads back:\n" << problems.toStdString();
}

TEST(WordFormatting, MergedDocumentPassesLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice not installed: LibreOffice's conversion of the merged document is not checked";
    test::TempHome home;
    QString story;
    const QString merged = mergedAndSaved(home, &story);
    ASSERT_FALSE(merged.isEmpty());
    const QString out = home.path(u("converted"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + home.path(u("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text"),
                      QStringLiteral("--outdir"), out, merged});
    ASSERT_TRUE(p.waitForFinished(300000)) << "LibreOffice did not finish"; // a first start is slow on a busy machine
    const QString said = QString::fromUtf8(p.readAll());
    QFile text(out + u("/a.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << "LibreOffice converted nothing: " << said.toStdString();
    const QString converted = QString::fromUtf8(text.readAll());
    for (const QString& expected : {u("粗体甲斜体甲"), u("项目甲"), u("K甲"), u("粗体乙斜体乙"), u("注记乙"), u("K乙"), u("尾乙")})
        EXPECT_TRUE(converted.contains(expected)) << expected.toStdString() << " in " << converted.toStdString();
}
