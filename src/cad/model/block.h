#pragma once
#include "cad/model/entity.h"
#include <QString>
#include <memory>
#include <vector>

namespace kelvor::cad {

class Document;

// A block: model space, or a named block definition. Entities keep the
// order in which they were added; Item(Count() - 1) is the newest.
class Block {
public:
    QString Name() const { return name_; }
    Point Origin() const { return origin_; }
    bool isModelSpace() const { return modelSpace_; }
    Document& document() const { return *doc_; }
    int Count() const;
    Entity* Item(int index) const; // fails NotFound outside 0 .. Count() - 1
    std::vector<Entity*> entities() const;
    // The same list without a copy, for a walk that changes no block: a
    // drawing of a million entities would copy 8 MB. It holds until the
    // block next changes.
    const std::vector<Entity*>& listed() const;

    Entity* AddLine(const Point& start, const Point& end);
    Entity* AddPoint(const Point& p);
    Entity* AddCircle(const Point& centre, double radius);
    Entity* AddArc(const Point& centre, double radius, double startAngle, double endAngle);
    Entity* AddText(const QString& text, const Point& insertion, double height);
    Entity* AddMText(const Point& insertion, double width, const QString& text);
    Entity* AddLightWeightPolyline(const std::vector<double>& xy);     // x, y per vertex
    Entity* AddPolyline(const std::vector<double>& xyz);               // old-style 2D: x, y, z per vertex
    Entity* Add3DPoly(const std::vector<double>& xyz);
    // name: a block of the drawing, or a drawing file whose model space
    // becomes a block of the file's base name.
    Entity* InsertBlock(const Point& p, const QString& name, double xs, double ys, double zs, double rotation);
    // The block InsertBlock would place for name, a drawing file read into
    // the drawing's blocks first (UnreadableDrawing when it cannot be);
    // NotFound when there is none. So a command can refuse before it asks
    // where the block goes.
    QString InsertableBlock(const QString& name);
    // One region per closed outline among the entities; fails on an open one.
    std::vector<Entity*> AddRegion(const std::vector<Entity*>& outlines);
    Entity* AddRaster(const QString& imageFile, const Point& insertion, double scale, double rotation);

    // Appends a new entity of the kind with the drawing's current layer,
    // linetype and colour; used by the Add members and the file reader,
    // which gives the file's handle when no entity holds it.
    Entity* create(EntityKind kind, quint64 handle = 0);
    // Room for that many entities in all, so a file's are listed without a
    // move of the lists.
    void reserve(size_t count);
    // A copy of an entity of any drawing, with a new handle, appended here.
    Entity* copyOf(const Entity& source);
    // The box of the entities, measured once per change of any block's
    // content; empty for a block that holds a reference to itself.
    Box extents() const;

    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();

    // file bookkeeping
    quint64 recordHandle = 0, beginHandle = 0, endHandle = 0;
    KeptGroups recordGroups; // of its BLOCK_RECORD after the name (layout, units ...), as read
    int space = -1;          // its BLOCK's space flag (67) as read (0 when absent), -1 for a block not read
    QString description;
    QString xrefPath; // its BLOCK's group 1: an attached drawing's path, or what else the file gave there
    int flags = 0;

private:
    friend class Document;
    friend class Entity;
    Block(Document* doc, const QString& name, bool modelSpace);
    void compact() const;
    Document* doc_;
    QString name_;
    Point origin_;
    bool modelSpace_;
    std::vector<std::unique_ptr<Entity>> owned_; // erased ones too, so stale pointers fail cleanly
    mutable std::vector<Entity*> items_;
    mutable size_t erasedListed_ = 0; // erased entities still in items_, dropped when it is next read
    mutable bool relist_ = false; // an erased entity came back: items_ is listed anew from owned_
    mutable Box extents_;
    mutable quint64 extentsStamp_ = 0;
    mutable bool measuring_ = false;
};

} // namespace kelvor::cad
