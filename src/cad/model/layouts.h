#pragma once
#include "cad/model/layout.h"

#include <QString>
#include <memory>
#include <vector>

namespace kelvor::cad {

class Document;

// "Model" first, then the drawing's paper layouts in tab order.
class Layouts {
public:
    explicit Layouts(Document* doc);
    ~Layouts();
    int Count() const;
    Layout& Item(int index);           // fails NotFound
    Layout& Item(const QString& name); // without regard to case; fails NotFound
    Layout* find(const QString& name);

private:
    void settle() const;
    Document* doc_;
    mutable std::vector<std::unique_ptr<Layout>> items_;
};

} // namespace kelvor::cad
