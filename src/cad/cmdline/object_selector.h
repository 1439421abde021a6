#pragma once
#include "cad/model/handle_map.h"
#include "cad/model/selection.h"

#include <QString>
#include <memory>
#include <vector>

namespace kelvor::cad {

// Object selection at 选择对象, one answer at a time, as desktop CAD
// programs take it: a pick adds the entity under the point; a point on
// empty space is the first corner of a box whose second corner, to its
// right, makes a window (entities wholly inside) and, to its left, a
// crossing (entities inside or meeting it); W and C force window or
// crossing whatever the direction, and ask for both corners; ALL takes
// every entity of model space on a layer not frozen; L the last entity
// made; P the previous selection set (of any command, the toolbox's too);
// R turns the following answers to removing, A back to adding. Enter ends
// (finish()). Each answer says what it found ("找到 3 个").
class ObjectSelector {
public:
    explicit ObjectSelector(Document& doc, std::vector<Entity*> chosen = {});
    // What to ask next: "选择对象:", "删除对象:", "指定第一个角点:" or "指定对角点:".
    QString prompt() const;
    // A corner is due: the next question asks for a point.
    bool wantsCorner() const { return corner_ != Corner::None; }
    // Whether the box being drawn from a to b makes a crossing.
    bool boxCrossing(const Point& a, const Point& b) const { return boxIsCrossing(a, b, forced_); }
    // A typed answer: a keyword or a point "x,y"; false when it is neither.
    // `reach`: how far from a picked point an entity may lie (drawing units).
    bool answer(const QString& text, double reach);
    void pick(const Point& p, double reach);
    void pick(const std::vector<Entity*>& entities);
    // A box by two corners; forced: 0 window, 1 crossing, -1 by direction.
    void box(const Point& a, const Point& b, int forced = -1);
    const std::vector<Entity*>& chosen() const { return chosen_; }
    // The selection becomes the drawing's previous selection set, and is
    // handed over shared with it: the selector is done.
    std::shared_ptr<const std::vector<Entity*>> finish();
    // What the last answer said ("找到 2 个，总计 5 个", ...); "" for none.
    const QString& said() const { return said_; }

private:
    enum class Corner { None, First, Second };
    // unique: found holds each entity once.
    void take(std::vector<Entity*> found, bool unique);
    void knowChosen();
    Document& doc_;
    std::vector<Entity*> chosen_;
    // chosen_ by handle, with the answer that last found each (answers count
    // from 1); laid only when an answer needs it, so that ALL alone reads no entity.
    FlatTable<quint64, quint32, HandleSpread> have_;
    bool haveLaid_ = false;
    // Only a list given at the start can hold entities erased since: every
    // answer finds live ones, so a whole drawing is not read again at the end.
    bool mayHoldErased_ = false;
    quint32 answers_ = 1;
    bool removing_ = false;
    Corner corner_ = Corner::None;
    int forced_ = -1;
    Point first_;
    QString said_;
};

} // namespace kelvor::cad
