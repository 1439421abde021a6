// The CAD host's DXF reader over arbitrary bytes: a drawing or a refusal,
// and a drawing it read writes out as a file it reads again. The same
// bytes read from a file a few bytes at a time come to the same outcome:
// the chunk ends fall where no test of the whole would put them.
#include "fuzz_support.h"
#include "cad/host/application.h"
#include "cad/dxf/dxf.h"
#include "cad/dxf/dxf_binary.h"
#include "cad/dxf/dxf_reader.h"
#include "cad/model/fault.h"

#include <QFile>

#include <optional>

using namespace kelvor;

KELVOR_FUZZ_INIT

namespace {

// What a reading came to: the drawing as saved, or the refusal.
struct Outcome {
    std::optional<QByteArray> saved;
    int number = 0;
    QString refusal;
    QString notes; // what the reading told the command line
};

template <class Read>
Outcome outcomeOf(cad::Application& app, Read read)
{
    Outcome o;
    const qsizetype from = app.transcript().size();
    try {
        std::unique_ptr<cad::Document> doc;
        try {
            doc = read();
        } catch (const cad::DrawingLimit& e) { // as readDxfBytes refuses it
            throw cad::UnreadableDrawing(e.description());
        }
        if (!doc)
            fuzz::finding("no drawing and no refusal");
        o.saved = cad::dxfBytes(*doc);
    } catch (const RunError& e) {
        o.number = e.number();
        o.refusal = e.description();
    }
    o.notes = app.transcript().mid(from);
    return o;
}

// Chunk sizes the tagger takes (divisors of kDigestChunk) from 1 to 64
// bytes, of all the bytes: drawings mostly begin alike.
qsizetype chunkFor(const QByteArray& bytes)
{
    return qsizetype(1) << (qHash(bytes) % 7);
}

Outcome readInChunks(cad::Application& app, const QByteArray& bytes, qsizetype chunk)
{
    const QString native = fuzz::Home::get().put(QStringLiteral("d:\\chunked.dxf"), bytes);
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    quint64 digest = 0;
    Outcome o = outcomeOf(app, [&] {
        cad::reading::Reader r(fd, bytes.size(), QStringLiteral("drawing"), &app, chunk);
        std::unique_ptr<cad::Document> d = r.run(&app);
        digest = r.digest();
        return d;
    });
    ::close(fd);
    if (o.saved && digest != digestOf(bytes))
        fuzz::finding("the digest of a file read in chunks is not that of its bytes");
    return o;
}

void report(const char* what, const Outcome& o)
{
    std::fprintf(stderr, "%s: %s\n", what,
                 o.saved ? qPrintable(QStringLiteral("a drawing of %1 bytes").arg(o.saved->size()))
                         : qPrintable(QStringLiteral("%1 %2").arg(o.number).arg(o.refusal)));
    if (!o.notes.isEmpty())
        std::fprintf(stderr, "  notes: %s\n", qPrintable(o.notes));
}

} // namespace

KELVOR_FUZZ_TARGET(data, size)
{
    cad::Application app;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const Outcome whole = outcomeOf(app, [&] { return cad::readDxfBytes(bytes, &app); });
    // the binary form is read whole wherever it comes from
    if (!cad::isBinaryDxf(bytes)) {
        const qsizetype chunk = chunkFor(bytes);
        const Outcome chunked = readInChunks(app, bytes, chunk);
        if (chunked.saved != whole.saved || chunked.number != whole.number || chunked.refusal != whole.refusal
            || chunked.notes != whole.notes) {
            std::fprintf(stderr, "chunks of %lld bytes\n", (long long)chunk);
            report("whole", whole);
            report("chunked", chunked);
            fuzz::finding("a file read in chunks reads otherwise than its bytes at hand");
        }
    }
    if (!whole.saved)
        return 0;
    const QByteArray& written = *whole.saved;
    // To look at what the writer made of a finding: KELVOR_FUZZ_DUMP=out.dxf.
    if (const QString dump = qEnvironmentVariable("KELVOR_FUZZ_DUMP"); !dump.isEmpty()) {
        QFile f(dump);
        if (f.open(QIODevice::WriteOnly))
            f.write(written);
    }
    try {
        (void)cad::readDxfBytes(written, &app);
    } catch (const RunError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        fuzz::finding("a drawing read from a file does not read back after writing");
    }
    return 0;
}
