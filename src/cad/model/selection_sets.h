#pragma once
#include "cad/model/selection_set.h"
#include <QString>
#include <memory>
#include <vector>

namespace kelvor::cad {

class Document;

// Named selection sets of a document (names compare without case).
class SelectionSets {
public:
    int Count() const { return int(sets_.size()); }
    SelectionSet& Item(const QString& name); // fails NotFound
    SelectionSet& Item(int index);
    SelectionSet& Add(const QString& name);  // fails Duplicate
    SelectionSet* find(const QString& name);
    void remove(SelectionSet* set);

private:
    friend class Document;
    Document* doc_ = nullptr;
    std::vector<std::unique_ptr<SelectionSet>> sets_;
};

} // namespace kelvor::cad
