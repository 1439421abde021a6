/*
 * Builds the layout list lazily, on the first call of any member. "Model" comes first, on model
 * space at tab 0. Then there is one Layout for each LAYOUT object among the document's kept
 * objects, sorted by tab. items_ is mutable so that const Count can fill it.
 */
#include "cad/model/layouts.h"

#include "cad/model/document.h"

#include <algorithm>

namespace kelvor::cad {

Layouts::Layouts(Document* doc)
    : doc_(doc)
{
}

Layouts::~Layouts() = default;

void Layouts::settle() const
{
    // Once filled, the list is never rebuilt, so LAYOUT objects kept after the first ask are not
    // seen.
    if (!items_.empty())
        return;
    items_.push_back(std::make_unique<Layout>(doc_, QStringLiteral("Model"), &doc_->ModelSpace(), 0));
    // the paper layouts as the drawing's LAYOUT objects name them
    std::vector<std::unique_ptr<Layout>> paper;
    for (const KeptRecord& r : doc_->kept().objects) {
        if (r.type != "LAYOUT")
            continue;
        QString name;
        int tab = 0;
        quint64 record = 0;
        bool inLayout = false;
        // Codes 1, 71 and 330 count only after the AcDbLayout subclass marker; any other marker
        // stops them counting until AcDbLayout comes again.
        for (const KeptGroup& g : r.groups) {
            if (g.code == 100)
                inLayout = g.value.trimmed() == "AcDbLayout";
            else if (inLayout && g.code == 1)
                name = QString::fromUtf8(g.value.trimmed());
            else if (inLayout && g.code == 71)
                tab = g.value.trimmed().toInt();
            else if (inLayout && g.code == 330)
                record = g.value.trimmed().toULongLong(nullptr, 16);
        }
        // Unnamed records, and one named Model in any case, are skipped so the model layout stays
        // single.
        if (name.isEmpty() || name.compare(QStringLiteral("Model"), Qt::CaseInsensitive) == 0)
            continue;
        // Paper space is the block unless a block's recordHandle equals the 330 handle; with
        // several matches the last wins, and a handle of 0 matches none.
        Block* block = &doc_->PaperSpace();
        for (Block* b : doc_->blocks())
            if (record && b->recordHandle == record)
                block = b;
        paper.push_back(std::make_unique<Layout>(doc_, name, block, tab));
    }
    // The sort is stable, so layouts with equal tabs keep file order.
    std::stable_sort(paper.begin(), paper.end(),
                     [](const auto& a, const auto& b) { return a->TabOrder() < b->TabOrder(); });
    for (auto& l : paper)
        items_.push_back(std::move(l));
}

int Layouts::Count() const
{
    settle();
    return int(items_.size());
}

Layout& Layouts::Item(int index)
{
    settle();
    // Index 0 is always Model.
    if (index < 0 || index >= int(items_.size()))
        fault(fail::NotFound, QStringLiteral("no layout %1").arg(index));
    return *items_[index];
}

Layout* Layouts::find(const QString& name)
{
    settle();
    for (auto& l : items_)
        if (l->Name().compare(name, Qt::CaseInsensitive) == 0)
            return l.get();
    return nullptr;
}

Layout& Layouts::Item(const QString& name)
{
    if (Layout* l = find(name))
        return *l;
    fault(fail::NotFound, QStringLiteral("no layout \"%1\"").arg(name));
}

} // namespace kelvor::cad
