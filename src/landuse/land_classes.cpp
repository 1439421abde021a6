/*
 * Reads the land-class definition file and answers look-ups on it for the picker and two commands.
 * Parsing, grouping and the look-ups are pure. landClassFile, classesOf and commonFileClasses add
 * the messages and error handling around reading the CommonFile. placeLandClassCode and
 * nameLandClassTexts re-read the file on each use, so every answer follows the file as it stands
 * at that moment.
 */
#include "landuse/land_classes.h"

#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "platform/common_file.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "routines/routines.h"

namespace kelvor::landuse {

std::vector<LandClass> ParseLandClasses(const QStringList& lines)
{
    std::vector<LandClass> classes;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1Char(',')))
            continue; // blank, or a code without its name
        classes.push_back({CommaField(line, 1), CommaField(line, 2)});
    }
    return classes;
}

std::vector<LandClass> ReadLandClasses(const QString& path)
{
    return ParseLandClasses(readDataLines(path));
}

std::array<QStringList, 3> LandClassLists(const std::vector<LandClass>& classes)
{
    std::array<QStringList, 3> lists;
    for (const LandClass& c : classes) {
        // Grouping uses the first character only: "203" goes to list 1, while "4" or an empty code
        // goes to none.
        const int group = c.code.startsWith(QLatin1Char('1'))   ? 0
                          : c.code.startsWith(QLatin1Char('2')) ? 1
                          : c.code.startsWith(QLatin1Char('3')) ? 2
                                                                : -1;
        if (group >= 0)
            lists[size_t(group)].append(c.name);
    }
    return lists;
}

QString CodeOfName(const std::vector<LandClass>& classes, const QString& name)
{
    // The loop runs to the end, so a later class of the same name overrides an earlier one.
    QString code;
    for (const LandClass& c : classes)
        if (c.name == name)
            code = c.code;
    return code;
}

std::optional<QString> NameOfCode(const std::vector<LandClass>& classes, const QString& text)
{
    // Returns on the first hit, unlike CodeOfName, which keeps the last; the text is compared
    // untrimmed.
    for (const LandClass& c : classes)
        if (c.code == text)
            return c.name;
    return std::nullopt;
}

QString landClassFile(Context& ctx, const QString& noneText)
{
    const QString path = commonFile(ctx);
    // Whether a file is chosen is checked before whether it exists, so at most one message is
    // shown.
    if (path.isEmpty()) {
        ctx.ui().message(noneText, QStringLiteral("错误"), Icon::Critical);
        return QString();
    }
    if (!textFileExists(path)) {
        ctx.ui().message(QStringLiteral("无法找到:") + path + QStringLiteral("文件！"), QString(), Icon::Critical);
        return QString();
    }
    return path;
}

} // namespace kelvor::landuse

namespace kelvor::landuse {

namespace {

// The classes of the file, none when it is unreadable; a file that is not
// text is named.
std::optional<std::vector<LandClass>> classesOf(Context& ctx, const QString& path)
{
    // Only a bad file format is reported; other read errors give none silently.
    try {
        return ReadLandClasses(path);
    } catch (const RunError& e) {
        if (e.number() == err::BadFileFormat)
            showBadData(ctx.ui(), path);
        return std::nullopt;
    }
}

// The classes of the CommonFile, none when it is not chosen or unreadable.
std::optional<std::vector<LandClass>> commonFileClasses(Context& ctx)
{
    // Unlike landClassFile, this shows nothing when no file is chosen.
    const QString path = commonFile(ctx);
    if (path.isEmpty())
        return std::nullopt;
    return classesOf(ctx, path);
}

} // namespace

std::array<QStringList, 3> PickerLists(Context& ctx)
{
    const QString path = landClassFile(ctx, QStringLiteral("请在[输出]菜单中的[通用文件名为空]下选择新地类定义文件！"));
    if (path.isEmpty())
        return {};
    const std::optional<std::vector<LandClass>> classes = classesOf(ctx, path);
    return classes ? LandClassLists(*classes) : std::array<QStringList, 3>{};
}

void placeLandClassCode(Context& ctx, const QString& name)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {}, cad::ConnectFailure::Silent);
    if (!app)
        return;
    const std::optional<std::vector<LandClass>> classes = commonFileClasses(ctx);
    if (!classes)
        return;
    // The code is looked up before the application is brought forward, so a name without a code
    // leaves the window as it was.
    const QString code = CodeOfName(*classes, name);
    if (code.isEmpty()) {
        ctx.ui().message(name + QStringLiteral("没有地类编码！"), QStringLiteral("提示"), Icon::Exclamation);
        return;
    }
    cad::attempt([&] { app->activate(app->Caption()); });
    cad::attempt([&] { app->setWindowState(3); });
    cad::attempt([&] {
        cad::Document& doc = app->ActiveDocument();
        const std::optional<cad::Point> at =
            cad::ask(utilityOf(doc), cad::Question::pointOrNone(QStringLiteral("\r\n注记的位置:")))
                .point;
        // Nothing is placed when no point is given; a failed pick or AddText is swallowed by
        // attempt.
        if (at)
            doc.ModelSpace().AddText(code, *at, 4.0)->Update();
    });
}

void nameLandClassTexts(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible}, cad::ConnectFailure::Silent);
    const QString path =
        landClassFile(ctx, QStringLiteral("请在[输出]菜单中的[通用文件名为空]下选择[新地类定义]文件！"));
    if (path.isEmpty() || !app)
        return;
    cad::attempt([&] { app->activate(app->Caption()); });
    cad::attempt([&] { app->setWindowState(3); });
    cad::Document* doc = cad::activeDocument(*app);
    if (!doc)
        return;
    // Each pass re-reads the file. A code with no class prints nothing and the loop asks again.
    for (;;) {
        QString code;
        try {
            cad::Entity* e =
                cad::ask(utilityOf(*doc), cad::Question::entityOnce(QStringLiteral("提示")))
                    .entity;
            if (!e || e->kind() != cad::EntityKind::Text)
                return;
            code = e->TextString();
        } catch (const RunError&) {
            return;
        }
        const std::optional<std::vector<LandClass>> classes = commonFileClasses(ctx);
        if (!classes)
            return;
        if (const std::optional<QString> name = NameOfCode(*classes, code))
            cad::attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("-->") + *name + QStringLiteral("\r")); });
    }
}

} // namespace kelvor::landuse
