// The parts a drawing owns by pointer, its undo history, spatial index,
// layouts and plot, are made and dropped here: the drawing's own file
// needs none of their headers, and their files know the drawing.
#include "cad/model/document.h"

#include "cad/model/layouts.h"
#include "cad/model/plot.h"
#include "cad/model/spatial_index.h"
#include "cad/model/undo.h"

#include <mutex>

namespace kelvor::cad {

namespace {

// The drawings alive: the names their entities hold stay.
struct Drawings {
    std::mutex mutex;
    std::vector<Document*> all;
};

Drawings& drawings()
{
    static Drawings* d = new Drawings; // outlives every static drawing
    return *d;
}

} // namespace

// Frees the name numbers that no open drawing's entities, undo states or layer looks still hold.
// It runs only when the pool says enough names came since the last time. The number of names in
// use is read first, each held number below it is marked, and then every unmarked name is given
// back.
void Document::giveBackNames()
{
    if (!EntityName::giveBackDue())
        return;
    std::lock_guard lock(drawings().mutex);
    std::vector<bool> held(EntityName::span());
    const auto mark = [&](EntityName n) {
        // A number at or above the span read above is not marked.
        if (n.id < held.size())
            held[n.id] = true;
    };
    for (const Document* d : drawings().all) {
        // A closed drawing holds no names: numbers its entities still carry may read another name
        // later.
        if (d->closed_)
            continue;
        const auto entity = [&](quint64, const Entity* e) {
            mark(e->layer_);
            mark(e->linetype_);
            mark(e->data().placed().style.name());
        };
        // Both the listed and the unlisted entities are walked, so an entity kept outside the
        // handle list still keeps its layer, linetype and style.
        d->byHandle_.forEach(entity);
        d->unlisted_.forEach(entity);
        d->history_->forEachState([&](const EntityState& s) { mark(s.data.placed().style.name()); });
        for (quint32 id = 0; id < d->looks_.byName.size(); ++id) // numbers its layers' looks are found by
            if (d->looks_.byName[id])
                mark(EntityName{id});
    }
    EntityName::keepOnly(held);
}

Document::Document(DocumentHost* host)
    : host_(host)
    , model_(new Block(this, QStringLiteral("*Model_Space"), true))
    , paper_(new Block(this, QStringLiteral("*Paper_Space"), false))
    , index_(std::make_unique<SpatialIndex>())
{
    // The undo history is made in the body, after every member in the list, because it takes the
    // drawing itself.
    history_ = std::make_unique<UndoHistory>(*this);
    sets_.doc_ = this;
    const std::pair<const char*, QVariant> defaults[] = {
        {"USERR1", 0.0}, {"USERR2", 0.0}, {"USERR3", 0.0}, {"USERR4", 0.0}, {"USERR5", 0.0},
        {"USERI1", 0}, {"USERI2", 0}, {"USERI3", 0}, {"USERI4", 0}, {"USERI5", 0},
        {"USERS1", QString()}, {"USERS2", QString()}, {"USERS3", QString()}, {"USERS4", QString()}, {"USERS5", QString()},
        {"OSMODE", 0}, {"PICKSTYLE", 1}, {"PICKBOX", 3}, {"PDMODE", 0}, {"PDSIZE", 0.0},
        {"CLAYER", QStringLiteral("0")}, {"CELTYPE", QStringLiteral("ByLayer")}, {"CECOLOR", QStringLiteral("BYLAYER")},
        {"TEXTSTYLE", QStringLiteral("Standard")}, {"TEXTSIZE", 2.5}, {"LTSCALE", 1.0}, {"PLINEWID", 0.0},
        {"PLINEGEN", 0}, {"ORTHOMODE", 0}, {"BACKGROUNDPLOT", 2}, {"FILEDIA", 1}, {"CMDECHO", 1},
        {"INSBASE", QVariantList{0.0, 0.0, 0.0}}, {"DIMSCALE", 1.0}, {"LUNITS", 2}, {"LUPREC", 4},
        {"AUNITS", 0}, {"AUPREC", 0}, {"ANGBASE", 0.0}, {"ANGDIR", 0}, {"MIRRTEXT", 0}, {"FILLMODE", 1},
        {"APERTURE", 10}, {"SPLINETYPE", 6}, {"SPLINESEGS", 8}, {"SPLFRAME", 0}, {"IMAGEFRAME", 1},
        {"CELTSCALE", 1.0},
    };
    for (const auto& [k, v] : defaults)
        vars_[QLatin1String(k)] = v;
    // The standard tables come after the variables, and the drawing is marked saved only once both
    // are set, so a new drawing starts unchanged.
    ensureStandardTables();
    tablesRead();
    markSaved();
    // The drawing is listed only when fully built, so a walk over the drawings never sees one half
    // made.
    std::lock_guard lock(drawings().mutex);
    drawings().all.push_back(this);
}

Document::~Document()
{
    {
        std::lock_guard lock(drawings().mutex);
        // The drawing leaves the list before giving back, so its own names are no longer marked.
        std::erase(drawings().all, this);
    }
    // Close has already given the names back.
    if (!closed_)
        giveBackNames();
}

cad::Layouts& Document::Layouts()
{
    if (!layouts_)
        layouts_ = std::make_unique<cad::Layouts>(this);
    return *layouts_;
}

Layout& Document::ActiveLayout()
{
    // Until one is set, the first layout is the active one.
    if (!activeLayout_)
        activeLayout_ = &Layouts().Item(0);
    return *activeLayout_;
}

void Document::setActiveLayout(Layout& layout)
{
    activeLayout_ = &layout;
}

cad::Plot& Document::Plot()
{
    if (!plot_)
        plot_ = std::make_unique<cad::Plot>(this);
    return *plot_;
}

void Document::Close()
{
    // Setting this flag first makes the giving back below skip this drawing, and the destructor
    // then does not give back again.
    closed_ = true;
    history_->clear();
    if (host_)
        host_->closeDocument(this);
    giveBackNames();
}

} // namespace kelvor::cad
