// A stand-in for the DWG converter, for the tests of the converter and of
// the windows that wait on it.
#pragma once
#include "cad/cad.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace kelvor::test {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Every fake converter notes its own process id, and those of the
// processes it starts, in the file "pids" beside it.
inline const QByteArray kPrelude = "import { appendFileSync, readFileSync, writeFileSync, writeSync } from 'node:fs';\n"
                                   "import { spawn } from 'node:child_process';\n"
                                   "import { createInterface } from 'node:readline';\n"
                                   "const note = (pid) => appendFileSync(new URL('pids', import.meta.url), pid + '\\n');\n"
                                   "note(process.pid);\n";

// A fake converter in its own folder below home, set as the session's.
struct FakeConverter {
    QString folder;
    FakeConverter(const test::TempHome& home, const QByteArray& script, int timeoutMs)
        : folder(home.path(QStringLiteral("converter")))
    {
        QDir().mkpath(folder);
        writeFile(QDir(folder).filePath(QStringLiteral("dwg2dxf.mjs")), kPrelude + script);
        cad::setDwgConverter({cad::dwgConverter().node, folder, timeoutMs});
    }
    ~FakeConverter()
    {
        cad::stopDwgConverter();
        cad::resetDwgConverter();
    }
    QList<qint64> pids() const
    {
        QList<qint64> out;
        for (const QByteArray& line : test::readBytes(QDir(folder).filePath(QStringLiteral("pids"))).split('\n'))
            if (!line.isEmpty())
                out << line.toLongLong();
        return out;
    }
};

// True once the process is gone or only waits for its parent to reap it
// (its first thread a zombie and no other thread left).
inline bool ended(qint64 pid)
{
    for (int i = 0; i < 300; ++i) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return true;
        const QByteArray stat = f.readAll();
        const qsizetype name = stat.lastIndexOf(')');
        const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (name >= 0 && stat.mid(name + 2, 1) == "Z" && threads.size() <= 1)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Whether the real converter is installed (tools/install-deps.sh), for
// the tests that convert the public DWG drawings.
inline bool converterInstalled()
{
    const cad::DwgConverter c = cad::dwgConverter();
    return !c.node.isEmpty() && QFileInfo::exists(QDir(c.folder).filePath(QStringLiteral("dwg2dxf.mjs")));
}

} // namespace kelvor::test
