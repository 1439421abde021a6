#pragma once
#include <QString>
#include <memory>
#include <vector>

namespace kelvor::cad {

class Document;
class SelectionSet;

// Named selection sets of a document (names compare without case).
class SelectionSets {
public:
    // Out of line: a set is known here by name only.
    SelectionSets();
    ~SelectionSets();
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
