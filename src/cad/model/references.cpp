/*
 * Finds the table entries that entities depend on, and purges the ones nothing depends on.
 * referencesOf collects upper-cased names of layers, linetypes, text styles, extended-data
 * applications and blocks, following block references into block contents. PurgeAll runs it over
 * model and paper space, drops unused blocks and then unused layers, linetypes and styles, and
 * repeats until a round removes nothing.
 */
#include "cad/model/references.h"

#include "cad/model/document.h"

namespace kelvor::cad {

namespace {

bool isText(const Entity& e)
{
    return e.kind() == EntityKind::Text || e.kind() == EntityKind::MText;
}

} // namespace

References referencesOf(Document& doc, const std::vector<Entity*>& entities)
{
    References r;
    std::vector<Entity*> todo = entities;
    while (!todo.empty()) {
        Entity* e = todo.back();
        todo.pop_back();
        // Null and erased entities add nothing, so an erased block reference does not keep its
        // block in use.
        if (!e || e->isErased())
            continue;
        r.layers.insert(e->Layer().toUpper());
        r.linetypes.insert(e->Linetype().toUpper());
        if (isText(*e))
            r.styles.insert(e->StyleName().toUpper());
        // Items with code 1001 name the application that attached the data, so each such
        // application counts as used.
        for (const XDataItem& x : e->GetXData(QString()))
            if (x.code == 1001)
                r.apps.insert(x.value.toString().toUpper());
        // insert().second is true only for a block name not seen before, so a block referenced
        // many times, or one that contains itself, is walked once.
        if (e->kind() == EntityKind::BlockReference && r.blocks.insert(e->Name().toUpper()).second)
            if (Block* b = doc.findBlock(e->Name()))
                for (Entity* c : b->entities())
                    todo.push_back(c);
    }
    // Layers come before linetypes so that a linetype reached only through a used layer can still
    // keep the text styles of its elements.
    for (const Layer& l : std::as_const(doc.Layers()).items())
        if (r.layers.count(l.Name.toUpper()))
            r.linetypes.insert(l.Linetype.toUpper());
    for (const Linetype& l : std::as_const(doc.Linetypes()).items())
        if (r.linetypes.count(l.Name.toUpper()))
            for (const LinetypeElement& el : l.elements)
                if (!el.style.isEmpty())
                    r.styles.insert(el.style.toUpper());
    return r;
}

void Document::PurgeAll()
{
    // a block used only by purged blocks goes in the next round, and so do
    // the layers, linetypes and styles only they used
    while (true) {
        std::vector<Entity*> all = model_->entities();
        for (Entity* e : paper_->entities())
            all.push_back(e);
        // blocks count as used only through references, so their own
        // contents are reached from those
        References used = referencesOf(*this, all);
        // Blocks whose names start with '*' are always kept, so their contents count as used, as
        // do those of referenced blocks.
        for (const auto& b : blocks_)
            if (b->Name().startsWith(QLatin1Char('*')) || used.blocks.count(b->Name().toUpper())) {
                const References inner = referencesOf(*this, b->entities());
                used.layers.insert(inner.layers.begin(), inner.layers.end());
                used.linetypes.insert(inner.linetypes.begin(), inner.linetypes.end());
                used.styles.insert(inner.styles.begin(), inner.styles.end());
                used.blocks.insert(inner.blocks.begin(), inner.blocks.end());
            }
        // Every layer in the table keeps its linetype, even a layer removed later in this round;
        // the next round runs without that layer and lets the linetype go.
        for (const Layer& l : std::as_const(layers_).items())
            used.linetypes.insert(l.Linetype.toUpper());
        // For example, an unused layer drawn in DASHED is removed in round one while DASHED is
        // kept; DASHED goes in round two; round three finds the count unchanged and stops.
        const size_t before = blocks_.size() + layers_.Count() + linetypes_.Count() + styles_.Count();
        tableChanging(TablePart::Blocks);
        std::vector<std::unique_ptr<Block>> kept;
        for (auto& b : blocks_) {
            if (b->Name().startsWith(QLatin1Char('*')) || used.blocks.count(b->Name().toUpper())) {
                kept.push_back(std::move(b));
                continue;
            }
            // The entities of a dropped block leave the handle index and go into unlisted_. The
            // block moves to purged_ instead of being destroyed, so those entities stay alive.
            for (const auto& e : b->owned_) {
                byHandle_.erase(e->handleValue());
                unlisted_.set(e->handleValue(), e.get());
            }
            purged_.push_back(std::move(b));
        }
        blocks_ = std::move(kept);
        indexBlocks();
        blockContentChanged();
        // Layer 0, DEFPOINTS and the active layer are never purged; names compare upper-cased, as
        // referencesOf stores them.
        const QString current = ActiveLayer().toUpper();
        std::erase_if(layers_.items(), [&](const Layer& l) {
            const QString n = l.Name.toUpper();
            return n != QLatin1String("0") && n != QLatin1String("DEFPOINTS") && n != current && !used.layers.count(n);
        });
        // The current linetype (CELTYPE) stays, with CONTINUOUS, BYLAYER and BYBLOCK, even when
        // nothing uses it.
        const QString celtype = GetVariable(QStringLiteral("CELTYPE")).toString().toUpper();
        std::erase_if(linetypes_.items(), [&](const Linetype& l) {
            const QString n = l.Name.toUpper();
            return n != QLatin1String("CONTINUOUS") && n != QLatin1String("BYLAYER") && n != QLatin1String("BYBLOCK")
                && n != celtype && !used.linetypes.count(n);
        });
        for (const Linetype& l : std::as_const(linetypes_).items()) // a complex linetype's texts keep their style
            for (const LinetypeElement& el : l.elements)
                if (!el.style.isEmpty())
                    used.styles.insert(el.style.toUpper());
        // The current TEXTSTYLE and STANDARD always stay.
        const QString style = GetVariable(QStringLiteral("TEXTSTYLE")).toString().toUpper();
        std::erase_if(styles_.items(), [&](const TextStyle& s) {
            const QString n = s.Name.toUpper();
            return n != QLatin1String("STANDARD") && n != style && !used.styles.count(n);
        });
        if (blocks_.size() + size_t(layers_.Count() + linetypes_.Count() + styles_.Count()) == before)
            break;
    }
}

} // namespace kelvor::cad
