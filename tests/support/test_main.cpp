#include "platform/commit_witness.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <gtest/gtest.h>

namespace {

// Where every drawing a test saves is kept for the strict reader's check
// after the run (tests/cad/fixtures/elsewhere_dxf.py check-folder), once per content:
// <sha1>.dxf and <sha1>.txt naming the test that saved it first.
QString savedDrawingsFolder;

void keepSavedDrawing(const QString& target)
{
    QFile saved(target);
    if (!saved.open(QIODevice::ReadOnly)) // bytes kept as written, never read as text
        return;
    const QByteArray bytes = saved.readAll();
    const QString base = savedDrawingsFolder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    if (QFileInfo::exists(base + QLatin1String(".txt")))
        return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QByteArray who = QCoreApplication::applicationName().toUtf8() + ' '
        + (test ? QByteArray(test->test_suite_name()) + '.' + test->name() : QByteArray("(outside a test)")) + ' '
        + QFileInfo(target).fileName().toUtf8() + '\n';
    // Tests save from several threads and programs at once: each copy lands whole.
    for (const auto& [name, content] : {std::pair{base + QLatin1String(".dxf"), bytes}, {base + QLatin1String(".txt"), who}}) {
        QSaveFile copy(name);
        if (copy.open(QIODevice::WriteOnly)) {
            copy.write(content);
            copy.commit();
        }
    }
}

} // namespace

// Every test binary gets a QApplication so that widget tests and Qt's
// event loop work; the platform plugin comes from QT_QPA_PLATFORM.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    savedDrawingsFolder = qEnvironmentVariable("KELVOR_SAVED_DRAWINGS");
    if (!savedDrawingsFolder.isEmpty())
        kelvor::setCommitWitness(keepSavedDrawing);
    return RUN_ALL_TESTS();
}
