/*
 * Copies fixture files into the run's home or onto drive D, opens a copied fixture in the document
 * host, saves the host's active document and checks that it reads back, and renders a document as
 * JSON. Every exported function reports through its return value: an empty string on success,
 * otherwise the first fault as text. A RunError thrown by a platform call is caught and turned
 * into that text. copyOne does the checking and copying that copyFixtures and copyFixtureToD
 * share, and openFixtureDocument builds on copyFixtureToD.
 */
#include "scenario_documents.h"

#include "platform/atomic_file.h"
#include "platform/doc/docx.h"
#include "platform/doc/host.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <optional>

namespace kelvor::app {
namespace {

QString copyOne(const QString& fixture, const QString& target)
{
    const QFileInfo source(fixture);
    // The fixture is checked before the target's folders are made, so a missing fixture creates no
    // folders.
    if (!source.isFile())
        return QStringLiteral("the fixture \"%1\" does not exist").arg(fixture);
    QDir().mkpath(QFileInfo(target).absolutePath());
    try {
        copyFileAtomically(source.absoluteFilePath(), target);
    } catch (const RunError&) {
        return QStringLiteral("the fixture \"%1\" cannot be copied into the home").arg(fixture);
    }
    return QString();
}

} // namespace

QString copyFixtures(const QJsonObject& copies, const QString& home)
{
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        if (!it.value().isString())
            return QStringLiteral("copy_files.%1: a fixture path is expected").arg(it.key());
        // A key that is a drive path goes through paths::resolve, and any other key is taken
        // relative to the home. The loop stops at the first fault, and copies made before it stay
        // in place.
        const QString target = paths::isDrivePath(it.key()) ? paths::resolve(it.key())
                                                            : home + QLatin1Char('/') + it.key();
        const QString fault = copyOne(it.value().toString(), target);
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

QString copyFixtureToD(const QString& fixture, QString* windowsPath)
{
    *windowsPath = QStringLiteral("D:\\") + QFileInfo(fixture).fileName();
    return copyOne(fixture, paths::resolve(*windowsPath));
}

QString openFixtureDocument(doc::Instance& host, const QString& fixture)
{
    QString windowsPath;
    if (const QString fault = copyFixtureToD(fixture, &windowsPath); !fault.isEmpty())
        return fault;
    try {
        // The host opens the copy on D:, never the fixture itself.
        host.open(windowsPath);
    } catch (const RunError& e) {
        return QStringLiteral("the document \"%1\" cannot be read: %2").arg(fixture, e.description());
    }
    return QString();
}

QString savedAndOpenedAgain(const QString& key, const QString& what, const std::function<void()>& write,
                            const std::function<void()>& read)
{
    try {
        write();
    } catch (const RunError& e) {
        const QString failure = QStringLiteral("%1 failed with error %2").arg(key).arg(e.number());
        // The description is added only when the error carries one.
        return e.description().isEmpty() ? failure : failure + QStringLiteral(": ") + e.description();
    }
    // `read` runs only after `write` went through, and exceptions other than RunError are not
    // caught here.
    try {
        read();
    } catch (const RunError& e) {
        return QStringLiteral("the saved %1 does not open again: %2").arg(what, e.description());
    }
    return QString();
}

QString saveDocument(doc::Instance& host, const QString& target)
{
    if (!host.holdsDocument())
        return QStringLiteral("save_document: the document host holds no document");
    doc::Document& d = host.activeDocument();
    // `own` is true only when the document has a path and that path names the same file as
    // `target`. Only then is the document's recorded stamp passed to writeDocx, and any other
    // target gets an empty FileStamp.
    const bool own = !d.path.isEmpty() && QFileInfo(paths::resolve(d.path)) == QFileInfo(target);
    return savedAndOpenedAgain(
        QStringLiteral("save_document"), QStringLiteral("document"),
        [&] {
            QDir().mkpath(QFileInfo(target).absolutePath());
            doc::writeDocx(target, d, own ? d.stamp : FileStamp{});
            if (own)
                d.stamp = stampOf(target);
        },
        [&] { doc::readDocx(target); });
}

QJsonObject documentJson(doc::Document& document)
{
    QJsonArray paragraphs;
    QString current;
    for (const doc::Unit& u : document.units()) {
        // Units with a table index belong to tables, which are read separately below.
        if (u.table >= 0)
            continue;
        // Each paragraph mark closes the gathered text, so the units a, b, mark, c, mark give
        // ["ab", "c"].
        if (u.mark == doc::Mark::Paragraph)
            paragraphs.append(std::exchange(current, QString()));
        else
            current.append(u.ch);
    }
    QJsonArray tables;
    // Tables are numbered from 1 through tableCount, and each cell's text runs from its start to
    // its mark.
    for (int t = 1; t <= document.tableCount(); ++t) {
        QJsonArray rows;
        for (const doc::RowSpan& row : document.tableRows(t)) {
            QJsonArray cells;
            for (const doc::CellSpan& c : row.cells)
                cells.append(document.text(c.start, c.mark));
            rows.append(cells);
        }
        tables.append(rows);
    }
    const doc::Selection s = document.selection();
    return QJsonObject{{QStringLiteral("paragraphs"), paragraphs},
                       {QStringLiteral("tables"), tables},
                       {QStringLiteral("cursor"), QJsonArray{s.start, s.end}}};
}

} // namespace kelvor::app
