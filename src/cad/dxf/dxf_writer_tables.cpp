#include "cad/dxf/dxf_writer.h"

namespace kelvor::cad::writing {

// Whether the table's records kept as read hold one of that name.
bool Writer::keptNamed(const char* table, const char* name) const
{
    auto it = doc_.kept().tableRecords.find(QLatin1String(table));
    if (it == doc_.kept().tableRecords.end())
        return false;
    for (const KeptRecord& r : it->second)
        for (const KeptGroup& k : r.groups)
            if (k.code == 2 && k.value.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

void Writer::tableHead(const char* name, quint64 h, int count)
{
    lit(0, "TABLE");
    lit(2, name);
    hex(5, h);
    if (const auto app = doc_.kept().tableApps.find(QLatin1String(name)); app != doc_.kept().tableApps.end())
        appGroups(app->second);
    hex(330, 0);
    lit(100, "AcDbSymbolTable");
    integer(70, count);
}

void Writer::tables()
{
    lit(0, "SECTION");
    lit(2, "TABLES");
    vportTable();
    linetypeTable();
    layerTable();
    styleTable();
    viewAndUcsTables();
    appidTable();
    dimstyleTable();
    blockRecordTable();
    lit(0, "ENDSEC");
}

// The viewports go back as read; a drawing that had no active one gets one
// showing its extents.
void Writer::vportTable()
{
    const quint64 vt = structural("TABLE:VPORT");
    const bool ownActive = !keptNamed("VPORT", "*Active");
    tableHead("VPORT", vt, (ownActive ? 1 : 0) + keptCount("VPORT"));
    if (ownActive)
        activeViewport(vt);
    keptTable("VPORT", vt);
    lit(0, "ENDTAB");
}

void Writer::activeViewport(quint64 vt)
{
    recordHead("VPORT", structural("VPORT:*ACTIVE"), vt, "AcDbViewportTableRecord");
    lit(2, "*ACTIVE");
    integer(70, 0);
    num(10, 0);
    num(20, 0);
    num(11, 1);
    num(21, 1);
    const Box ext = ext_.valid() ? ext_ : Box{0, 0, 100, 100};
    // halves first: extents near both ends of the numbers have a centre, and a height of at most the largest number
    num(12, ext.minX / 2 + ext.maxX / 2);
    num(22, ext.minY / 2 + ext.maxY / 2);
    num(40, std::clamp(ext.maxY - ext.minY, 1.0, std::numeric_limits<double>::max()));
    num(41, 1.5);
}

void Writer::linetypeTable()
{
    const quint64 lt = structural("TABLE:LTYPE");
    tableHead("LTYPE", lt, doc_.Linetypes().Count() + 2);
    linetypeRecord(lt, structural("LTYPE:BYBLOCK"), ownLinetype(doc_, QStringLiteral("ByBlock")));
    linetypeRecord(lt, structural("LTYPE:BYLAYER"), ownLinetype(doc_, QStringLiteral("ByLayer")));
    for (Linetype& l : doc_.Linetypes().items())
        linetypeRecord(lt, handleOf(l), l);
    lit(0, "ENDTAB");
}

Linetype ownLinetype(const Document& doc, const QString& name)
{
    const auto& own = doc.kept().ownLinetypes;
    const auto it = own.find(name.toUpper());
    if (it != own.end())
        return it->second;
    Linetype l;
    l.Name = name;
    return l;
}

QString spelledLinetype(const Document& doc, const QString& name)
{
    if (name == QLatin1String("ByLayer") || name == QLatin1String("ByBlock"))
        return ownLinetype(doc, name).Name;
    return name;
}

QString writtenLinetype(const Document& doc, const QString& name)
{
    return name == QLatin1String("ByLayer") ? QString() : spelledLinetype(doc, name);
}

void Writer::linetypeRecord(quint64 table, quint64 h, const Linetype& l)
{
    const std::vector<double>& pattern = l.pattern;
    const std::vector<LinetypeElement>& elements = l.elements;
    recordHead("LTYPE", h, table, "AcDbLinetypeTableRecord", 5, l.appGroups);
    str(2, l.Name);
    integer(70, l.flags);
    str(3, l.Description);
    integer(72, 65);
    // the file's own count and length stand while its dashes do, even where they disagree with them
    const bool asRead = pattern == l.readPattern;
    bool countRead = false, lengthRead = false;
    const long long count = l.readCount.trimmed().toLongLong(&countRead);
    const double length = l.readLength.trimmed().toDouble(&lengthRead);
    integer(73, asRead && countRead ? count : (long long)pattern.size());
    double total = 0;
    for (double d : pattern)
        total += std::abs(d);
    num(40, asRead && lengthRead && std::isfinite(length) ? length : total);
    const bool complete = elements.size() == pattern.size();
    for (size_t i = 0; i < pattern.size(); ++i) {
        num(49, pattern[i]);
        const KeptGroups none;
        const KeptGroups& el = complete ? elements[i].groups : none;
        const bool shaped = std::any_of(el.begin(), el.end(), [](const KeptGroup& k) {
            return k.code == 74 && k.value.trimmed().toInt() != 0;
        });
        if (!r2000_ && !shaped)
            continue;
        if (el.empty()) {
            integer(74, 0);
            continue;
        }
        for (const KeptGroup& k : el) {
            // the style by its handle in this drawing
            TextStyle* st = k.code == 340 && !elements[i].style.isEmpty()
                ? doc_.TextStyles().find(elements[i].style) : nullptr;
            if (st)
                hex(340, handleOf(*st));
            else
                bytes(k.code, k.value);
        }
    }
}

void Writer::layerTable()
{
    const quint64 la = structural("TABLE:LAYER");
    tableHead("LAYER", la, doc_.Layers().Count());
    for (Layer& l : doc_.Layers().items()) {
        recordHead("LAYER", handleOf(l), la, "AcDbLayerTableRecord", 5, l.appGroups);
        str(2, l.Name);
        integer(70, (l.Freeze ? 1 : 0) | (l.Lock ? 4 : 0) | l.otherFlags);
        integer(62, l.LayerOn ? l.Color : -l.Color);
        str(6, doc_.Linetypes().contains(l.Linetype) ? l.Linetype : QStringLiteral("Continuous"));
        const bool weighed = std::any_of(l.kept.begin(), l.kept.end(), [](const KeptGroup& k) { return k.code == 370; });
        if (r2000_ && !weighed)
            integer(370, -3);
        keptOfRecord(l.kept);
    }
    lit(0, "ENDTAB");
}

void Writer::styleTable()
{
    const quint64 st = structural("TABLE:STYLE");
    tableHead("STYLE", st, doc_.TextStyles().Count());
    for (TextStyle& s : doc_.TextStyles().items()) {
        recordHead("STYLE", handleOf(s), st, "AcDbTextStyleTableRecord", 5, s.appGroups);
        str(2, s.isShapeFile() ? QString() : s.Name); // a shape file has no name in the file
        integer(70, s.flags);
        num(40, s.height);
        num(41, s.widthFactor);
        out_.degrees(50, s.oblique);
        integer(71, s.generation);
        num(42, s.lastHeight);
        str(3, s.fontFile);
        str(4, s.bigFontFile);
        keptOfRecord(s.kept);
    }
    lit(0, "ENDTAB");
}

// Tables the host does not model, as read.
void Writer::viewAndUcsTables()
{
    tableHead("VIEW", structural("TABLE:VIEW"), keptCount("VIEW"));
    keptTable("VIEW", structural("TABLE:VIEW"));
    lit(0, "ENDTAB");
    tableHead("UCS", structural("TABLE:UCS"), keptCount("UCS"));
    keptTable("UCS", structural("TABLE:UCS"));
    lit(0, "ENDTAB");
}

void Writer::appidTable()
{
    const quint64 ap = structural("TABLE:APPID");
    tableHead("APPID", ap, doc_.RegisteredApplications().Count());
    for (RegisteredApplication& a : doc_.RegisteredApplications().items()) {
        recordHead("APPID", handleOf(a), ap, "AcDbRegAppTableRecord", 5, a.appGroups);
        str(2, a.Name);
        integer(70, a.flags);
    }
    lit(0, "ENDTAB");
}

void Writer::dimstyleTable()
{
    const quint64 ds = structural("TABLE:DIMSTYLE");
    // the file's own Standard, when it had one, stands for the host's
    const bool ownStandard = !keptNamed("DIMSTYLE", "Standard");
    tableHead("DIMSTYLE", ds, keptCount("DIMSTYLE") + (ownStandard ? 1 : 0));
    lit(100, "AcDbDimStyleTable");
    integer(71, 0);
    if (ownStandard) {
        recordHead("DIMSTYLE", structural("DIMSTYLE:STANDARD"), ds, "AcDbDimStyleTableRecord", 105);
        lit(2, "Standard");
        integer(70, 0);
    }
    keptTable("DIMSTYLE", ds);
    lit(0, "ENDTAB");
}

void Writer::blockRecordTable()
{
    const quint64 br = structural("TABLE:BLOCK_RECORD");
    std::vector<Block*> all{&doc_.ModelSpace(), &doc_.PaperSpace()};
    for (Block* b : doc_.blocks())
        all.push_back(b);
    tableHead("BLOCK_RECORD", br, int(all.size()));
    for (Block* b : all) {
        // the groups kept open with its reactors and extension dictionary
        const KeptGroups& g = b->recordGroups;
        auto app = g.begin();
        for (bool inside = false; app != g.end() && (inside || app->code == 102); ++app)
            inside = app->code == 102 ? app->value.trimmed().startsWith('{') : inside;
        recordHead("BLOCK_RECORD", b->recordHandle, br, "AcDbBlockTableRecord", 5, KeptGroups(g.begin(), app));
        str(2, blockName(*b));
        if (r2000_)
            kept(held_.heldOnly(KeptGroups(app, g.end())));
    }
    lit(0, "ENDTAB");
}

// A record kept with markers, its table's own marker put in where it
// lacks it: a damaged drawing may carry AcDbSymbolTableRecord alone, and a
// later reader looks for the name and the rest inside the table's
// subclass. The marker follows AcDbSymbolTableRecord, else both go before
// the first group after handle, reactors and owner.
KeptGroups Writer::withOwnMarker(const char* table, KeptGroups g)
{
    const char* own = dxf::recordSubclass(QByteArrayView(table));
    const auto marker = [&g](const char* name) {
        return std::find_if(g.begin(), g.end(), [name](const KeptGroup& k) {
            return k.code == 100 && k.value.trimmed() == name;
        });
    };
    if (!own || marker(own) != g.end())
        return g;
    auto at = marker("AcDbSymbolTableRecord");
    if (at != g.end()) {
        g.insert(at + 1, {100, own});
        return g;
    }
    at = g.begin();
    for (bool inside = false; at != g.end() && (inside || at->code == 5 || at->code == 105 || at->code == 102
                                                || at->code == 330); ++at)
        inside = at->code == 102 ? at->value.trimmed().startsWith('{') : inside;
    at = g.insert(at, {100, own});
    g.insert(at, {100, "AcDbSymbolTableRecord"});
    return g;
}

// A table record read from R12: handle, owner and markers first. A
// dimension style's handle is its 105 (its 5 to 7 name the arrow blocks,
// which AC1015 gives by their records' handles, AC1014 still by name).
void Writer::r12Record(const char* table, const KeptRecord& r, quint64 tableHandle)
{
    const bool dimstyle = qstrcmp(table, "DIMSTYLE") == 0;
    const int handleCode = dimstyle ? 105 : 5;
    const auto h = std::find_if(r.groups.begin(), r.groups.end(), [&](const KeptGroup& k) { return k.code == handleCode; });
    bytes(0, r.type);
    if (h != r.groups.end())
        bytes(handleCode, h->value);
    hex(330, tableHandle);
    lit(100, "AcDbSymbolTableRecord");
    lit(100, dxf::recordSubclass(QByteArrayView(table)));
    std::vector<std::pair<int, quint64>> arrows;
    for (const KeptGroup& k : r.groups) {
        if (k.code == handleCode || k.code == 330)
            continue;
        if (dimstyle && r2000_ && k.code >= 5 && k.code <= 7) {
            if (const Block* b = arrowBlock(k.value.trimmed()))
                arrows.push_back({k.code + 337, b->recordHandle}); // 342 to 344
            continue;
        }
        bytes(k.code, k.value);
    }
    for (const auto& [code, handle] : arrows)
        hex(code, handle);
}

// The block an R12 dimension style names as its arrow: the block of that
// name, or of the name after "_" (how later versions name the standard
// arrows); null for none, an arrow the style then loses.
const Block* Writer::arrowBlock(const QByteArray& name)
{
    if (name.isEmpty())
        return nullptr;
    for (const QByteArray& n : {name, QByteArray("_") + name})
        for (Block* b : doc_.blocks())
            if (encodeDxfGbk(b->Name()).compare(n, Qt::CaseInsensitive) == 0)
                return b;
    return nullptr;
}

} // namespace kelvor::cad::writing
