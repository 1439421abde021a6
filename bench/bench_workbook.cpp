// A workbook of 1,000,000 rows (a point list: name, X, Y, H) opened, one
// cell written and saved under a new name, as the sheet host does it; and
// beside it openpyxl doing the same to the same file
// (bench/openpyxl_workbook.py, run by /usr/bin/python3). The host must take
// at most a third of openpyxl's time, and its resident size may grow by at
// most three times the sheet's unzipped XML (the `peak_over_xml` counter).
#include "platform/sheet/sheet_files.h"
#include "platform/zip_package.h"

#include "process_memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace kelvor;

namespace {

constexpr int Rows = 1000000;

// The workbook part names one sheet whose r:id rId1 matches the relationship in
// xl/_rels/workbook.xml.rels, which points at worksheets/sheet1.xml; renaming either side breaks
// the link.
const char* const Workbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"点表\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// The file, written once per run of the binary; the sheet's XML size.
struct Generated {
    // Owns the folder holding points.xlsx and both saved copies; the folder and files go away when
    // the static is destroyed at exit.
    QTemporaryDir dir;
    QString path;
    // Size of sheet1.xml before zipping, the divisor of both peak_over_xml counters.
    qint64 xmlBytes = 0;
};

const Generated& generated()
{
    // The lambda runs once, on first call, so both benchmarks read the same file and the
    // million-row build stays out of their timing loops.
    static Generated g = [] {
        Generated out;
        QByteArray xml;
        // A first guess at the size; appends beyond it still grow the array.
        xml.reserve(qsizetype(Rows) * 110);
        xml += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (int r = 1; r <= Rows; ++r) {
            const QByteArray n = QByteArray::number(r);
            // Names are inline strings, so the package needs no shared-strings part. Row 1 gives
            // A1 = P1.
            xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>P" + n + "</t></is></c>";
            // Row 1 gives B1 3512345.137, C1 512345.071 and D1 40.01. D cycles every 997 rows: r %
            // 997 runs 0 to 996, so H runs 40.00 to 49.96.
            xml += "<c r=\"B" + n + "\"><v>" + QByteArray::number(3512345.0 + r * 0.137, 'f', 3) + "</v></c>";
            xml += "<c r=\"C" + n + "\"><v>" + QByteArray::number(512345.0 + r * 0.071, 'f', 3) + "</v></c>";
            xml += "<c r=\"D" + n + "\"><v>" + QByteArray::number(40.0 + (r % 997) * 0.01, 'f', 2) + "</v></c></row>";
        }
        xml += "</sheetData></worksheet>";
        // Taken from the XML text before it is compressed into the package.
        out.xmlBytes = xml.size();
        out.path = out.dir.filePath(QStringLiteral("points.xlsx"));
        // The five parts written: content types, the root relationships, the workbook, its
        // relationships, and the sheet.
        writeZipPackage(out.path,
                        {{QStringLiteral("[Content_Types].xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                          "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                          "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
                         {QStringLiteral("_rels/.rels"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                         {QStringLiteral("xl/workbook.xml"), Workbook},
                         {QStringLiteral("xl/_rels/workbook.xml.rels"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                         {QStringLiteral("xl/worksheets/sheet1.xml"), xml}});
        return out;
    }();
    return g;
}

void WorkbookOpenEditSave(benchmark::State& state)
{
    const Generated& g = generated();
    const QString saved = g.dir.filePath(QStringLiteral("saved.xlsx"));
    double peakOverXml = 0;
    for (auto _ : state) {
        // The peak is reset and the baseline read before opening, so VmHWM afterwards covers only
        // read, edit and write.
        bench::resetPeakRss();
        const double before = bench::statusKb("VmRSS:");
        sheet::Workbook book = sheet::readWorkbook(g.path);
        book.activeSheet().setCell(2, 2, 12.5);
        sheet::writeWorkbook(book, saved);
        // Converts the peak's rise to bytes and divides by the XML size. For example, 150 MB of
        // XML and a 300 MB rise give 2.0, under the limit of 3.
        peakOverXml = (bench::statusKb("VmHWM:") - before) * 1024 / double(g.xmlBytes);
    }
    state.counters["xml_mb"] = double(g.xmlBytes) / 1e6;
    state.counters["peak_over_xml"] = peakOverXml;
}
// One iteration: a single open, edit and save of the large file is the measurement.
BENCHMARK(WorkbookOpenEditSave)->Unit(benchmark::kSecond)->Iterations(1);

// openpyxl's load, write of one cell and save, timed by the script itself;
// its peak resident size against the sheet's XML.
void OpenpyxlOpenEditSave(benchmark::State& state)
{
    const Generated& g = generated();
    const QString script = QStringLiteral(KELVOR_BENCH_DIR "/openpyxl_workbook.py");
    for (auto _ : state) {
        QProcess p;
        // Arguments: the script, the file to read, and the file to save to.
        p.start(QStringLiteral("/usr/bin/python3"), {script, g.path, g.dir.filePath(QStringLiteral("openpyxl.xlsx"))});
        // Waits with no timeout. A failed start, a crash or a non-zero exit skips the row.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("openpyxl could not run (python3-openpyxl missing?)");
            return;
        }
        // The script prints its own elapsed seconds. With UseManualTime that figure, not the
        // process's wall time, becomes the row's time.
        state.SetIterationTime(p.readAllStandardOutput().trimmed().toDouble());
    }
    rusage children{};
    // RUSAGE_CHILDREN reports the largest resident size of any waited-for child, in kB on Linux.
    // Unlike the host's counter, it is the whole peak, not a rise over a baseline.
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["xml_mb"] = double(g.xmlBytes) / 1e6;
    state.counters["peak_over_xml"] = double(children.ru_maxrss) * 1024 / double(g.xmlBytes);
}
BENCHMARK(OpenpyxlOpenEditSave)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
