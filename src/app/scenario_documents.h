#pragma once
#include <QJsonObject>
#include <QString>

#include <functional>

namespace kelvor::doc {
class Document;
class Instance;
} // namespace kelvor::doc

// kelvor-run's document keys: fixtures copied into the home, a document open
// in the running document host, and that document in the output.
namespace kelvor::app {

// Copies each fixture (a path relative to the current folder) to its target
// (a Windows path or a path in the home). "" on success, else the fault.
QString copyFixtures(const QJsonObject& copies, const QString& home);

// Copies a fixture (relative to the current folder) to the root of D:, so a
// command never touches the fixture; the copy's path "D:\\<name>" in
// *windowsPath. "" on success, else the fault.
QString copyFixtureToD(const QString& fixture, QString* windowsPath);

// Copies the fixture to the root of D: and opens it in the instance.
// "" on success, else the fault.
QString openFixtureDocument(doc::Instance& host, const QString& fixture);

// The rule of the "save_…" keys: what the program saves, it opens again.
// "" when `write` and then `read` went through, else "<key> failed with
// error N[: <description>]" or "the saved <what> does not open again: <why>".
QString savedAndOpenedAgain(const QString& key, const QString& what, const std::function<void()>& write,
                            const std::function<void()>& read);

// "save_document": writes the instance's active document to a path of the
// home. "" when it was written and opens again, else why not; its own file,
// changed on disk since it was opened, is not saved over.
QString saveDocument(doc::Instance& host, const QString& target);

// "paragraphs" (texts outside tables, a "\f" for each page break), "tables"
// (rows of cell texts) and "cursor" (the selection's start and end).
QJsonObject documentJson(doc::Document& document);

} // namespace kelvor::app
