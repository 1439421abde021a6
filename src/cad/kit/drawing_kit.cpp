/*
 * Gathers the helpers that drawing commands share: attaching to the running host and bringing its
 * window forward, turning entities and points into command-line text, building and refilling named
 * selection sets, asking the command line for values and points, and reaching the word processor
 * and spreadsheet. The drawing helpers go through attachCad or activeDocument, so they act on
 * whatever drawing is active at the moment of the call. Host refusals arrive as RunError. attempt
 * turns them into a false result for steps a command can skip, while attachCad, addbox and
 * ConnectToWord let them reach the caller.
 */
#include "cad/kit/drawing_kit.h"

#include "routines/routines.h"

#include "platform/paths.h"

namespace kelvor::cad {

QString LoadWindowsDir()
{
    return paths::windir();
}

QString getpath(Context& ctx, const QString& prompt)
{
    return ctx.ui().pickFolder(prompt);
}

// Raises NoServer before touching the host when the context has none; otherwise it calls attach on
// every use, so each helper built on it reattaches.
Application& attachCad(Context& ctx)
{
    Application* app = ctx.cad();
    if (!app)
        raise(err::NoServer);
    app->attach();
    return *app;
}

// Only the Start mode carries on after a failed attach, using the context's host if one exists and
// marking it running. Every other mode returns null straight after its message (none for Silent),
// so app is never null when the forward steps run.
Application* ConnectToAutoCAD(Context& ctx, const std::vector<Forward>& steps, ConnectFailure failure)
{
    Application* app = nullptr;
    try {
        app = &attachCad(ctx);
    } catch (const RunError& e) {
        switch (failure) {
        case ConnectFailure::Standard:
            ctx.ui().message(QStringLiteral("AutoCAD 没有运行或版本不符合！"), QStringLiteral("本功能需先启动AutoCAD系统"),
                             Icon::Critical);
            return nullptr;
        case ConnectFailure::Silent:
            return nullptr;
        case ConnectFailure::NotStarted:
            ctx.ui().message(QStringLiteral("Autocad 未启动！"), QStringLiteral("提示"), Icon::Critical);
            return nullptr;
        case ConnectFailure::SystemOrOther:
            // Only NoServer gets the first text; any other error number gets the unknown-error
            // text.
            if (e.number() == err::NoServer)
                ctx.ui().message(QStringLiteral("AutoCAD 系统未启动或其它的错误！"), QStringLiteral("提示"), Icon::Critical);
            else
                ctx.ui().message(QStringLiteral("未知的错误！"), QStringLiteral("错误"), Icon::Critical);
            return nullptr;
        case ConnectFailure::Unavailable:
            ctx.ui().message(QStringLiteral("AutoCAD系统不可用！"), QStringLiteral("错误"), Icon::Critical);
            return nullptr;
        case ConnectFailure::Start:
            ctx.ui().message(QStringLiteral("AutoCAD尝未启动，下面将强制启动系统\r建仪:手动启动系统"), emptyTitle(),
                             Icon::Information);
            if (!ctx.cad()) {
                ctx.ui().message(QStringLiteral("不能运行Autocad，可能由于您的计算机安装了多个版本的Cad系统，请检查是否正确安装了"
                                                "合适的Autocad版本,或先运行一次Autocad程序"),
                                 QString(), Icon::Critical);
                return nullptr;
            }
            ctx.cad()->setRunning(true);
            app = ctx.cad();
            break;
        }
    }
    // Each step runs in its own try, in the given order, so a refused Visible still lets Activate
    // and Maximise run.
    for (Forward f : steps) {
        try {
            switch (f) {
            case Forward::Visible: app->setVisible(true); break;
            case Forward::Activate: app->activate(app->Caption()); break;
            case Forward::Maximise: app->setWindowState(3); break;
            }
        } catch (const RunError&) {
            // bringing the window forward is best effort
        }
    }
    return app;
}

Document* ConnectToDrawing(Context& ctx, Application*& app, const std::vector<Forward>& steps, ConnectFailure failure)
{
    app = ConnectToAutoCAD(ctx, steps, failure);
    // No message of its own: a host with no active drawing returns null silently, after any
    // message ConnectToAutoCAD already showed.
    return app ? activeDocument(*app) : nullptr;
}

void reportLaterCadError(Context& ctx, LaterCadError which)
{
    if (which == LaterCadError::Invalid)
        ctx.ui().message(QStringLiteral("操作AutoCAD无效！"), QStringLiteral("错误"), Icon::Critical);
    else
        ctx.ui().message(QStringLiteral("AutoCad未启动！程序不能继续。\r本功能只限于在AutoCad2004版和2006版中使用。"),
                         QStringLiteral("提示"), Icon::Critical);
}

void addbox(Context& ctx, const Point& s, float len_box, float hei_box)
{
    // Vertices go clockwise from s. For example, s=(0,10) with length 4 and height 2 gives (0,10),
    // (4,10), (4,8), (0,8), and setClosed adds the last side.
    Document& doc = attachCad(ctx).ActiveDocument();
    const double l = len_box, h = hei_box;
    Entity* box = doc.ModelSpace().AddPolyline(
        {s.x, s.y, s.z, s.x + l, s.y, 0, s.x + l, s.y - h, 0, s.x, s.y - h, 0});
    box->setClosed(true);
    box->Update();
}

QString axEnt2lspEnt(const Entity& entity)
{
    return given::entity(entity).text;
}

QString GetDoubleEntTable(const Entity& entity, const Point& p)
{
    return given::entity(entity, p).text;
}

QString axPoint2lspPoint(const Point& p)
{
    return given::point(p).text;
}

QString axPoint2lspPoint(const std::vector<double>& p)
{
    // Only an exact size of three is accepted, so two or four numbers raise TypeMismatch.
    if (p.size() != 3)
        raise(err::TypeMismatch);
    return axPoint2lspPoint(Point{p[0], p[1], p[2]});
}

SelectionSet* CreateSelectionSet(Context& ctx, const QString& name)
{
    // An existing set of that name is reused and emptied, not deleted as in ScratchSelectionSet.
    // Any RunError while attaching, finding or adding gives null.
    try {
        Document& doc = attachCad(ctx).ActiveDocument();
        SelectionSet* set = doc.SelectionSets().find(name);
        if (!set)
            set = &doc.SelectionSets().Add(name);
        set->Clear();
        return set;
    } catch (const RunError&) {
        return nullptr;
    }
}

void BuildFilter(SelectionFilter& filter, const QVariantList& pairs)
{
    // The check comes before the reset, so an odd count leaves the caller's filter as it was.
    if (pairs.size() % 2 != 0)
        raise(err::SubscriptOutOfRange);
    filter = SelectionFilter{};
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        bool ok = false;
        const int code = pairs[i].toInt(&ok);
        // Each code must convert to an integer within qint16: 70000 or "abc" raises TypeMismatch,
        // and earlier pairs are then already in the reset filter.
        if (!ok || code < -32768 || code > 32767)
            raise(err::TypeMismatch);
        filter.add(qint16(code), pairs[i + 1]);
    }
}

SelectionFilter BuildFilter(const QVariantList& pairs)
{
    SelectionFilter f;
    BuildFilter(f, pairs);
    return f;
}

void AddRegFromPLline(Context& ctx)
{
    // Attaches first, so a missing host raises here, while a refused set makes the command end
    // quietly.
    Application& app = attachCad(ctx);
    const SelectionFilter filter = BuildFilter({0, QStringLiteral("*POLYLINE")});
    SelectionSet* set = CreateSelectionSet(ctx, QStringLiteral("ss"));
    if (!set)
        return;
    selectOnScreen(*set, filter);
    for (Entity* e : set->entities()) {
        try {
            // One AddRegion per polyline, so an open outline fails alone and the other outlines
            // still become regions.
            app.ActiveDocument().ModelSpace().AddRegion({e});
        } catch (const RunError&) {
            // an outline that makes no region is passed over
        }
    }
}

SelectionSet& ScratchSelectionSet(Document& doc, const QString& name, bool clearFirst)
{
    // Always hands back a newly added set; an old one of that name is deleted first, after Clear
    // when clearFirst is set.
    if (SelectionSet* old = doc.SelectionSets().find(name)) {
        if (clearFirst)
            old->Clear();
        old->Delete();
    }
    return doc.SelectionSets().Add(name);
}

void prompt(Application& app, const QString& text)
{
    attempt([&] { utilityOf(app.ActiveDocument()).Prompt(text); });
}

bool writeOrTell(Application& app, const QString& path, const std::function<void()>& write)
{
    // Only a RunError counts as a failed write, because any other exception from write passes
    // through attempt to the caller.
    if (attempt(write))
        return true;
    prompt(app, QStringLiteral("无法写入:") + path + QStringLiteral("\r\n"));
    return false;
}

SelectionSet* scratchSet(Application& app, const QString& name)
{
    SelectionSet* set = nullptr;
    attempt([&] { set = &ScratchSelectionSet(app.ActiveDocument(), name); });
    return set;
}

SelectionSet* selectOnScreen(Document& doc, const SelectionFilter& filter)
{
    SelectionSet* set = nullptr;
    // Uses the same name "text" as selectAll, so a later call deletes and replaces the set an
    // earlier call returned.
    attempt([&] { set = &ScratchSelectionSet(doc, QStringLiteral("text")); });
    if (set)
        attempt([&] { selectOnScreen(*set, filter); });
    return set;
}

SelectionSet* selectOnScreen(Application& app, const SelectionFilter& filter)
{
    Document* doc = activeDocument(app);
    return doc ? selectOnScreen(*doc, filter) : nullptr;
}

std::vector<Entity*> members(SelectionSet* set)
{
    std::vector<Entity*> out;
    // A null set gives an empty list rather than a failure.
    if (set)
        attempt([&] { out = set->entities(); });
    return out;
}

std::vector<Entity*> selectAll(Application& app, const SelectionFilter& filter)
{
    SelectionSet* set = scratchSet(app, QStringLiteral("text"));
    if (set)
        attempt([&] { set->Select(SelectAll, {}, {}, filter); });
    return members(set);
}

QString scriptText(const QStringList& items)
{
    // For example, {"_LINE", "0,0"} gives "_LINE\r0,0\r", and an empty list gives an empty string.
    QString s;
    for (const QString& i : items)
        s += i + QLatin1Char('\r');
    return s;
}

void CommandLineScript(Document& doc, const QStringList& items)
{
    doc.SendCommand(scriptText(items));
}

void run(Document& doc, const QString& command, const std::vector<Given>& answers)
{
    CommandLineHost* host = commandLineHost(doc);
    // fault fails here, so runCommand is only reached with a command line.
    if (!host)
        fault(fail::Failed, QStringLiteral("the drawing has no command line"));
    host->runCommand(doc, command, answers);
}

Entity* LastModelSpaceEntity(Document& doc)
{
    Block& ms = doc.ModelSpace();
    // Relies on new entities being appended last; on an empty model space Item(-1) fails NotFound.
    return ms.Item(ms.Count() - 1);
}

QString CommandLinePrompt(const QString& question, const QString& defaultValue)
{
    return question + QLatin1Char('<') + defaultValue + QStringLiteral(">:");
}

double askReal(Utility& u, const QString& prompt, double defaultValue)
{
    const double v = *ask(u, Question::real(prompt).whole().silent().orElse(defaultValue)).number;
    // Because 0 maps to the default, askReal(u, "h", 2.5) returns 2.5 whether the user presses
    // Enter or types 0, so 0 itself is never returned.
    return v == 0 ? defaultValue : v;
}

int askInteger(Utility& u, const QString& prompt, int defaultValue)
{
    const int v = ask(u, Question::integer(prompt).whole().silent().orElse(defaultValue)).integer();
    return v == 0 ? defaultValue : v;
}

bool isYes(const QString& answer)
{
    // Trimmed and case-insensitive: " Y " counts as yes, but "yes" does not.
    return answer.trimmed().compare(QLatin1String("y"), Qt::CaseInsensitive) == 0;
}

std::optional<Point> pickedPoint(Utility& u, const QString& prompt)
{
    std::optional<Point> p;
    // Any RunError from ask leaves p empty, and that is what ends PickUntilCancel's loop.
    attempt([&] { p = ask(u, Question::pointOrNone(prompt)).point; });
    return p;
}

int PickUntilCancel(Utility& u, const QString& prompt, const std::function<void(const Point&)>& onPoint)
{
    int n = 0;
    // onPoint sees each point as soon as it is picked, before the next prompt appears.
    while (const std::optional<Point> p = pickedPoint(u, prompt)) {
        ++n;
        onPoint(*p);
    }
    return n;
}

void AddLocatorLine(Document& doc, double x, double y)
{
    // A vertical old-style polyline from (x,0) to (x,y), with z set to 0.
    doc.ModelSpace().AddPolyline({x, 0, 0, x, y, 0});
}

ExcelApplication* ConnectToExcel(Context& ctx, OfficeHosts* hosts)
{
    // A running instance is preferred, and one is started only when none runs; a null hosts gives
    // the message.
    ExcelApplication* x = hosts ? hosts->runningExcel() : nullptr;
    if (!x && hosts)
        x = hosts->startExcel();
    if (!x) {
        ctx.ui().message(QStringLiteral("err "));
        return nullptr;
    }
    x->setVisible(true);
    return x;
}

WordApplication& ConnectToWord(Context& ctx, WordConnect how)
{
    OfficeHosts* hosts = ctx.office();
    const bool start = how == WordConnect::Start || how == WordConnect::StartShown;
    // The Start variants never look for a running instance, and the Attach variants never start
    // one.
    WordApplication* w = !hosts ? nullptr : start ? hosts->startWord() : hosts->runningWord();
    if (!w)
        raise(err::NoServer);
    if (how == WordConnect::AttachShown || how == WordConnect::StartShown)
        w->setVisible(true);
    // Only AttachShown is activated, so StartShown is made visible but not brought to the front.
    if (how == WordConnect::AttachShown)
        w->activate();
    return *w;
}

} // namespace kelvor::cad
