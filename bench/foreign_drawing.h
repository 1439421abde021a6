#pragma once
// Drawings as ezdxf writes them (ezdxf_drawing.py beside this file; python3
// with ezdxf), made once into KELVOR_BENCH_FOREIGN (a folder kept between
// runs) or a folder of this run.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace kelvor::bench {

inline QString foreignDrawing(benchmark::State& state, const QString& kind, int count)
{
    static QTemporaryDir scratch;
    const QString kept = qEnvironmentVariable("KELVOR_BENCH_FOREIGN");
    const QDir dir(kept.isEmpty() ? scratch.path() : kept);
    const QString path = dir.filePath(QStringLiteral("%1-%2.dxf").arg(kind).arg(count));
    if (QFile::exists(path))
        return path;
    dir.mkpath(QStringLiteral("."));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(KELVOR_BENCH_DIR "/ezdxf_drawing.py"), kind, QString::number(count), path + ".part"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0 || !QFile::rename(path + ".part", path)) {
        state.SkipWithError("python3 with ezdxf could not write the drawing");
        return {};
    }
    return path;
}

// The kind of a sheet of that many cubic splines ("splines": 2,000).
inline QString splineSheet(int splines)
{
    return splines == 2000 ? QStringLiteral("splines") : QStringLiteral("splines-%1").arg(splines);
}

} // namespace kelvor::bench
