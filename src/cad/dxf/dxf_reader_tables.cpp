#include "cad/dxf/dxf_reader.h"

namespace kelvor::cad::reading {

void Reader::tables()
{
    Pair p;
    while (nextRecord(p, "TABLE")) {
        QString table;
        quint64 tableHandle = 0;
        for (const Pair& q : g_) {
            if (q.code == 2 && table.isEmpty())
                table = text(q).trimmed().toUpper();
            else if (q.code == 5 && !tableHandle)
                tableHandle = handle(q);
        }
        if (KeptGroups app = takeAppGroups(g_); !app.empty())
            doc_->kept().tableApps[table] = std::move(app);
        if (tableHandle) {
            doc_->reserveHandle(tableHandle);
            doc_->structuralHandles()[QStringLiteral("TABLE:") + table] = tableHandle;
        }
        while (true) {
            tags_.release(); // each record is made of its own groups
            Pair r = must();
            if (is(r, "ENDTAB"))
                break;
            if (is(r, "ENDSEC"))
                error(r.line, QStringLiteral("表 %1 缺少结束标记 ENDTAB").arg(table));
            tableRecord(r);
        }
    }
    linetypeStyles();
}

// One record of a table, its groups read after `r`.
void Reader::tableRecord(const Pair& r)
{
    const QString type = text(r).trimmed().toUpper();
    collect(g_);
    QString name;
    quint64 h = 0;
    // a dimension style's handle is its 105: its 5 was the arrow block's name in R12
    const int handleCode = type == QLatin1String("DIMSTYLE") ? 105 : 5;
    for (const Pair& q : g_) {
        if (q.code == 2 && name.isEmpty())
            name = text(q);
        else if (q.code == handleCode && !h)
            h = handle(q);
    }
    // no reader takes an entry without a name: left out, and said
    if (name.isEmpty() && type != QLatin1String("STYLE")) { // a shape file's style has no name
        ++nameless_[type];
        return;
    }
    if (type == QLatin1String("VPORT") || type == QLatin1String("VIEW") || type == QLatin1String("UCS")
        || type == QLatin1String("DIMSTYLE")) {
        // records the host does not model go back as they came
        doc_->kept().tableRecords[type].push_back({keep(r, true), keptOf(g_)});
        keepTop(h);
    }
    if (h) {
        doc_->reserveHandle(h);
        // records the host writes itself keep their handles too
        const QString key = type + QLatin1Char(':') + name.toUpper();
        if (key == QLatin1String("VPORT:*ACTIVE") || key == QLatin1String("LTYPE:BYBLOCK")
            || key == QLatin1String("LTYPE:BYLAYER") || key == QLatin1String("DIMSTYLE:STANDARD"))
            doc_->structuralHandles()[key] = h;
    }
    if (type == QLatin1String("LAYER"))
        layerRecord(name, h);
    else if (type == QLatin1String("LTYPE"))
        linetypeRecord(name, h);
    else if (type == QLatin1String("STYLE"))
        styleRecord(name, h);
    else if (type == QLatin1String("APPID"))
        appidRecord(name, h);
    else if (type == QLatin1String("BLOCK_RECORD"))
        blockRecord(name, h);
}

void Reader::layerRecord(const QString& name, quint64 h)
{
    Layer& l = doc_->Layers().addAsRead(name);
    l.handle = h;
    l.appGroups = takeAppGroups(g_);
    bool owned = false, named = false;
    for (const Pair& q : g_) {
        if (q.code == 62) {
            const int c = int(integer(q));
            l.Color = std::abs(c);
            l.LayerOn = c >= 0;
        } else if (q.code == 70) {
            const int f = int(integer(q));
            l.Freeze = f & 1;
            l.Lock = f & 4;
            l.otherFlags = f & ~(1 | 4);
        } else if (q.code == 6)
            l.Linetype = text(q);
        else if (q.code == 2 && !named)
            named = true;
        else if (q.code == 330 && !owned)
            owned = true;
        else if (q.code != 5 && q.code != 100)
            l.kept.push_back({q.code, keep(q)});
    }
}

// The flags of a record (70), 0 for none.
int Reader::recordFlags() const
{
    const auto f = std::find_if(g_.begin(), g_.end(), [](const Pair& q) { return q.code == 70; });
    return f == g_.end() ? 0 : int(integer(*f));
}

void Reader::linetypeRecord(const QString& name, quint64 h)
{
    const QString upper = name.toUpper();
    const bool own = upper == QLatin1String("BYLAYER") || upper == QLatin1String("BYBLOCK");
    // the host writes ByBlock and ByLayer itself, spelled as the file spelled them
    Linetype& l = own ? doc_->kept().ownLinetypes[upper] : doc_->Linetypes().addAsRead(name);
    if (own)
        l.Name = name;
    l.handle = h;
    l.flags = recordFlags();
    l.appGroups = takeAppGroups(g_);
    for (const Pair& q : g_) {
        if (q.code == 49)
            break;
        if (q.code == 40)
            l.readLength = keep(q);
        else if (q.code == 73)
            l.readCount = keep(q);
    }
    if (own)
        return;
    l.pattern.clear();
    l.elements.clear();
    for (const Pair& q : g_) {
        if (q.code == 49) {
            l.pattern.push_back(real(q));
            l.elements.emplace_back();
        } else if (!l.elements.empty()) {
            l.elements.back().groups.push_back({q.code, keep(q)});
            if (q.code == 340)
                styleRefs_.push_back({l.Name, handle(q)});
        } else if (q.code == 3)
            l.Description = text(q);
    }
    l.readPattern = l.pattern;
}

void Reader::styleRecord(const QString& name, quint64 h)
{
    int flags = 0;
    QString font;
    for (const Pair& q : g_) {
        if (q.code == 70)
            flags = int(integer(q));
        else if (q.code == 3)
            font = text(q);
    }
    // a shape file has no name of its own: "*" and its file's name
    const QString key = (flags & 1) && name.isEmpty() ? QLatin1Char('*') + font : name;
    if (key.isEmpty() || key == QLatin1String("*")) {
        ++nameless_[QStringLiteral("STYLE")];
        return;
    }
    if (key != name && !doc_->TextStyles().find(key)) {
        // a name no style may take: kept beside the styles, never chosen as one
        TextStyle shape;
        shape.Name = key;
        doc_->TextStyles().items().push_back(shape);
    }
    TextStyle& st = doc_->TextStyles().addAsRead(key);
    st.handle = h;
    st.flags = flags;
    st.appGroups = takeAppGroups(g_);
    st.kept.clear();
    bool owned = false, named = false;
    for (const Pair& q : g_) {
        if (q.code == 71)
            st.generation = int(integer(q));
        else if (q.code == 42)
            st.lastHeight = real(q);
        else if (q.code == 2 && !named)
            named = true;
        else if (q.code == 330 && !owned)
            owned = true;
        else if (q.code != 5 && q.code != 100 && q.code != 70 && (q.code < 3 || q.code > 4)
                 && (q.code < 40 || q.code > 41) && q.code != 50)
            st.kept.push_back({q.code, keep(q)});
        if (q.code == 3)
            st.fontFile = text(q);
        else if (q.code == 4)
            st.bigFontFile = text(q);
        else if (q.code == 40)
            st.height = real(q);
        else if (q.code == 41)
            st.widthFactor = real(q);
        else if (q.code == 50)
            st.oblique = real(q) * kDeg;
    }
}

void Reader::appidRecord(const QString& name, quint64 h)
{
    RegisteredApplication& a = doc_->RegisteredApplications().addAsRead(name);
    a.handle = h;
    a.flags = recordFlags();
    a.appGroups = takeAppGroups(g_);
}

// The two spaces' names as the file spelled them.
void Reader::spaceName(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("*MODEL_SPACE") || upper == QLatin1String("*PAPER_SPACE"))
        doc_->kept().spaceNames[upper] = name;
}

// A block's record: its handle, and its groups after the name kept.
void Reader::blockRecord(const QString& name, quint64 h)
{
    spaceName(name);
    recordHandles_[name.toUpper()] = h;
    // its reactors and extension dictionary first, then what follows the name
    KeptGroups after = takeAppGroups(g_);
    bool named = false;
    for (const Pair& q : g_) {
        if (named)
            after.push_back({q.code, keep(q)});
        else if (q.code == 2)
            named = true;
    }
    recordGroups_[name.toUpper()] = std::move(after);
}

// The styles of complex linetypes by name (the style table may follow).
void Reader::linetypeStyles()
{
    for (const auto& [ltName, styleHandle] : styleRefs_) {
        Linetype* l = doc_->Linetypes().find(ltName);
        if (!l)
            continue;
        QString style;
        for (const TextStyle& st : doc_->TextStyles().items())
            if (st.handle == styleHandle)
                style = st.Name;
        for (LinetypeElement& el : l->elements)
            for (const KeptGroup& k : el.groups)
                if (k.code == 340 && k.value.trimmed().toULongLong(nullptr, 16) == styleHandle)
                    el.style = style;
    }
    styleRefs_.clear();
}

} // namespace kelvor::cad::reading
