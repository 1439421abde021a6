/*
 * Runs an object selection one answer at a time and keeps its state between answers. Typed answers
 * enter through answer(), screen picks through the pick overloads, and both feed box() or take(),
 * which merge what was found into chosen_ and write the message that said() returns. corner_,
 * forced_ and first_ carry a box from its first corner to its second across two answers. have_
 * maps each chosen handle to the answer that last found it and is rebuilt only when an answer
 * needs it. finish() ends the selection and hands the list over.
 */
#include "cad/cmdline/object_selector.h"

#include "cad/cmdline/input.h"

#include "cad/model/document.h"
#include "cad/model/entity_set.h"
#include "cad/model/selection_set.h"

#include <algorithm>

namespace kelvor::cad {

ObjectSelector::ObjectSelector(Document& doc, std::vector<Entity*> chosen)
    : doc_(doc)
    , chosen_(std::move(chosen))
    , mayHoldErased_(!chosen_.empty())
{
}

QString ObjectSelector::prompt() const
{
    if (corner_ == Corner::First)
        return QStringLiteral("指定第一个角点:");
    if (corner_ == Corner::Second)
        return QStringLiteral("指定对角点:");
    return removing_ ? QStringLiteral("删除对象:") : QStringLiteral("选择对象:");
}

bool ObjectSelector::answer(const QString& text, double reach)
{
    said_.clear();
    // A typed point is a pick even while a corner is due, so it can complete a box.
    if (const std::optional<Point> p = pointOf(text.trimmed())) {
        pick(*p, reach);
        return true;
    }
    const QString k = matchKeyword(text.trimmed(), {QStringLiteral("Window"), QStringLiteral("Crossing"),
                                                    QStringLiteral("ALL"), QStringLiteral("Last"),
                                                    QStringLiteral("Previous"), QStringLiteral("Remove"),
                                                    QStringLiteral("Add")});
    // Keywords are refused while the second corner is due, as is text that matches none.
    if (k.isEmpty() || corner_ == Corner::Second)
        return false;
    if (k == QLatin1String("Window") || k == QLatin1String("Crossing")) {
        // 0 forces a window and 1 a crossing, as box() reads forced; corner First makes the next
        // point a corner rather than a pick.
        forced_ = k == QLatin1String("Window") ? 0 : 1;
        corner_ = Corner::First;
    } else if (k == QLatin1String("Remove")) {
        removing_ = true;
    } else if (k == QLatin1String("Add")) {
        removing_ = false;
    } else {
        std::vector<Entity*> list;
        if (k == QLatin1String("ALL")) {
            list = allSelectable(doc_, {});
        } else if (k == QLatin1String("Last")) {
            SelectionSet found(&doc_, QString());
            found.Select(SelectLast);
            list = found.entities();
        } else {
            // The previous set may hold entities erased since it was made; they are left out.
            for (Entity* e : doc_.previousSelection())
                if (!e->isErased())
                    list.push_back(e);
        }
        // ALL and Last are passed as holding each entity once; Previous is not, so it goes through
        // the per-handle check.
        take(std::move(list), k != QLatin1String("Previous"));
    }
    return true;
}

void ObjectSelector::pick(const Point& p, double reach)
{
    said_.clear();
    if (corner_ == Corner::First) {
        first_ = p;
        corner_ = Corner::Second;
        return;
    }
    if (corner_ == Corner::Second) {
        box(first_, p, forced_);
        return;
    }
    Entity* hit = entityAt(doc_, p, reach);
    // On empty space the box's kind is left to its direction.
    if (!hit) { // empty space: the first corner of a box
        first_ = p;
        forced_ = -1;
        corner_ = Corner::Second;
        return;
    }
    take(pickedWithGroups(doc_, {hit}), true);
}

void ObjectSelector::pick(const std::vector<Entity*>& entities)
{
    said_.clear();
    std::vector<Entity*> live;
    for (Entity* e : entities)
        if (e && !e->isErased())
            live.push_back(e);
    // A given list is not taken to hold each entity once.
    take(pickedWithGroups(doc_, live), false);
}

void ObjectSelector::box(const Point& a, const Point& b, int forced)
{
    said_.clear();
    // Corner and forced state are cleared before taking, so the next answer is a plain pick again.
    corner_ = Corner::None;
    forced_ = -1;
    SelectionSet found(&doc_, QString());
    found.Select(boxIsCrossing(a, b, forced) ? SelectCrossing : SelectWindow, a, b);
    take(pickedWithGroups(doc_, found.entities()), true);
}

void ObjectSelector::knowChosen()
{
    // answers_ starts at 1, so every laid value is above 0, and take() reads 0 from find as not
    // chosen.
    if (haveLaid_)
        return;
    have_.clear();
    have_.reserve(chosen_.size());
    for (const Entity* e : chosen_)
        have_.set(e->handleValue(), answers_);
    haveLaid_ = true;
}

void ObjectSelector::take(std::vector<Entity*> found, bool unique)
{
    // First answer, adding, one copy of each: the found list becomes chosen_ whole with no
    // per-entity read, and have_ is marked stale so a later answer lays it again.
    if (chosen_.empty() && unique && !removing_) {
        said_ = QStringLiteral("找到 %1 个").arg(found.size());
        chosen_ = std::move(found);
        haveLaid_ = false;
        return;
    }
    knowChosen();
    if (removing_) {
        EntitySet gone;
        for (Entity* e : found)
            if (have_.erase(e->handleValue()))
                gone.insert(e);
        if (!gone.empty())
            std::erase_if(chosen_, [&](Entity* e) { return gone.contains(e); });
        said_ = QStringLiteral("删除 %1 个，总计 %2 个").arg(gone.size()).arg(chosen_.size());
        return;
    }
    // Each adding answer gets a new number. With A and B chosen and a box finding B, C, C: B
    // counts once as repeated, C is added, the second C is skipped, and the message says 2 found,
    // 1 repeated, 3 in all.
    const quint32 answer = ++answers_;
    int repeated = 0;
    int count = 0;
    for (Entity* e : found) {
        const quint32 was = have_.find(e->handleValue());
        if (was == answer) // twice in this answer
            continue;
        ++count;
        have_.set(e->handleValue(), answer);
        if (was == 0)
            chosen_.push_back(e);
        else
            ++repeated;
    }
    said_ = QStringLiteral("找到 %1 个").arg(count);
    if (repeated)
        said_ += QStringLiteral("（%1 个重复）").arg(repeated);
    // The total is added only when it differs from what this answer found.
    if (size_t(count) != chosen_.size())
        said_ += QStringLiteral("，总计 %1 个").arg(chosen_.size());
}

std::shared_ptr<const std::vector<Entity*>> ObjectSelector::finish()
{
    if (mayHoldErased_) {
        size_t kept = 0; // the live ones close up in place, behind the walk
        // kept never passes the current index, so live entities are written behind the walk
        // without overwriting any still to be read.
        forEachFetched(chosen_, [&](Entity* e) {
            if (!e->isErased())
                chosen_[kept++] = e;
        });
        chosen_.resize(kept);
    }
    auto list = std::make_shared<const std::vector<Entity*>>(std::move(chosen_));
    doc_.setPreviousSelection(list);
    // chosen_ was moved from; clearing leaves it empty and have_ is marked stale for reuse.
    chosen_.clear();
    haveLaid_ = false;
    return list;
}

} // namespace kelvor::cad
