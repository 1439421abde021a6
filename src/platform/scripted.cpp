/*
 * Stands in for the dialogs by replaying a queue of scripted answers, and records each UI event as
 * a JSON object. ScriptedAnswer::fromJson builds answers from script objects. AnswerQueue::take
 * hands out the front answer only when its kind is one the asking dialog accepts, and throws
 * ScriptMismatch otherwise. Each dialog method appends its event before taking an answer and then
 * replaces that event with one carrying the answer, so a run stopped by a mismatch still shows the
 * unanswered question. messages() and captions() filter the record, and clearRecord() empties it.
 */
#include "scripted.h"

#include "paths.h"
#include "text_file.h"

#include <algorithm>

namespace kelvor {

namespace {

// One table serves both directions: answerKindName looks up by kind and answerKindNamed looks up
// by word.
struct KindWord {
    AnswerKind kind;
    const char* word;
};

const KindWord kKindWords[] = {
    {AnswerKind::Button, "button"}, {AnswerKind::Input, "input"},     {AnswerKind::Open, "open"},
    {AnswerKind::Save, "save"},     {AnswerKind::Folder, "folder"},   {AnswerKind::Point, "point"},
    {AnswerKind::Entity, "entity"}, {AnswerKind::String, "string"},   {AnswerKind::Real, "real"},
    {AnswerKind::Integer, "integer"}, {AnswerKind::Keyword, "keyword"}, {AnswerKind::Select, "select"},
    {AnswerKind::Enter, "enter"},   {AnswerKind::Esc, "esc"},
};

} // namespace

// A kind missing from the table gives an empty string.
QString answerKindName(AnswerKind kind)
{
    for (const KindWord& k : kKindWords)
        if (k.kind == kind)
            return QLatin1String(k.word);
    return {};
}

// The comparison is exact and case-sensitive, so "Button" is not recognised.
std::optional<AnswerKind> answerKindNamed(const QString& word)
{
    for (const KindWord& k : kKindWords)
        if (word == QLatin1String(k.word))
            return k.kind;
    return std::nullopt;
}

ScriptedAnswer ScriptedAnswer::fromJson(const QJsonObject& o)
{
    ScriptedAnswer a;
    // A missing "kind" reads as "", which fails the lookup and is reported as unknown answer kind
    // "".
    const QString word = o.value(QStringLiteral("kind")).toString();
    const std::optional<AnswerKind> kind = answerKindNamed(word);
    if (!kind)
        throw ScriptMismatch(QStringLiteral("unknown answer kind \"%1\"").arg(word));
    a.kind = *kind;
    // Numbers are printed with 17 significant digits so a double reads back unchanged: 0.1 becomes
    // "0.10000000000000001" and 3 becomes "3". Anything that is not a number, bool or string comes
    // out as "".
    auto textOf = [](const QJsonValue& v) {
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', 17);
        if (v.isBool())
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return v.toString();
    };
    // Only the first key present, in this order, is read, so an object with both "value" and
    // "text" uses "value". An array fills list, and its first element becomes text.
    for (const char* key : {"value", "text", "path", "button", "answer"}) {
        if (o.contains(QLatin1String(key))) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isArray()) {
                for (const auto& e : v.toArray())
                    a.list.append(textOf(e));
                a.text = a.list.value(0);
            } else {
                a.text = textOf(v);
            }
            break;
        }
    }
    // "paths" and "handles" replace whatever list was read above. When both are present, "handles"
    // wins because it is read last. Non-string elements become "".
    for (const char* key : {"paths", "handles"}) {
        if (o.contains(QLatin1String(key))) {
            a.list.clear();
            for (const auto& e : o.value(QLatin1String(key)).toArray())
                a.list.append(e.toString());
        }
    }
    // An open answer given as a single path, such as {"kind":"open","path":"d:\a.txt"}, gets that
    // path as its one list entry, which openFiles reads.
    if (a.kind == AnswerKind::Open && a.list.isEmpty() && !a.text.isEmpty())
        a.list.append(a.text);
    if (o.contains(QStringLiteral("handle")))
        a.handle = o.value(QStringLiteral("handle")).toString();
    // Elements past the end of a short array read as 0, so [1, 2] gives z = 0.
    auto readPoint = [&](const QJsonValue& v) {
        if (v.isArray()) {
            const QJsonArray p = v.toArray();
            a.x = p.at(0).toDouble();
            a.y = p.at(1).toDouble();
            a.z = p.at(2).toDouble();
        }
    };
    // The x/y/z keys are read first, then "point", then "pick", so a later form overrides an
    // earlier one. A missing "y" or "z" reads as 0.
    if (o.contains(QStringLiteral("x"))) {
        a.x = o.value(QStringLiteral("x")).toDouble();
        a.y = o.value(QStringLiteral("y")).toDouble();
        a.z = o.value(QStringLiteral("z")).toDouble();
    }
    readPoint(o.value(QStringLiteral("point")));
    readPoint(o.value(QStringLiteral("pick")));
    return a;
}

QJsonObject ScriptedAnswer::toJson() const
{
    QJsonObject o{{QStringLiteral("kind"), answerKindName(kind)}};
    if (!text.isEmpty())
        o.insert(QStringLiteral("value"), text);
    if (!list.isEmpty())
        o.insert(QStringLiteral("list"), QJsonArray::fromStringList(list));
    // A point is written only for Point and Entity answers, whatever x, y and z hold.
    if (kind == AnswerKind::Point || kind == AnswerKind::Entity)
        o.insert(QStringLiteral("point"), QJsonArray{x, y, z});
    if (!handle.isEmpty())
        o.insert(QStringLiteral("handle"), handle);
    return o;
}

// The text is kept both as the std::string behind what() and as the QString message_.
ScriptMismatch::ScriptMismatch(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{
}

ScriptedAnswer AnswerQueue::take(const std::vector<AnswerKind>& kinds, const QString& asking)
{
    QStringList words;
    for (AnswerKind k : kinds)
        words << answerKindName(k);
    // The error text lists the accepted kinds joined with "/", for example "input/button".
    if (q_.empty())
        throw ScriptMismatch(QStringLiteral("%1 asked for an answer (%2) but none is left")
                                 .arg(asking, words.join(QLatin1Char('/'))));
    // Only the front answer is checked, so answers are used strictly in script order. A mismatch
    // throws and leaves the queue untouched.
    if (std::find(kinds.begin(), kinds.end(), q_.front().kind) == kinds.end())
        throw ScriptMismatch(QStringLiteral("%1 asked for an answer (%2) but the next one is \"%3\"")
                                 .arg(asking, words.join(QLatin1Char('/')), answerKindName(q_.front().kind)));
    ScriptedAnswer a = q_.front();
    q_.pop_front();
    return a;
}

// Serialises the answers not yet taken, in queue order.
QJsonArray AnswerQueue::remaining() const
{
    QJsonArray out;
    for (const auto& a : q_)
        out.append(a.toJson());
    return out;
}

ScriptedUi::ScriptedUi(AnswerQueue& queue)
    : queue_(queue)
    , now_(QDateTime(QDate(2007, 4, 25), QTime(9, 0)))
{
}

namespace {

Answer parseAnswer(const QString& name)
{
    // The word is trimmed and lower-cased, so " Yes " matches yes.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("ok")) return Answer::OK;
    if (n == QLatin1String("cancel")) return Answer::Cancel;
    if (n == QLatin1String("abort")) return Answer::Abort;
    if (n == QLatin1String("retry")) return Answer::Retry;
    if (n == QLatin1String("ignore")) return Answer::Ignore;
    if (n == QLatin1String("yes")) return Answer::Yes;
    if (n == QLatin1String("no")) return Answer::No;
    throw ScriptMismatch(QStringLiteral("unknown button answer \"%1\"").arg(name));
}

bool allowed(Buttons b, Answer a)
{
    // Each button set accepts only its own answers, so "retry" given to a YesNo box is rejected by
    // the check in message().
    switch (b) {
    case Buttons::OK: return a == Answer::OK;
    case Buttons::OKCancel: return a == Answer::OK || a == Answer::Cancel;
    case Buttons::AbortRetryIgnore: return a == Answer::Abort || a == Answer::Retry || a == Answer::Ignore;
    case Buttons::YesNoCancel: return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
    case Buttons::YesNo: return a == Answer::Yes || a == Answer::No;
    case Buttons::RetryCancel: return a == Answer::Retry || a == Answer::Cancel;
    }
    // Reached only for a Buttons value outside the cases above.
    return false;
}

} // namespace

Answer ScriptedUi::message(const QString& text, const QString& title, Icon icon, Buttons buttons, int defaultButton)
{
    // recorded as the person reads it
    QJsonObject e{{QStringLiteral("kind"), QStringLiteral("message")},
                  {QStringLiteral("text"), paths::shownInText(text)},
                  {QStringLiteral("title"), shownTitle(title)},
                  {QStringLiteral("icon"), iconName(icon)},
                  {QStringLiteral("buttons"), buttonsName(buttons)}};
    // The usual first default button is left out of the record. Any other number is stored.
    if (defaultButton != 1)
        e.insert(QStringLiteral("default"), defaultButton);
    Answer ans = Answer::OK;
    // A box with only OK takes nothing from the queue and is recorded as answered OK.
    if (buttons != Buttons::OK) {
        events_.append(e); // recorded even when the script runs short
        const ScriptedAnswer a = queue_.take({AnswerKind::Button},
                                             QStringLiteral("message box \"%1\"").arg(text));
        // parseAnswer throws on an unknown word, and the recorded event is then left without an
        // "answer".
        ans = parseAnswer(a.text);
        if (!allowed(buttons, ans))
            throw ScriptMismatch(QStringLiteral("message box \"%1\" has no button %2").arg(text, a.text));
        e.insert(QStringLiteral("answer"), answerName(ans));
        // queue_.take does not touch events_, so the last event is still the one appended above.
        events_.replace(events_.size() - 1, e);
        return ans;
    }
    e.insert(QStringLiteral("answer"), answerName(ans));
    events_.append(e);
    return ans;
}

QString ScriptedUi::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    QJsonObject e{{QStringLiteral("kind"), QStringLiteral("input")},
                  {QStringLiteral("prompt"), paths::shownInText(prompt)},
                  {QStringLiteral("title"), shownTitle(title)},
                  {QStringLiteral("default"), defaultText}};
    events_.append(e);
    // A button answer is accepted here as well, and the box returns "" for it.
    const ScriptedAnswer a = queue_.take({AnswerKind::Input, AnswerKind::Button},
                                         QStringLiteral("input box \"%1\"").arg(prompt));
    // A "button" answer of Cancel cancels; the input box gives "".
    const QString answer = a.kind == AnswerKind::Input ? a.text : QString();
    e.insert(QStringLiteral("answer"), answer);
    events_.replace(events_.size() - 1, e);
    return answer;
}

QStringList ScriptedUi::openFiles(const FileDialogRequest& r)
{
    QJsonObject e{{QStringLiteral("kind"), QStringLiteral("open")},
                  {QStringLiteral("title"), r.title},
                  {QStringLiteral("filter"), r.filter}};
    events_.append(e);
    const ScriptedAnswer a = queue_.take({AnswerKind::Open, AnswerKind::Button},
                                         QStringLiteral("open dialog \"%1\"").arg(r.title));
    QStringList out;
    if (a.kind == AnswerKind::Open) {
        // Empty entries are skipped. Each remaining path goes through paths::resolve, so
        // "d:\a.txt" becomes a native path below the drives root. A button answer leaves the list
        // empty.
        for (const QString& p : a.list) {
            if (!p.isEmpty())
                out.append(paths::resolve(p));
        }
    }
    // A single-select dialog keeps only the first path: [a, b] gives [a].
    if (!r.multiSelect && out.size() > 1)
        out = out.mid(0, 1);
    e.insert(QStringLiteral("answer"), QJsonArray::fromStringList(out));
    events_.replace(events_.size() - 1, e);
    return out;
}

QString ScriptedUi::saveFile(const FileDialogRequest& r)
{
    QJsonObject e{{QStringLiteral("kind"), QStringLiteral("save")},
                  {QStringLiteral("title"), r.title},
                  {QStringLiteral("filter"), r.filter}};
    events_.append(e);
    const ScriptedAnswer a = queue_.take({AnswerKind::Save, AnswerKind::Button},
                                         QStringLiteral("save dialog \"%1\"").arg(r.title));
    // A button answer or an empty save path gives "". Otherwise the path is resolved like an
    // opened one.
    const QString out = a.kind == AnswerKind::Save && !a.text.isEmpty() ? paths::resolve(a.text) : QString();
    e.insert(QStringLiteral("answer"), out);
    events_.replace(events_.size() - 1, e);
    return out;
}

QString ScriptedUi::pickFolder(const QString& prompt)
{
    QJsonObject e{{QStringLiteral("kind"), QStringLiteral("folder")}, {QStringLiteral("prompt"), prompt}};
    events_.append(e);
    const ScriptedAnswer a = queue_.take({AnswerKind::Folder, AnswerKind::Button},
                                         QStringLiteral("folder picker \"%1\"").arg(prompt));
    // A chosen folder is returned as written, without paths::resolve.
    const QString out = a.kind == AnswerKind::Folder ? a.text : QString();
    e.insert(QStringLiteral("answer"), out);
    events_.replace(events_.size() - 1, e);
    return out;
}

void ScriptedUi::openTextWindow(const QString& path)
{
    // The path is recorded before it is checked. A missing file is reported through message(), so
    // its message event follows the text_window event.
    textFiles_.append(path);
    events_.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("text_window")},
                               {QStringLiteral("path"), path}});
    // the window's own box, which asks nothing of the queue
    if (const QString missing = textWindowMissing(path); !missing.isEmpty())
        message(missing, QStringLiteral("错误"), Icon::Critical);
}

void ScriptedUi::setCaption(const QString& text)
{
    events_.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("caption")}, {QStringLiteral("text"), text}});
}

QStringList ScriptedUi::captions() const
{
    QStringList out;
    // Captions are returned in the order they were set. clearRecord() removes them along with the
    // other events.
    for (const QJsonValue& e : events_) {
        if (e[QStringLiteral("kind")].toString() == QStringLiteral("caption"))
            out.append(e[QStringLiteral("text")].toString());
    }
    return out;
}

void ScriptedUi::setBusy(bool busy)
{
    // Only a change from idle to busy is counted, so two calls to setBusy(true) in a row count one
    // spell.
    busySpells_ += busy && !busy_;
    busy_ = busy;
}

void ScriptedUi::beep()
{
    ++beeps_;
    events_.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("beep")}});
}

QJsonArray ScriptedUi::messages() const
{
    QJsonArray out;
    for (const auto& e : events_) {
        // Only message events are returned; input, dialog, caption and beep events are left out.
        if (e.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("message"))
            out.append(e);
    }
    return out;
}

void ScriptedUi::clearRecord()
{
    // The busy state and busySpells_ are kept. Only the events, the text files and the beep count
    // are reset.
    events_ = QJsonArray();
    textFiles_.clear();
    beeps_ = 0;
}

} // namespace kelvor
