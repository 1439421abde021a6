// ERASE, MOVE, COPY, ROTATE, SCALE, MIRROR, EXPLODE and DDEDIT: changing
// what was drawn. Every question comes before the first change, so Esc
// leaves the drawing as it was.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/undo.h"
#include "routines/routines.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace kelvor::cad::cmd {

namespace {

constexpr double kPi = std::numbers::pi;

void say(CommandInput& in, const QString& text)
{
    if (DocumentHost* host = in.document().host())
        host->appendTranscript(text + QStringLiteral("\r\n"));
}

void eraseCommand(CommandInput& in)
{
    // the walk has checked each one's layer already
    StopPoint stop(in.document());
    changeEditable(in, [&](Entity* e) {
        EntityAccess().discard(e);
        stop.check();
    });
}

// The chosen entities a transform can change, checked before any changes:
// those whose kind cannot take it are left out and counted; when a result
// would overflow, none.
struct Plan {
    std::vector<Entity*> fit;
    int unable = 0;
    bool overflow = false;
};

Plan plan(const std::vector<Entity*>& chosen, const Affine& t)
{
    Plan p;
    for (Entity* e : chosen) {
        switch (e->fits(t)) {
        case Entity::Fit::Fine: p.fit.push_back(e); break;
        case Entity::Fit::Unable: ++p.unable; break;
        case Entity::Fit::Overflow: p.overflow = true; break;
        }
    }
    return p;
}

// A plan that would overflow is said, and the question asked again.
bool overflows(CommandInput& in, const Plan& p)
{
    if (p.overflow)
        say(in, QStringLiteral("结果超出范围，未作更改。"));
    return p.overflow;
}

void sayUnable(CommandInput& in, const Plan& p, const QString& verb)
{
    if (p.unable)
        say(in, QStringLiteral("%1 个对象无法%2。").arg(p.unable).arg(verb));
}

// A turn and a shift alone: what MOVE and ROTATE give.
bool rigid(const Affine& t)
{
    return t.even() && std::abs(t.det() - 1) <= 1e-12 && t.zz == 1;
}

// Transforms the chosen entities by the transform `question` asks for,
// asked again while a result would overflow; none: nothing to do.
template <class Ask>
void transformChosen(CommandInput& in, const std::vector<Entity*>& chosen, const QString& verb, Ask&& question)
{
    while (true) {
        const std::optional<Affine> t = question();
        if (!t)
            return;
        const Plan p = plan(chosen, *t);
        if (overflows(in, p))
            continue;
        StopPoint stop(in.document());
        std::optional<Document::RigidMotion> motion; // the window carries what it shows along
        if (rigid(*t))
            motion.emplace(in.document(), *t);
        for (Entity* e : p.fit) {
            if (motion)
                motion->carry(e, [&] { e->TransformBy(*t); });
            else
                e->TransformBy(*t);
            stop.check();
        }
        sayUnable(in, p, verb);
        return;
    }
}

// The displacement from base to the second point; Enter: the base point
// is the displacement.
Affine displacement(const Point& base, const Reply& a)
{
    const Point to = a.point ? *a.point : Point{2 * base.x, 2 * base.y, 2 * base.z};
    return Affine::translation(to.x - base.x, to.y - base.y, to.z - base.z);
}

void moveCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = *ask(in, Question::point(QStringLiteral("指定基点:")).asWord().needed()).point;
    const Ghost ghost(in, GhostKind::Move, chosen);
    transformChosen(in, chosen, QStringLiteral("移动"), [&]() -> std::optional<Affine> {
        return displacement(base,
            ask(in, Question::point(QStringLiteral("指定第二个点或 <使用第一个点作为位移>:")).asWord().from(&base)));
    });
}

// COPY: a copy for every second point until Enter; U takes back the last.
// A kind that cannot take the displacement is not copied.
void copyCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = *ask(in, Question::point(QStringLiteral("指定基点:")).asWord().needed()).point;
    const Ghost ghost(in, GhostKind::Move, chosen);
    UndoHistory& history = in.document().history();
    std::vector<size_t> copies; // where each copy starts in the history
    bool copied = false;        // Enter leaves once a copy was made, even one taken back
    while (true) {
        const Reply a = ask(in,
            Question::point(!copied ? QStringLiteral("指定第二个点或 <使用第一个点作为位移>:")
                                    : QStringLiteral("指定第二个点或 [放弃(U)] <退出>:"))
                .asWord()
                .taking(!copied ? QStringList{} : QStringList{QStringLiteral("Undo")})
                .from(&base));
        if (a.keyword == QLatin1String("Undo")) {
            if (!copies.empty()) {
                history.rollback(copies.back());
                copies.pop_back();
            }
            continue;
        }
        if (a.isEnter() && copied)
            return;
        const Affine t = displacement(base, a);
        const Plan p = plan(chosen, t);
        if (overflows(in, p))
            continue;
        copies.push_back(history.mark());
        copied = true;
        StopPoint stop(in.document());
        for (Entity* e : p.fit) {
            e->Copy()->TransformBy(t);
            stop.check();
        }
        sayUnable(in, p, QStringLiteral("复制"));
        if (!a.point)
            return; // the displacement copies once
    }
}

void rotateCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = *ask(in, Question::point(QStringLiteral("指定基点:")).asWord().needed()).point;
    const Ghost ghost(in, GhostKind::Rotate, chosen);
    transformChosen(in, chosen, QStringLiteral("旋转"), [&]() -> std::optional<Affine> {
        Reply a = ask(in, Question::point(QStringLiteral("指定旋转角度 <0>:")).asWord().from(&base).orNumber());
        // an angle no radians can hold is refused as INSERT refuses it
        while (a.number && !std::isfinite(*a.number * kPi / 180)) {
            if (DocumentHost* host = in.document().host())
                host->appendTranscript(kInvalidNumber + QStringLiteral("\r\n"));
            a = ask(in, Question::point(QStringLiteral("指定旋转角度 <0>:")).asWord().from(&base).orNumber());
        }
        double degrees = 0;
        if (a.point)
            degrees = std::atan2(a.point->y - base.y, a.point->x - base.x) * 180 / kPi;
        else if (a.number)
            degrees = std::fmod(*a.number, 360); // a turn of 1e300 degrees is one of less than a turn
        if (degrees == 0)
            return std::nullopt;
        return Affine::rotation(base, degrees * kPi / 180);
    });
}

void scaleCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point base = *ask(in, Question::point(QStringLiteral("指定基点:")).asWord().needed()).point;
    const Ghost ghost(in, GhostKind::Scale, chosen);
    transformChosen(in, chosen, QStringLiteral("缩放"), [&]() -> std::optional<Affine> {
        double factor = 0;
        while (!(factor > 0 && std::isfinite(factor))) {
            const Reply a = ask(in, Question::point(QStringLiteral("指定比例因子:")).asWord().from(&base).orNumber());
            factor = a.point ? std::hypot(a.point->x - base.x, a.point->y - base.y) : a.number.value_or(0);
            if (!(factor > 0 && std::isfinite(factor)))
                say(in, QStringLiteral("需要正的非零值。"));
        }
        return Affine::scaling(base, factor);
    });
}

} // namespace

Entity* mirrorCopy(Entity& source, const Point& a, const Point& b)
{
    if (a.x == b.x && a.y == b.y)
        fault(fail::Failed, QStringLiteral("the mirror line needs two points"));
    const Affine t = Affine::reflection(a, b);
    if (source.fits(t) == Entity::Fit::Unable)
        fault(fail::NoMember, QStringLiteral("%1 cannot be mirrored").arg(source.ObjectName()));
    Entity* e = source.Copy();
    try {
        e->TransformBy(t);
    } catch (const RunError&) {
        e->Delete(); // no half-mirrored copy stays
        throw;
    }
    return e;
}

namespace {

// MIRROR: a mirrored copy of each, the sources erased on Y; the line is
// asked again while an image would overflow.
void mirrorCommand(CommandInput& in)
{
    const std::vector<Entity*> chosen = selectEditable(in);
    if (chosen.empty())
        return;
    const Point a = *ask(in, Question::point(QStringLiteral("指定镜像线的第一点:")).asWord().needed()).point;
    Plan p;
    Affine t;
    do {
        Point b = a;
        while (b.x == a.x && b.y == a.y)
            b = *ask(in, Question::point(QStringLiteral("指定镜像线的第二点:")).asWord().needed()).point;
        t = Affine::reflection(a, b);
        p = plan(chosen, t);
    } while (overflows(in, p));
    const QString erase = ask(in, Question::keyword(QStringLiteral("要删除源对象吗？[是(Y)/否(N)] <N>:"),
                                         {QStringLiteral("Yes"), QStringLiteral("No")})).keyword;
    for (Entity* e : p.fit) {
        e->Copy()->TransformBy(t);
        if (erase == QLatin1String("Yes"))
            e->Delete();
    }
    sayUnable(in, p, QStringLiteral("镜像"));
}

// EXPLODE: each entity's pieces, by its kind's row; the entity goes. The
// parts of a block that cannot take the reference's placement are counted.
void explodeCommand(CommandInput& in)
{
    int refused = 0, dropped = 0;
    for (Entity* e : selectEditable(in)) {
        const auto pieces = rowOf(*e).explode;
        if (!pieces) {
            ++refused;
            continue;
        }
        pieces(*e, dropped);
        e->Delete();
    }
    if (refused)
        say(in, QStringLiteral("%1 个对象无法分解。").arg(refused));
    if (dropped)
        say(in, QStringLiteral("%1 个块内对象无法随块参照变换，已略去。").arg(dropped));
}

void ddeditCommand(CommandInput& in)
{
    while (true) {
        Entity* e = ask(in, Question::entity(QStringLiteral("选择注释对象或 [放弃(U)]:"))).entity;
        if (!e)
            return; // Enter ends
        if (!kindHas(e->kind(), HasTextString)) {
            say(in, QStringLiteral("对象不是文字。"));
            continue;
        }
        if (!editable(in.document(), *e)) {
            say(in, QStringLiteral("对象在锁定的图层上。"));
            continue;
        }
        const QString text = ask(in, Question::string(QStringLiteral("输入文字 <%1>:").arg(e->TextString()))).text;
        if (!text.isEmpty())
            e->setTextString(text);
    }
}

} // namespace

CommandRows modifyingRows()
{
    return {
        {QStringLiteral("ERASE"), QStringLiteral("删除对象"),
         {CommandMenu::Modify, 1, QStringLiteral("删除(&E)")}, eraseCommand},
        {QStringLiteral("MOVE"), QStringLiteral("移动对象（基点，第二点）"),
         {CommandMenu::Modify, 1, QStringLiteral("移动(&V)")}, moveCommand},
        {QStringLiteral("COPY"), QStringLiteral("复制对象（可连续指定第二点）"),
         {CommandMenu::Modify, 1, QStringLiteral("复制(&Y)")}, copyCommand},
        {QStringLiteral("ROTATE"), QStringLiteral("绕基点旋转对象（角度以度计）"),
         {CommandMenu::Modify, 1, QStringLiteral("旋转(&O)")}, rotateCommand},
        {QStringLiteral("SCALE"), QStringLiteral("按比例缩放对象"),
         {CommandMenu::Modify, 1, QStringLiteral("缩放(&L)")}, scaleCommand},
        {QStringLiteral("MIRROR"), QStringLiteral("镜像复制对象"),
         {CommandMenu::Modify, 1, QStringLiteral("镜像(&I)")}, mirrorCommand},
        {QStringLiteral("EXPLODE"), QStringLiteral("分解多段线或块参照"),
         {CommandMenu::Modify, 1, QStringLiteral("分解(&X)")}, explodeCommand},
        {QStringLiteral("DDEDIT"), QStringLiteral("编辑文字内容"),
         {CommandMenu::Modify, 1, QStringLiteral("编辑文字(&T)")}, ddeditCommand},
    };
}

} // namespace kelvor::cad::cmd
