#include "cad/model/document.h"

#include "cad/model/geom_boundary.h"
#include "cad/model/layouts.h"
#include "cad/model/plot.h"

#include "routines/routines.h"
#include "cad/model/spatial_index.h"
#include "cad/model/undo.h"

#include "platform/paths.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvor::cad {

QString nameRefusal(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("名称不能为空。");
    if (name.size() > 255) // what a DXF file keeps of a name
        return QStringLiteral("名称不能超过 255 个字符。");
    for (QChar c : name)
        if (QStringLiteral("<>/\\\":;?*|,=`").contains(c))
            return QStringLiteral("名称不能含有“%1”。").arg(c);
    return {};
}

namespace {

bool validName(const QString& name)
{
    return nameRefusal(name).isEmpty();
}

} // namespace

// ---------------------------------------------------------------- Table

template <class T>
qsizetype Table<T>::indexOf(const QString& name) const
{
    if (stale_) {
        byName_.clear();
        byName_.reserve(qsizetype(items_.size()));
        std::vector<QString> folded(items_.size());
        for (size_t i = items_.size(); i-- > 0;) { // the first of two equal names wins
            folded[i] = items_[i].Name.toCaseFolded();
            byName_.insert(folded[i], qsizetype(i));
        }
        asWritten_.clear();
        asWritten_.reserve(qsizetype(items_.size()));
        for (size_t i = 0; i < items_.size(); ++i)
            asWritten_.insert(items_[i].Name, byName_.value(folded[i]));
        stale_ = false;
    }
    if (const auto it = asWritten_.constFind(name); it != asWritten_.cend())
        return *it;
    return byName_.value(name.toCaseFolded(), -1);
}

template <class T>
void Table<T>::touch()
{
    doc_->tableChanging(part_);
}

template <class T>
std::vector<T>& Table<T>::items()
{
    touch();
    stale_ = true;
    return items_;
}

template <class T>
T* Table<T>::find(const QString& name)
{
    touch(); // the record found may be changed
    const qsizetype i = indexOf(name);
    return i < 0 ? nullptr : &items_[size_t(i)];
}

template <class T>
const T* Table<T>::find(const QString& name) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? nullptr : &items_[size_t(i)];
}

template <class T>
T& Table<T>::Item(int index)
{
    touch();
    if (index < 0 || index >= Count())
        fault(fail::NotFound, QStringLiteral("no item %1").arg(index));
    return items_[index];
}

template <class T>
T& Table<T>::Item(const QString& name)
{
    T* t = find(name);
    if (!t)
        fault(fail::NotFound, QStringLiteral("no item \"%1\"").arg(name));
    return *t;
}

template <class T>
T& Table<T>::Add(const QString& name)
{
    if (T* t = find(name))
        return *t;
    if (!validName(name))
        fault(fail::Failed, QStringLiteral("\"%1\" is not a valid name").arg(name));
    return addAsRead(name);
}

template <class T>
T& Table<T>::addAsRead(const QString& name)
{
    if (T* t = find(name))
        return *t;
    T t;
    t.Name = name;
    touch();
    items_.push_back(t);
    byName_.insert(name.toCaseFolded(), qsizetype(items_.size() - 1));
    asWritten_.insert(name, qsizetype(items_.size() - 1));
    return items_.back();
}

template <class T>
void Table<T>::remove(const QString& name)
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        fault(fail::NotFound, QStringLiteral("no item \"%1\"").arg(name));
    touch();
    items_.erase(items_.begin() + i);
    stale_ = true;
}

template class Table<Layer>;
template class Table<Linetype>;
template class Table<TextStyle>;
template class Table<RegisteredApplication>;

// ---------------------------------------------------------------- Document

Document::Document(DocumentHost* host)
    : host_(host)
    , model_(new Block(this, QStringLiteral("*Model_Space"), true))
    , paper_(new Block(this, QStringLiteral("*Paper_Space"), false))
    , index_(std::make_unique<SpatialIndex>())
{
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
    ensureStandardTables();
    markSaved();
}

bool Document::Saved() const
{
    if (sinceSave_ && !changed_) {
        dropUnchanged(*sinceSave_);
        changed_ = !sinceSave_->empty();
    }
    sinceSave_.reset();
    return !changed_;
}

void Document::markSaved()
{
    changed_ = false;
    sinceSave_.reset();
}

Document::~Document() = default;

void Document::ensureStandardTables()
{
    if (!layers_.contains(QStringLiteral("0"))) {
        Layer& l = layers_.Add(QStringLiteral("0"));
        l.Color = 7;
    }
    if (!linetypes_.contains(QStringLiteral("Continuous"))) {
        Linetype& c = linetypes_.Add(QStringLiteral("Continuous"));
        c.Description = QStringLiteral("Solid line");
    }
    if (!styles_.contains(QStringLiteral("Standard")))
        styles_.Add(QStringLiteral("Standard"));
    if (!appids_.contains(QStringLiteral("ACAD")))
        appids_.Add(QStringLiteral("ACAD"));
}

Block& Document::BlocksAdd(const Point& origin, const QString& name)
{
    needFinite(origin);
    tableChanging(TablePart::Blocks); // an existing block's base point may be set anew
    if (Block* b = findBlock(name))
        return *b;
    if (!validName(name.startsWith(QLatin1Char('*')) ? name.mid(1) : name))
        fault(fail::Failed, QStringLiteral("\"%1\" is not a valid block name").arg(name));
    return blockAsRead(origin, name);
}

Block& Document::blockAsRead(const Point& origin, const QString& name)
{
    needFinite(origin);
    tableChanging(TablePart::Blocks);
    if (Block* b = findBlock(name))
        return *b;
    blocks_.push_back(std::unique_ptr<Block>(new Block(this, name, false)));
    blocks_.back()->origin_ = origin;
    blocksByName_.insert(name.toCaseFolded(), blocks_.back().get());
    blockContentChanged();
    return *blocks_.back();
}

Block* Document::findBlock(const QString& name) const
{
    if (name.compare(model_->Name(), Qt::CaseInsensitive) == 0)
        return model_.get();
    if (name.compare(paper_->Name(), Qt::CaseInsensitive) == 0)
        return paper_.get();
    return blocksByName_.value(name.toCaseFolded(), nullptr);
}

void Document::indexBlocks()
{
    blocksByName_.clear();
    for (const auto& b : blocks_)
        blocksByName_.insert(b->Name().toCaseFolded(), b.get());
}

Block& Document::BlocksItem(const QString& name) const
{
    Block* b = findBlock(name);
    if (!b)
        fault(fail::NotFound, QStringLiteral("no block \"%1\"").arg(name));
    return *b;
}

std::vector<Block*> Document::blocks() const
{
    std::vector<Block*> out;
    for (const auto& b : blocks_)
        out.push_back(b.get());
    return out;
}

Group& Document::GroupsAdd(const QString& name)
{
    if (findGroup(name))
        fault(fail::Duplicate, QStringLiteral("the group \"%1\" exists").arg(name));
    if (!name.startsWith(QLatin1Char('*')) && !validName(name))
        fault(fail::Failed, QStringLiteral("\"%1\" is not a valid group name").arg(name));
    return groupAsRead(name);
}

Group& Document::groupAsRead(const QString& name)
{
    if (findGroup(name))
        fault(fail::Duplicate, QStringLiteral("the group \"%1\" exists").arg(name));
    tableChanging(TablePart::Groups);
    groups_.push_back(std::make_unique<Group>());
    groups_.back()->name_ = name;
    groups_.back()->doc_ = this;
    groupsByName_.insert(name.toCaseFolded(), groups_.back().get());
    return *groups_.back();
}

Group* Document::findGroup(const QString& name)
{
    return groupsByName_.value(name.toCaseFolded(), nullptr);
}

std::vector<Group*> Document::groups() const
{
    std::vector<Group*> out;
    for (const auto& g : groups_)
        out.push_back(g.get());
    return out;
}

QString Document::ActiveLayer() const
{
    return GetVariable(QStringLiteral("CLAYER")).toString();
}

void Document::setActiveLayer(const QString& name)
{
    SetVariable(QStringLiteral("CLAYER"), name);
}

void Document::deleteLayer(const QString& name)
{
    const Layer* l = std::as_const(layers_).find(name);
    if (!l)
        fault(fail::NotFound, QStringLiteral("no layer \"%1\"").arg(name));
    if (l->Name == QLatin1String("0") || l->Name.compare(ActiveLayer(), Qt::CaseInsensitive) == 0)
        fault(fail::Failed, QStringLiteral("the layer \"%1\" cannot be deleted").arg(name));
    auto uses = [&](Block& b) {
        for (Entity* e : b.entities())
            if (e->Layer().compare(l->Name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    bool used = uses(*model_) || uses(*paper_);
    for (auto& b : blocks_)
        used = used || uses(*b);
    if (used)
        fault(fail::Failed, QStringLiteral("the layer \"%1\" is in use").arg(name));
    layers_.remove(name);
}

QVariant Document::GetVariable(const QString& name) const
{
    auto it = vars_.find(name.toUpper());
    if (it == vars_.end())
        fault(fail::Failed, QStringLiteral("no system variable \"%1\"").arg(name));
    return it->second;
}

const Document::NewEntity& Document::newEntity()
{
    if (!newEntity_.known) {
        newEntity_.layer = GetVariable(QStringLiteral("CLAYER")).toString();
        newEntity_.linetype = GetVariable(QStringLiteral("CELTYPE")).toString();
        newEntity_.style = GetVariable(QStringLiteral("TEXTSTYLE")).toString();
        const QString cecolor = GetVariable(QStringLiteral("CECOLOR")).toString();
        newEntity_.color = cecolor.compare(QLatin1String("BYLAYER"), Qt::CaseInsensitive) == 0 ? ColorByLayer
            : cecolor.compare(QLatin1String("BYBLOCK"), Qt::CaseInsensitive) == 0               ? ColorByBlock
                                                                                               : cecolor.toInt();
        newEntity_.known = true;
    }
    return newEntity_;
}

void Document::SetVariable(const QString& name, const QVariant& value)
{
    tableChanging(TablePart::Vars);
    newEntity_.known = false;
    const QString key = name.toUpper();
    auto it = vars_.find(key);
    if (it == vars_.end())
        fault(fail::Failed, QStringLiteral("no system variable \"%1\"").arg(name));
    QVariant& cur = it->second;
    switch (cur.typeId()) {
    case QMetaType::Int: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        needFinite({d});
        if (!ok || d != std::floor(d) || std::abs(d) > std::numeric_limits<int>::max())
            fault(fail::Failed, QStringLiteral("%1 takes a whole number").arg(key));
        cur = int(d);
        break;
    }
    case QMetaType::Double: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            fault(fail::Failed, QStringLiteral("%1 takes a number").arg(key));
        needFinite({d});
        cur = d;
        break;
    }
    case QMetaType::QVariantList: {
        const QVariantList l = value.toList();
        if (l.size() != 3)
            fault(fail::Failed, QStringLiteral("%1 takes a point").arg(key));
        needFinite({l[0].toDouble(), l[1].toDouble(), l[2].toDouble()});
        cur = l;
        break;
    }
    default: {
        QString s = value.toString();
        if (key == QLatin1String("CLAYER")) {
            const Layer* l = std::as_const(layers_).find(s);
            if (!l)
                fault(fail::Failed, QStringLiteral("the drawing has no layer \"%1\"").arg(s));
            s = l->Name;
        } else if (key == QLatin1String("TEXTSTYLE")) {
            const TextStyle* st = std::as_const(styles_).find(s);
            if (!st)
                fault(fail::Failed, QStringLiteral("the drawing has no text style \"%1\"").arg(s));
            s = st->Name;
        } else if (key == QLatin1String("CELTYPE")) {
            if (s.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0)
                s = QStringLiteral("ByLayer");
            else if (s.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
                s = QStringLiteral("ByBlock");
            else if (const Linetype* lt = std::as_const(linetypes_).find(s))
                s = lt->Name;
            else
                fault(fail::Failed, QStringLiteral("the drawing has no linetype \"%1\"").arg(s));
        }
        cur = s;
    }
    }
    changed_ = true;
}

void Document::SendCommand(const QString& text)
{
    if (!host_)
        fault(fail::Failed, QStringLiteral("the drawing has no command line"));
    host_->runCommandText(*this, text);
}

cad::Layouts& Document::Layouts()
{
    if (!layouts_)
        layouts_ = std::make_unique<cad::Layouts>(this);
    return *layouts_;
}

Layout& Document::ActiveLayout()
{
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

void Document::Regen(int)
{
    ++regens_;
    if (host_)
        host_->regenerated(*this);
}

Entity* Document::findHandle(quint64 handle) const
{
    Entity* e = byHandle_.find(handle);
    return e && !e->isErased() ? e : nullptr;
}

const std::vector<Entity*>& Document::previousSelection() const
{
    static const std::vector<Entity*> none;
    return previous_ ? *previous_ : none;
}

bool Document::isGone(quint64 h) const
{
    const Entity* e = byHandle_.find(h);
    return e ? e->isErased() : unlisted_.contains(h);
}

Entity* Document::HandleToObject(const QString& handle) const
{
    bool ok = false;
    const quint64 h = handle.trimmed().toULongLong(&ok, 16);
    Entity* e = ok ? findHandle(h) : nullptr;
    if (!e)
        fault(fail::NotFound, QStringLiteral("no entity with handle \"%1\"").arg(handle));
    return e;
}

void Document::reserveHandle(quint64 h)
{
    if (h >= handseed_)
        handseed_ = h + 1;
}

void Document::settleHandseed(quint64 fileSeed)
{
    quint64 top = 0;
    auto see = [&](quint64 h) { top = std::max(top, h); };
    byHandle_.forEach([&](quint64 h, const Entity* e) {
        if (e->isErased())
            return;
        see(h);
        for (quint64 s : e->data().rare().parts().subHandles)
            see(s);
        see(e->data().rare().image().imageDefHandle);
        see(e->data().rare().image().imageReactorHandle);
    });
    for (const Layer& l : layers_.items()) see(l.handle);
    for (const Linetype& l : linetypes_.items()) see(l.handle);
    for (const TextStyle& t : styles_.items()) see(t.handle);
    for (const RegisteredApplication& a : appids_.items()) see(a.handle);
    for (const auto& [k, h] : structural_) see(h);
    for (Block* b : {model_.get(), paper_.get()}) {
        see(b->recordHandle);
        see(b->beginHandle);
        see(b->endHandle);
    }
    for (const auto& b : blocks_) {
        see(b->recordHandle);
        see(b->beginHandle);
        see(b->endHandle);
    }
    for (const auto& g : groups_) see(g->handle);
    see(kept_.top);
    handseed_ = std::max(fileSeed, top + 1);
}

void Document::registerEntity(Entity* e)
{
    byHandle_.set(e->handle_, e);
    history_->added(e);
    entityChanged(e);
}

void Document::entityChanging(Entity* e)
{
    if (motion_ && e != moving_)
        history_->breakMotion(); // more than the motion changed: U tells each
    history_->changing(e);
}

void Document::openMotion(const Affine& motion)
{
    motion_ = motion;
    moved_.clear();
}

void Document::closeMotion()
{
    moving_ = nullptr;
    if (!motion_)
        return;
    const Affine motion = *std::exchange(motion_, std::nullopt);
    std::vector<Entity*> moved = std::exchange(moved_, {});
    if (host_ && !moved.empty())
        host_->movedRigidly(*this, moved, motion);
}

Document::RigidMotion::RigidMotion(Document& doc, const Affine& motion)
    : doc_(doc)
{
    doc.openMotion(motion);
    doc.history_->beginMotion(motion);
}

Document::RigidMotion::~RigidMotion()
{
    doc_.history_->endMotion();
    doc_.closeMotion();
}

void Document::assignHandle(Entity* e, quint64 handle)
{
    byHandle_.erase(e->handle_);
    e->handle_ = handle;
    byHandle_.set(handle, e);
    reserveHandle(handle);
}

void Document::forgetEntity(Entity* e)
{
    changed_ = true;
    history_->erased(e);
    if (e->owner() == model_.get()) {
        keepExtents(e);
        index_->remove(e);
    }
    if (host_)
        host_->entityChanged(*this, e, true);
}

void Document::entityChanged(Entity* e)
{
    changed_ = true;
    if (e->owner() == model_.get())
        keepExtents(e);
    e->boxStamp_ = 0;
    if (e->owner() != model_.get() && e->owner() != paper_.get())
        blockContentChanged();
    if (e->owner() == model_.get())
        index_->markDirty(e);
    if (motion_ && e == moving_) {
        if (moved_.empty() || moved_.back() != e)
            moved_.push_back(e);
    } else if (host_) {
        host_->entityChanged(*this, e, false);
    }
}

std::vector<Entity*> Document::modelCandidates(const Box& area)
{
    return index_->query(area, [this] { return model_->entities(); });
}

// Called before e's box is forgotten. A box still measured is the one the
// kept extents hold (every box is measured when they settle, and only a
// change forgets it); when it reaches their edge, or a curve's reaches the
// edge of the curves', taking it away may shrink them. A box not measured
// belongs to a new entity or one already pending.
void Document::keepExtents(Entity* e)
{
    KeptExtents& k = extents_;
    if (k.known && k.stamp != geometryStamp()) { // measured again anyway
        k.known = false;
        k.pending.clear();
    }
    if (!k.known)
        return;
    const bool measured = e->boxStamp_ != 0;
    const bool onEdge = measured
        && (e->box_.onEdgeOf(k.box) || (geom::boundaryKind(e->kind()) && e->box_.onEdgeOf(k.curves)));
    // a long run of changes without a question: measuring again is cheaper than remembering them
    if (onEdge || k.pending.size() > 2 * model_->items_.size() + 1024) {
        k.known = false;
        k.pending.clear();
        return;
    }
    k.pending.push_back(e);
}

void Document::settleExtents()
{
    KeptExtents& k = extents_;
    const auto fold = [&k](Entity* e) {
        const Box b = e->box();
        k.box.add(b);
        if (geom::boundaryKind(e->kind())) {
            k.curves.add(b);
            if (k.reachKnown)
                k.reach = std::max(k.reach, geom::reachPastBox(*e));
        }
    };
    if (!k.known || k.stamp != geometryStamp()) {
        k.box = k.curves = Box{};
        k.reach = 0;
        k.reachKnown = false;
        for (Entity* e : model_->entities())
            fold(e);
        k.known = true;
        k.stamp = geometryStamp();
    } else {
        for (Entity* e : k.pending)
            if (!e->isErased())
                fold(e);
    }
    k.pending.clear();
}

Box Document::modelExtents()
{
    settleExtents();
    return extents_.box;
}

Document::CurveExtents Document::curveExtents()
{
    settleExtents();
    KeptExtents& k = extents_;
    if (!k.reachKnown) { // measured only for those who ask: it reads every curve
        for (Entity* e : model_->entities())
            if (geom::boundaryKind(e->kind()))
                k.reach = std::max(k.reach, geom::reachPastBox(*e));
        k.reachKnown = true;
    }
    return {k.curves, k.reach};
}

QString Document::Name() const
{
    if (fullName_.isEmpty())
        return QStringLiteral("Drawing%1").arg(1) + kDrawingExtension;
    return QFileInfo(fullName_).fileName();
}

QString Document::Path() const
{
    if (fullName_.isEmpty())
        return QString(); // never saved: no folder yet
    QString dir = QFileInfo(fullName_).absolutePath();
    return paths::toWindows(dir);
}

void Document::Close()
{
    closed_ = true;
    history_->clear();
    if (host_)
        host_->closeDocument(this);
}

double DrawingScaleFactor(Document& doc, bool zeroAs500)
{
    const QVariant v = doc.GetVariable(QStringLiteral("userr1"));
    double n = v.typeId() == QMetaType::Double ? v.toDouble() : LeadingNumber(v.toString());
    if (n == 0 && zeroAs500)
        n = 500;
    return n / 500;
}

} // namespace kelvor::cad
