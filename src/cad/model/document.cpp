/*
 * Keeps a drawing's named content in order: it checks names, looks records up by name in any case,
 * files blocks and groups, sets system variables, hands out and settles object handles, and tells
 * whether the drawing changed since it was saved. Each table record reached for change goes
 * through touch(), which first tells the drawing that this table part is changing, then counts the
 * change and marks the table held by a command or by other code. layerLooks() reads that count and
 * those marks to decide whether its cached looks still hold, and letGo() clears the marks. Saved()
 * compares only the table parts kept since the last save with how they are now.
 */
#include "cad/model/document.h"

#include "routines/routines.h"

#include "platform/paths.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <cmath>
#include <limits>

namespace kelvor::cad {

// Returns the message for the first rule the name breaks: blank once trimmed, longer than 255
// characters, or holding one of the listed characters (so "a<b" names "<"). It returns an empty
// string when the name passes.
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
    // Both maps are rebuilt only after something marked them stale. byName_ maps each case-folded
    // name to its index, and asWritten_ maps each exact spelling to the index that its folded form
    // resolves to.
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
        // Each spelling goes to the folded winner. With items "Wall" and "WALL", both spellings
        // give index 0.
        for (size_t i = 0; i < items_.size(); ++i)
            asWritten_.insert(items_[i].Name, byName_.value(folded[i]));
        stale_ = false;
    }
    // An exact spelling is found without folding the query; any other case falls back to the
    // folded map.
    if (const auto it = asWritten_.constFind(name); it != asWritten_.cend())
        return *it;
    return byName_.value(name.toCaseFolded(), -1);
}

template <class T>
void Table<T>::touch()
{
    // The drawing is told before anything changes, so the history can keep the part as it was. The
    // change count is what layerLooks() compares against.
    doc_->tableChanging(part_);
    ++changes_;
    (doc_->inCommand() ? heldByCommand_ : heldOutside_) = true;
}

template <class T>
std::vector<T>& Table<T>::items()
{
    touch();
    // The caller may add, rename or remove records through this reference, so the name maps are
    // rebuilt at the next lookup.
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
    // A name already present in any case returns its record before validity is checked. A file's
    // odd name is still found, and the call touches the table even when it adds nothing.
    if (T* t = find(name))
        return *t;
    if (!validName(name))
        fault(fail::Failed, QStringLiteral("\"%1\" is not a valid name").arg(name));
    // addAsRead() skips the validity check, so names read from a file are kept as written.
    return addAsRead(name);
}

template <class T>
T& Table<T>::addAsRead(const QString& name)
{
    if (T* t = find(name))
        return *t;
    // find() has just rebuilt stale maps and found no match for the folded name, so the new index
    // can go straight into both maps without marking them stale.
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
    // Erasing shifts every later index, so the maps must be rebuilt.
    items_.erase(items_.begin() + i);
    stale_ = true;
}

// The member definitions above exist for these four record types only.
template class Table<Layer>;
template class Table<Linetype>;
template class Table<TextStyle>;
template class Table<RegisteredApplication>;

// ---------------------------------------------------------------- Document

namespace {

// The CAD program prints neither a layer marked not to plot (290 = 0) nor
// Defpoints, which holds the dimensions' definition points.
bool layerPlots(const Layer& l)
{
    // The length test skips the case-insensitive comparison for most names.
    if (l.Name.size() == 9 && l.Name.compare(QLatin1String("Defpoints"), Qt::CaseInsensitive) == 0)
        return false;
    // A layer is left out of plotting when any kept group has code 290 whose value trims to "0".
    return std::none_of(l.kept.begin(), l.kept.end(),
                        [](const KeptGroup& g) { return g.code == 290 && g.value.trimmed() == "0"; });
}

} // namespace

void Document::tablesRead()
{
    // Clearing the outside holds lets the looks taken next be cached rather than taken again on
    // every call.
    letGo(false);
    layerLooks();
}

const LayerLooks& Document::layerLooks() const
{
    // The cache is reused only if the layer table has not changed since it was taken and no record
    // is held where it could still change.
    if (looksAt_ == layers_.changes() && !layers_.held())
        return looks_;
    const std::vector<Layer>& layers = layers_.items();
    looks_.all.assign(layers.size(), {});
    looks_.byName.assign(EntityName::span(), 0);
    // The FNV-1a 64-bit offset basis and prime: each value is XORed in and then multiplied, giving
    // the fingerprint stored in print.
    quint64 h = 1469598103934665603ull;
    const auto mix = [&h](quint64 v) { h = (h ^ v) * 1099511628211ull; };
    // Names are resolved in batches of 256 through fixed arrays. An id of ~0 means the name has no
    // entry, and the code below treats it that way.
    constexpr size_t kRun = 256; // names looked up at a time
    std::array<const QString*, kRun> names;
    std::array<quint32, kRun> ids;
    for (size_t from = 0; from < layers.size(); from += kRun) {
        const size_t count = std::min(kRun, layers.size() - from);
        for (size_t j = 0; j < count; ++j)
            names[j] = &layers[from + j].Name;
        EntityName::find(std::span(names.data(), count), ids.data());
        for (size_t j = 0; j < count; ++j) {
            const Layer& l = layers[from + j];
            LayerLook& k = looks_.all[from + j];
            // The colour is clamped to fit qint16, so a stored value of 40000 becomes 32767.
            k.aci = qint16(std::clamp(l.Color, -32768, 32767));
            const std::optional<quint32> rgb = keptTrueColour(l.kept);
            k.hasRgb = rgb.has_value();
            k.rgb = rgb.value_or(0);
            // A layer is drawn only when it is on, not frozen, and its colour is not negative.
            k.shown = l.LayerOn && !l.Freeze && l.Color >= 0;
            k.plots = layerPlots(l);
            // the first of a name written twice is found
            if (ids[j] < looks_.byName.size() && looks_.byName[ids[j]] == 0)
                looks_.byName[ids[j]] = quint32(from + j + 1);
            // a name some drawing holds is told by its number, which it keeps while these looks do
            mix(ids[j] != ~quint32(0) ? ids[j] : qHash(l.Name) << 32);
            // The linetype name enters the fingerprint by its hash.
            mix(qHash(l.Linetype));
            // Packs the look into one value: rgb in the high 32 bits, aci from bit 8, then hasRgb,
            // shown and plots in bits 2, 1 and 0. For aci 7, no rgb, shown and plotting, that
            // gives 0x703.
            mix(quint64(k.rgb) << 32 | quint32(quint16(k.aci)) << 8 | quint32(k.hasRgb) << 2 | quint32(k.shown) << 1 |
                quint32(k.plots));
        }
    }
    // Mixing in the count makes a table that gained or lost layers print differently.
    mix(layers.size());
    looks_.print = h;
    // a record held may change after this walk: what it read is not kept
    looksAt_ = layers_.held() ? ~quint64(0) : layers_.changes();
    return looks_;
}

void Document::letGo(bool byCommand)
{
    // Each of the four tables loses only the hold of the given source; the other source's hold
    // stays.
    auto free = [byCommand](auto& table) { (byCommand ? table.heldByCommand_ : table.heldOutside_) = false; };
    free(layers_);
    free(linetypes_);
    free(styles_);
    free(appids_);
}

bool Document::Saved() const
{
    // The parts kept since the save are compared only while no change is known yet.
    // dropUnchanged() removes parts equal to now, so anything left counts as a change.
    if (sinceSave_ && !changed_) {
        dropUnchanged(*sinceSave_);
        changed_ = !sinceSave_->empty();
    }
    // The snapshot is dropped either way, so later calls rely on changed_ alone.
    sinceSave_.reset();
    return !changed_;
}

void Document::markSaved()
{
    changed_ = false;
    sinceSave_.reset();
}

void Document::ensureStandardTables()
{
    // Only missing standard records are added, and layer "0" gets colour 7.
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
    // The origin must be finite before anything else. The table is marked changing before the
    // lookup, so the history keeps it even when an existing block is returned.
    needFinite(origin);
    tableChanging(TablePart::Blocks); // an existing block's base point may be set anew
    if (Block* b = findBlock(name))
        return *b;
    // A leading '*' is not judged, so "*U12" is checked as "U12".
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
    // After the block is appended and filed by its folded name, the geometry stamp is bumped so
    // extents and reference boxes are measured again.
    blocks_.push_back(std::unique_ptr<Block>(new Block(this, name, false)));
    blocks_.back()->origin_ = origin;
    blocksByName_.insert(name.toCaseFolded(), blocks_.back().get());
    blockContentChanged();
    return *blocks_.back();
}

Block* Document::findBlock(const QString& name) const
{
    // Model and paper space are matched by name in any case first, because they are not in
    // blocksByName_.
    if (name.compare(model_->Name(), Qt::CaseInsensitive) == 0)
        return model_.get();
    if (name.compare(paper_->Name(), Qt::CaseInsensitive) == 0)
        return paper_.get();
    return blocksByName_.value(name.toCaseFolded(), nullptr);
}

void Document::indexBlocks()
{
    // The index is rebuilt from blocks_. If two blocks fold to the same name, QHash::insert keeps
    // the later one.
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
    // Unlike blocks and table records, an existing group name faults rather than being returned.
    // Names starting with '*' skip the validity check entirely.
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
    // The const find() leaves the table untouched when the delete is refused.
    const Layer* l = std::as_const(layers_).find(name);
    if (!l)
        fault(fail::NotFound, QStringLiteral("no layer \"%1\"").arg(name));
    // Layer "0" is matched exactly, and the current layer in any case.
    if (l->Name == QLatin1String("0") || l->Name.compare(ActiveLayer(), Qt::CaseInsensitive) == 0)
        fault(fail::Failed, QStringLiteral("the layer \"%1\" cannot be deleted").arg(name));
    auto uses = [&](Block& b) {
        for (Entity* e : b.entities())
            if (e->Layer().compare(l->Name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Every entity of model space, paper space and each named block is checked. The || stops
    // scanning once a use is found.
    bool used = uses(*model_) || uses(*paper_);
    for (auto& b : blocks_)
        used = used || uses(*b);
    if (used)
        fault(fail::Failed, QStringLiteral("the layer \"%1\" is in use").arg(name));
    layers_.remove(name);
}

QVariant Document::GetVariable(const QString& name) const
{
    // Variables are stored under upper-case keys, so any case of a name finds them.
    auto it = vars_.find(name.toUpper());
    if (it == vars_.end())
        fault(fail::Failed, QStringLiteral("no system variable \"%1\"").arg(name));
    return it->second;
}

const Document::NewEntity& Document::newEntity()
{
    // Values are read from the variables once and kept until SetVariable() clears known.
    if (!newEntity_.known) {
        newEntity_.layer = GetVariable(QStringLiteral("CLAYER")).toString();
        newEntity_.linetype = GetVariable(QStringLiteral("CELTYPE")).toString();
        newEntity_.style = GetVariable(QStringLiteral("TEXTSTYLE")).toString();
        const QString cecolor = GetVariable(QStringLiteral("CECOLOR")).toString();
        newEntity_.color = cecolor.compare(QLatin1String("BYLAYER"), Qt::CaseInsensitive) == 0 ? ColorByLayer
            : cecolor.compare(QLatin1String("BYBLOCK"), Qt::CaseInsensitive) == 0               ? ColorByBlock
                                                                                               : cecolor.toInt();
        // CELTSCALE has a floor of 1e-12, so a stored 0 or a negative value still gives a positive
        // scale.
        newEntity_.ltscale = std::max(1e-12, GetVariable(QStringLiteral("CELTSCALE")).toDouble());
        newEntity_.known = true;
    }
    return newEntity_;
}

void Document::SetVariable(const QString& name, const QVariant& value)
{
    // The cache is cleared and the part marked changing before the name is checked, so both happen
    // even when the call faults.
    tableChanging(TablePart::Vars);
    newEntity_.known = false;
    const QString key = name.toUpper();
    auto it = vars_.find(key);
    if (it == vars_.end())
        fault(fail::Failed, QStringLiteral("no system variable \"%1\"").arg(name));
    QVariant& cur = it->second;
    // The type of the value already stored decides how the new one is parsed.
    switch (cur.typeId()) {
    case QMetaType::Int: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        needFinite({d});
        // Whole numbers only: 3.0 is stored as 3, and 3.5 or a value beyond int range faults.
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
        // A point must be a list of exactly three finite numbers.
        needFinite({l[0].toDouble(), l[1].toDouble(), l[2].toDouble()});
        cur = l;
        break;
    }
    default: {
        // Layer, text style and linetype names must exist and are stored in the drawing's own
        // spelling, so "wall" becomes "Wall". ByLayer and ByBlock are accepted in any case.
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
    // Without a host there is no command line to run the text.
    if (!host_)
        fault(fail::Failed, QStringLiteral("the drawing has no command line"));
    host_->runCommandText(*this, text);
}

void Document::Regen(int)
{
    // Regens are counted whether or not a host hears of them.
    ++regens_;
    if (host_)
        host_->regenerated(*this);
}

Entity* Document::findHandle(quint64 handle) const
{
    // Erased entities keep their entries but are not returned.
    Entity* e = byHandle_.find(handle);
    return e && !e->isErased() ? e : nullptr;
}

const std::vector<Entity*>& Document::previousSelection() const
{
    // A shared empty list is returned while no selection has been made.
    static const std::vector<Entity*> none;
    return previous_ ? *previous_ : none;
}

bool Document::isGone(quint64 h) const
{
    // A listed entity is gone once erased. An unlisted handle counts as gone only if it belongs to
    // a block taken out of the drawing.
    const Entity* e = byHandle_.find(h);
    return e ? e->isErased() : unlisted_.contains(h);
}

Entity* Document::HandleToObject(const QString& handle) const
{
    bool ok = false;
    // The handle is read as hex after trimming, so " 1A " finds handle 26. Text that is not hex
    // faults NotFound.
    const quint64 h = handle.trimmed().toULongLong(&ok, 16);
    Entity* e = ok ? findHandle(h) : nullptr;
    if (!e)
        fault(fail::NotFound, QStringLiteral("no entity with handle \"%1\"").arg(handle));
    return e;
}

// The seed moves only for a handle at or above it: with seed 0x30, h = 0x40 sets it to 0x41, while
// h = 0x10 leaves it.
void Document::reserveHandle(quint64 h)
{
    // the last handle taken leaves the seed on it: newHandle then refuses
    if (h >= handseed_)
        handseed_ = h < LastHandle ? h + 1 : LastHandle;
}

void Document::noHandleLeft()
{
    throw DrawingLimit(QStringLiteral("图形的句柄已用到上限 FFFFFFFFFFFFFFFF，不能再添加对象"));
}

Document::Handseed Document::settleHandseed(quint64 fileSeed)
{
    // Finds the highest handle in use: live entities with their sub-handles and image handles,
    // table records, structural handles, every block's record, begin and end handles, groups, and
    // the kept content's top.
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
    constexpr quint64 roomFrom = LastHandle - HandleRoom; // a seed above it leaves too little
    // When the handles in use already leave less than HandleRoom, the seed is set just past them
    // and the result is reported as NoRoom.
    if (top >= roomFrom) {
        reserveHandle(top);
        return Handseed::NoRoom;
    }
    // The file's seed is kept when it is higher than the top. With top 0x200 and file seed 0x100
    // the seed becomes 0x201; a file seed above roomFrom is lowered to top + 1.
    handseed_ = std::max(fileSeed, top + 1);
    if (handseed_ <= roomFrom)
        return Handseed::AsRead;
    handseed_ = top + 1;
    return Handseed::Lowered;
}

QString Document::Name() const
{
    // A drawing never saved is named "Drawing1" plus the drawing extension.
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

double DrawingScaleFactor(Document& doc, bool zeroAs500)
{
    const QVariant v = doc.GetVariable(QStringLiteral("userr1"));
    // userr1 is taken as a double, or as the leading number of its text. A value of 1000 gives 2,
    // and 0 is read as 500, giving 1.
    double n = v.typeId() == QMetaType::Double ? v.toDouble() : LeadingNumber(v.toString());
    if (n == 0 && zeroAs500)
        n = 500;
    return n / 500;
}

} // namespace kelvor::cad
