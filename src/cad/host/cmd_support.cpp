#include "cad/host/cmd_support.h"

#include "cad/host/cmd_commands.h"
#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"

#include <algorithm>

namespace kelvor::cad {

namespace cmd {

std::vector<Point> pointsUntilEnter(CommandInput& in, const QString& first, const QString& next)
{
    std::vector<Point> pts;
    while (true) {
        const QString item = in.nextText(QStringLiteral("point"), pts.empty() ? first : next);
        if (isEnter(item))
            return pts;
        if (const std::optional<Point> p = pointOf(item))
            pts.push_back(*p);
    }
}

bool visibleForEdit(Document& doc, const Entity& e)
{
    if (e.isErased() || !e.Visible() || !e.owner() || !e.owner()->isModelSpace())
        return false;
    const Layer* l = doc.Layers().find(e.Layer());
    return !l || (l->LayerOn && !l->Freeze);
}

bool editable(Document& doc, const Entity& e)
{
    if (e.isErased() || !e.owner() || !e.owner()->isModelSpace())
        return false;
    const Layer* l = doc.Layers().find(e.Layer());
    return !l || (!l->Lock && !l->Freeze);
}

void takeProperties(Entity& to, const Entity& from)
{
    EntityAccess access;
    access.setNames(&to, from.Layer(), from.Linetype(), to.document());
    access.setColor(&to, from.Color(), from.Visible());
    access.setXData(&to, from.GetXData(QString()));
}

double pickReach(Document& doc)
{
    // the pick box is PICKBOX pixels of a window some 700 pixels tall
    const int pickbox = std::max(1, doc.GetVariable(QStringLiteral("PICKBOX")).toInt());
    if (DocumentHost* host = doc.host())
        if (const std::optional<Box> v = host->shownView(doc); v && v->valid() && v->maxY > v->minY)
            return pickbox * (v->maxY - v->minY) / 700;
    return 1e-6;
}

std::optional<Point> pointAnswer(const QString& text, const Point* base)
{
    const QString t = text.trimmed();
    if (base && t.startsWith(QLatin1Char('@'))) {
        if (t.size() == 1)
            return *base;
        const std::optional<Point> d = pointOf(t.mid(1));
        if (!d)
            return std::nullopt;
        return Point{base->x + d->x, base->y + d->y, base->z + d->z};
    }
    return pointOf(t);
}

namespace {

// The base a question's answer is measured from, shown while it is asked.
class Band {
public:
    Band(CommandInput& in, const Point* base)
        : host_(base ? in.document().host() : nullptr)
    {
        if (host_)
            host_->dragFrom(*base);
    }
    ~Band()
    {
        if (host_)
            host_->dragFrom(std::nullopt);
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

private:
    DocumentHost* host_;
};

} // namespace

Ghost::Ghost(CommandInput& in, GhostKind kind, const std::vector<Entity*>& entities)
    : host_(in.document().host())
{
    if (host_)
        host_->ghost(kind, entities);
}

Ghost::~Ghost()
{
    if (host_)
        host_->ghost(GhostKind::None, {});
}

Answer ask(CommandInput& in, const QString& prompt, const QStringList& keywords, const Point* base, bool numbers)
{
    const Band band(in, base);
    while (true) {
        const QString t = in.nextWord(QStringLiteral("point"), prompt).trimmed();
        Answer a;
        if (t.isEmpty())
            return a;
        if ((a.point = pointAnswer(t, base)))
            return a;
        if (numbers && (a.number = numberOf(t)))
            return a;
        if (!keywords.isEmpty() && !(a.keyword = matchKeyword(t, keywords)).isEmpty())
            return a;
        if (DocumentHost* host = in.document().host())
            host->appendTranscript(keywords.isEmpty() && !numbers ? QStringLiteral("点无效。\r\n")
                                                                  : QStringLiteral("需要点或选项关键字。\r\n"));
    }
}

Point askPoint(CommandInput& in, const QString& prompt)
{
    while (true)
        if (const Answer a = ask(in, prompt); a.point)
            return *a.point;
}

std::vector<Entity*> selectEditable(CommandInput& in)
{
    Document& doc = in.document();
    std::vector<Entity*> out;
    int locked = 0;
    for (Entity* e : selectObjects(in)) {
        if (editable(doc, *e))
            out.push_back(e);
        else
            ++locked;
    }
    if (locked)
        if (DocumentHost* host = doc.host())
            host->appendTranscript(QStringLiteral("%1 个在锁定的图层上。\r\n").arg(locked));
    return out;
}

std::vector<Entity*> selectObjects(CommandInput& in)
{
    Document& doc = in.document();
    ObjectSelector sel(doc);
    DocumentHost* host = doc.host();
    while (true) {
        // the plain question is the host's own; a script's answers to it are not echoed
        const QString prompt = sel.prompt() == QStringLiteral("选择对象:") ? QString() : sel.prompt();
        const QString item = in.nextText(sel.wantsCorner() ? QStringLiteral("point") : QStringLiteral("select"), prompt);
        if (isEnter(item))
            break;
        if (isEntityText(item))
            sel.pick(std::vector<Entity*>{entityFromExpression(doc, item)});
        else if (!sel.answer(item, pickReach(doc))) {
            if (host)
                host->appendTranscript(QStringLiteral("*无效选择*\r\n"));
            continue;
        }
        if (host && !sel.said().isEmpty())
            host->appendTranscript(sel.said() + QStringLiteral("\r\n"));
    }
    return sel.finish();
}

std::vector<Entity*> reshape(Entity& e, const std::vector<std::vector<geom::Seg>>& pieces)
{
    Document& doc = e.document();
    std::vector<Entity*> out;
    if (pieces.empty()) {
        e.Delete();
        return out;
    }
    const auto piece = kindRow(e.kind()).reshape;
    if (!piece)
        return out;
    const std::vector<Vertex> original = e.vertices();
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].empty())
            continue;
        Entity* target = piece(e, k == 0, pieces[k], original);
        doc.entityChanged(target);
        out.push_back(target);
    }
    if (!out.empty() && out.front() != &e)
        e.Delete(); // replaced (a circle by arcs)
    return out;
}

} // namespace cmd
} // namespace kelvor::cad
