#pragma once
#include "cad/model/document.h"

#include <unordered_set>

namespace kelvor::cad {

// The handles a file being written holds, so that it refers to nothing
// else: other programs refuse a drawing with a reference (an owner, a
// layout's block record, a dictionary's entry, a reactor) to an object it
// does not hold. The drawing's live entities are held without being added.
class HeldHandles {
public:
    explicit HeldHandles(const Document& doc)
        : doc_(doc)
    {
    }
    void add(quint64 h) { held_.insert(h); }
    void remove(quint64 h) { held_.erase(h); }
    // 0, the null reference, counts as held, and so does a pointer to what
    // the file read did not hold.
    bool holds(quint64 h) const
    {
        return !h || held_.count(h) || doc_.findHandle(h) || doc_.kept().unheldAsRead.count(h);
    }

    // `g` without its references to what the file does not hold: such a
    // reactor, extension dictionary, dictionary entry (with its key), draw
    // order entry (with its sort handle) or other pointer is left out. The
    // first owner (330 outside braces) stays: whether the record may stay at
    // all is the caller's to say.
    KeptGroups heldOnly(const KeptGroups& g) const;
    // The same test for one group's value.
    bool holdsValue(const QByteArray& value) const;

private:
    const Document& doc_;
    std::unordered_set<quint64> held_;
};

// A pointer's group code: owners, soft and hard pointers, plot style handles.
constexpr bool isPointerCode(int code)
{
    return (code >= 330 && code <= 369) || (code >= 390 && code <= 399);
}

} // namespace kelvor::cad
