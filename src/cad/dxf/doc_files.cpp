#include "cad/dxf/doc_files.h"

#include "cad/dxf/dwg_source.h"
#include "cad/dxf/dxf.h"
#include "cad/model/references.h"
#include "cad/model/selection_set.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

// The members of the drawing model that read or write drawing files live
// here, with the files, so that the model itself knows no file format.
namespace kelvor::cad {

QString drawingPath(const QString& path)
{
    QString p = path.trimmed();
    if (p.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive))
        p = p.left(p.size() - 4) + kDrawingExtension;
    else if (QFileInfo(p).suffix().isEmpty())
        p += kDrawingExtension;
    return paths::resolve(p);
}

namespace {

void copyTables(Document& from, Document& to)
{
    for (const Layer& l : from.Layers().items())
        if (!to.Layers().contains(l.Name)) {
            Layer& n = to.Layers().addAsRead(l.Name);
            const quint64 h = n.handle;
            n = l;
            n.handle = h;
        }
    for (const Linetype& l : from.Linetypes().items())
        if (!to.Linetypes().contains(l.Name)) {
            Linetype& n = to.Linetypes().addAsRead(l.Name);
            n = l;
            n.handle = 0;
        }
    for (const TextStyle& s : from.TextStyles().items())
        if (!to.TextStyles().contains(s.Name)) {
            TextStyle& n = to.TextStyles().addAsRead(s.Name);
            n = s;
            n.handle = 0;
        }
    for (const RegisteredApplication& a : from.RegisteredApplications().items())
        to.RegisteredApplications().addAsRead(a.Name);
}

void copyBlockDefinitions(Document& from, Document& to)
{
    for (Block* b : from.blocks()) {
        if (to.findBlock(b->Name()))
            continue;
        Block& nb = to.blockAsRead(b->Origin(), b->Name());
        for (Entity* e : b->entities())
            nb.copyOf(*e);
    }
}

} // namespace

Entity* Block::InsertBlock(const Point& p, const QString& name, double xs, double ys, double zs, double rotation)
{
    needFinite(p);
    needFinite({xs, ys, zs});
    needAngle({rotation});
    if (xs == 0 || ys == 0 || zs == 0)
        fault(fail::Failed, QStringLiteral("a scale factor must not be 0"));
    const Block* def = doc_->findBlock(InsertableBlock(name));
    Entity* e = create(EntityKind::BlockReference);
    e->dat()->placedMut().blockName() = def->Name();
    e->dat()->v.set(0, {p.x, p.y, p.z});
    e->dat()->placedMut().scale[0] = xs;
    e->dat()->placedMut().scale[1] = ys;
    e->dat()->placedMut().scale[2] = zs;
    e->dat()->placedMut().rotation = rotation;
    doc_->entityChanged(e);
    return e;
}

QString Block::InsertableBlock(const QString& name)
{
    QString blockName = name;
    const bool isFile = name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))
        || name.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive)
        || name.endsWith(kDrawingExtension, Qt::CaseInsensitive);
    if (isFile) {
        const QString file = drawingToOpen(name);
        blockName = QFileInfo(file).completeBaseName();
        {
            std::unique_ptr<Document> src = readDrawing(file, nullptr, doc_->host());
            copyTables(*src, *doc_);
            copyBlockDefinitions(*src, *doc_);
            Block& nb = doc_->BlocksAdd(Point{}, blockName);
            if (nb.isModelSpace() || &nb == &doc_->PaperSpace())
                fault(fail::Failed, QStringLiteral("\"%1\" cannot name a block").arg(blockName));
            // a block of that name is redefined by the file
            for (const auto& old : nb.owned_) {
                if (!old->erased_) {
                    old->erased_ = true;
                    doc_->forgetEntity(old.get());
                }
                old->listed_ = false;
            }
            nb.items_.clear();
            nb.erasedListed_ = 0;
            doc_->blockContentChanged();
            const QVariant base = src->GetVariable(QStringLiteral("INSBASE"));
            const QVariantList bl = base.toList();
            if (bl.size() == 3)
                nb.origin_ = {bl[0].toDouble(), bl[1].toDouble(), bl[2].toDouble()};
            for (Entity* e : src->ModelSpace().entities())
                nb.copyOf(*e);
        }
    }
    const Block* def = doc_->findBlock(blockName);
    if (!def || def->isModelSpace())
        fault(fail::NotFound, QStringLiteral("the block \"%1\" is not defined").arg(blockName));
    return def->Name();
}

namespace {

// Writes the drawing over its file; `expected`: the file as it was read,
// for a save that must not overwrite another program's.
void saveDrawing(Document& d, const FileStamp& expected)
{
    if (d.FullName().isEmpty())
        d.setFullName(QDir(paths::windir()).filePath(d.Name()));
    if (!isDwgName(d.FullName())) {
        writeDxf(d, d.FullName(), d.format(), expected);
        d.setDiskStamp(stampOf(d.FullName()));
        d.markSaved();
        return;
    }
    // no DWG is ever written: the drawing goes on as the DXF beside it
    const QString dxf = drawingPath(d.FullName());
    writeDxf(d, dxf, d.format(), expected);
    d.setFullName(dxf);
    d.setDiskStamp(stampOf(dxf));
    d.markSaved();
    if (d.host())
        d.host()->appendTranscript(QStringLiteral("\r\n已另存为 DXF 图形：%1\r\n").arg(paths::shown(dxf)));
}

} // namespace

void Document::Save()
{
    // Another program's edit (a second copy on a shared drive) is not
    // overwritten in silence, even when it lands while this save is written.
    // A drawing read from a DWG is saved as the DXF beside it, expected as
    // it was when the DWG was read: none, or the one the drawing window asks
    // about before it saves, and a folder batch leaves.
    const QString target = isDwgName(fullName_) ? drawingPath(fullName_) : fullName_;
    if (isDwgName(fullName_) && !diskStamp_.known() && isRegularFile(target))
        throw ChangedOnDisk(target); // written since the DWG was read
    saveDrawing(*this, fullName_.isEmpty() ? FileStamp{} : diskStamp_);
}

void Document::SaveOverChanges()
{
    saveDrawing(*this, {});
}

void Document::SaveAs(const QString& path, DrawingFormat format)
{
    const QString native = drawingPath(path);
    writeDxf(*this, native, format);
    fullName_ = native;
    format_ = format;
    diskStamp_ = stampOf(native);
    markSaved();
}

void Document::Wblock(const QString& path, SelectionSet& set)
{
    writeEntitiesAsDrawing(*this, path, set.entities());
}

void writeEntitiesAsDrawing(Document& doc, const QString& path, const std::vector<Entity*>& entities)
{
    if (entities.empty())
        fault(fail::Failed, QStringLiteral("no entity to write to \"%1\"").arg(path));
    const References r = referencesOf(doc, entities);
    Document out;
    for (const Linetype& l : doc.Linetypes().items())
        if (r.linetypes.count(l.Name.toUpper())) {
            Linetype& n = out.Linetypes().addAsRead(l.Name);
            n = l;
            n.handle = 0;
        }
    for (const Layer& l : doc.Layers().items())
        if (r.layers.count(l.Name.toUpper())) {
            Layer& n = out.Layers().addAsRead(l.Name);
            n = l;
            n.handle = 0;
        }
    for (const TextStyle& s : doc.TextStyles().items())
        if (r.styles.count(s.Name.toUpper())) {
            TextStyle& n = out.TextStyles().addAsRead(s.Name);
            n = s;
            n.handle = 0;
        }
    for (const RegisteredApplication& a : doc.RegisteredApplications().items())
        if (r.apps.count(a.Name.toUpper()))
            out.RegisteredApplications().addAsRead(a.Name);
    for (Block* b : doc.blocks())
        if (r.blocks.count(b->Name().toUpper())) {
            Block& nb = out.blockAsRead(b->Origin(), b->Name());
            for (Entity* e : b->entities())
                nb.copyOf(*e);
        }
    for (Entity* e : entities)
        if (!e->isErased())
            out.ModelSpace().copyOf(*e);
    writeDxf(out, drawingPath(path), DrawingFormat::R2000);
}

} // namespace kelvor::cad
