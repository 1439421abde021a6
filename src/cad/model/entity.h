#pragma once
#include "cad/model/fault.h"
#include "cad/model/geometry.h"
#include "cad/model/kept_groups.h"
#include "cad/model/vertex_list.h"
#include "cad/model/xdata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <span>
#include <new>
#include <utility>
#include <vector>

namespace kelvor::cad {

class Block;
class Document;

enum class EntityKind : quint8 {
    Line, Point, Circle, Arc, Text, MText, LwPolyline, Polyline2d, Polyline3d, BlockReference, Region, RasterImage,
    Foreign // a kind the host does not model (hatch, spline, dimension ...): kept as read, written back unchanged
};

// Text alignments as the automation interface numbers them.
enum Alignment {
    AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignAligned = 3, AlignMiddle = 4, AlignFit = 5,
    AlignTopLeft = 6, AlignTopCenter = 7, AlignTopRight = 8,
    AlignMiddleLeft = 9, AlignMiddleCenter = 10, AlignMiddleRight = 11,
    AlignBottomLeft = 12, AlignBottomCenter = 13, AlignBottomRight = 14
};

constexpr int ColorByBlock = 0;
constexpr int ColorByLayer = 256;

// A (group code, text) pair kept as read, for content the host carries
// through load and save without interpreting it.
struct RawGroup {
    int code = 0;
    QString value;
};
using RawGroups = std::vector<RawGroup>;

struct KeptRecord {
    QByteArray type; // the record's 0 group
    KeptGroups groups;
};
// A group of a modelled kind the model does not use, as read: written back
// after the row `after` of its kind's groups (-1: after the common ones).
struct KeptInPlace {
    int after = -1;
    KeptGroup group;
};

// A layer's or a linetype's name as an entity holds it: a number standing
// for the name, each name kept once for the whole program while some open
// drawing holds it (a drawing has few names; an entity then holds four
// bytes, not a string). More names at once than the program holds fail
// with a DrawingLimit.
struct EntityName {
    quint32 id = 0; // 0 "0", 1 "ByLayer", 2 "Standard", 3 ""
    static EntityName of(const QString& name);
    // The number of each name some drawing holds, ~0 for one none holds:
    // none is taken for it.
    static void find(std::span<const QString* const> names, quint32* ids);
    const QString& text() const;
    friend bool operator==(EntityName, EntityName) = default;

    // Giving back the names no open drawing holds, as a drawing goes:
    // whether enough names came since the last time to be worth a walk over
    // the open drawings; the numbers in use stand below span(); every name
    // `held` does not mark by its number is given back.
    static bool giveBackDue();
    static quint32 span();
    static void keepOnly(const std::vector<bool>& held);
    // Names held now, and the most held at once (4,194,304), which a test lowers.
    static quint32 held();
    static void setLimitForTest(quint32 names);
};

// A text's style name, spelt as read or set, held as the id of that
// spelling among the same names: a text costs four bytes for it, not a
// string of its own. "Standard" until given.
struct StyleId {
    StyleId() = default;
    explicit StyleId(const QString& name)
        : id(EntityName::of(name))
    {
    }
    StyleId& operator=(const QString& name)
    {
        id = EntityName::of(name);
        return *this;
    }
    const QString& text() const { return id.text(); }
    operator const QString&() const { return text(); }
    EntityName name() const { return id; }
    friend bool operator==(StyleId, StyleId) = default;

private:
    EntityName id{2};
};

// The front door's rule: a drawing holds only finite reals. Every member
// that stores a coordinate, length, angle, height, scale or other real
// passes its values (or, for a transform, the values it computed) through
// here first; NaN, an infinity or an overflow fails with
// err::InvalidArgument and nothing is changed.
void needFinite(std::initializer_list<double> values);
void needFinite(const Point& p);
void needFinite(const std::vector<double>& values);
void needFinite(const std::vector<Vertex>& vertices);
void needFinite(const VertexList& vertices);
// An angle in radians, finite in degrees too (as drawing files hold it).
void needAngle(std::initializer_list<double> radians);

// One drawing entity. Commands call the members the automation interface
// offers; a member the entity's kind lacks fails with fail::NoMember, a
// change to an entity on a locked layer with fail::LockedLayer, any use of a
// deleted entity with fail::Erased. Angles are radians.
class Entity {
public:
    EntityKind kind() const { return kind_; }
    // The place of the row that answers for it (rowOf), resolved when it
    // was made or read.
    quint8 rowIndex() const { return row_; }
    Document& document() const;
    Block* owner() const { return owner_; }

    // --- common to all kinds
    QString Handle() const;         // upper-case hexadecimal
    quint64 handleValue() const { return handle_; }
    QString ObjectName() const;     // "AcDbLine", "AcDbPolyline", ...
    QString dxfName() const;        // "LINE", "LWPOLYLINE", "POLYLINE", ...
    int EntityType() const;         // the automation type number (8 circle, 24 lightweight polyline ...)
    QString Layer() const;
    EntityName layerName() const { return layer_; } // as the layer table spells it, or as read
    void setLayer(const QString& name);       // fails when the drawing lacks the layer
    QString Linetype() const;                 // "ByLayer", "ByBlock" or a name
    void setLinetype(const QString& name);    // fails when the drawing lacks the linetype
    double LinetypeScale() const;
    void setLinetypeScale(double s);          // fails unless positive
    int Color() const { return color_; }      // ACI; 256 ByLayer, 0 ByBlock
    void setColor(int aci);
    bool Visible() const { return visible_; }
    void setVisible(bool on);
    bool Highlighted() const { return highlight_; }
    void Highlight(bool on);
    double Thickness() const;
    void setThickness(double t);
    void Delete();
    void Erase() { Delete(); }
    bool isErased() const { return erased_; }
    void Move(const Point& from, const Point& to);
    void Rotate(const Point& base, double angle);
    void ScaleEntity(const Point& base, double factor); // fails for factor <= 0
    Entity* Copy();                                     // appended to the same block
    // Any plane transform, reflections and uneven scales included; fails
    // with fail::NoMember ("TransformBy") when the kind cannot take it (see
    // fits), and leaves the entity as it was when a value would overflow.
    void TransformBy(const Affine& t) { transformBy(t, "TransformBy"); }
    // What TransformBy would do, asked before a command changes anything.
    enum class Fit { Fine, Unable, Overflow };
    Fit fits(const Affine& t) const;
    void GetBoundingBox(Point& minPoint, Point& maxPoint) const;
    void Update(); // counted; the host window redraws
    XData GetXData(const QString& appName) const; // "" = every application, in stored order
    void SetXData(const XData& data); // an application's name alone removes its data

    // --- line
    Point StartPoint() const;
    void setStartPoint(const Point& p);
    Point EndPoint() const;
    void setEndPoint(const Point& p);
    double Length() const; // line and polylines

    // --- point (its Coordinates), block reference and texts (InsertionPoint)
    Point Coordinate3() const;
    void setCoordinate3(const Point& p);

    // --- circle and arc
    Point Center() const;
    void setCenter(const Point& p);
    double Radius() const;
    void setRadius(double r);
    double StartAngle() const;
    double EndAngle() const;
    void setAngles(double start, double end); // arc, radians, taken into [0, 2π)
    double Area() const; // circle, closed polylines and regions

    // --- text (and mtext where it has the same member)
    QString TextString() const;
    void setTextString(const QString& s);
    Point InsertionPoint() const;
    void setInsertionPoint(const Point& p);
    Point TextAlignmentPoint() const;
    void setTextAlignmentPoint(const Point& p);
    double Height() const;
    void setHeight(double h);
    double ScaleFactor() const; // width factor
    void setScaleFactor(double f);
    double Rotation() const;    // text, mtext, block reference
    void setRotation(double r);
    double ObliqueAngle() const;
    void setObliqueAngle(double a);
    QString StyleName() const;
    void setStyleName(const QString& name); // fails when the drawing lacks the style
    int Alignment() const;
    void setAlignment(int a);
    double Width() const;                   // mtext box width
    int AttachmentPoint() const;            // mtext

    // --- polylines
    std::vector<double> Coordinates() const; // 2 numbers per vertex (lightweight), 3 otherwise
    void setCoordinates(const std::vector<double>& flat);
    Point Coordinate(int index) const;
    void setCoordinate(int index, const Point& p);
    int vertexCount() const;
    bool Closed() const;
    void setClosed(bool on);
    double ConstantWidth() const;
    void setConstantWidth(double w);
    double Elevation() const;
    void setElevation(double e);
    bool LinetypeGeneration() const;
    void setLinetypeGeneration(bool on);
    double GetBulge(int index) const;
    void SetBulge(int index, double bulge);
    void GetWidth(int index, double& startWidth, double& endWidth) const;
    void SetWidth(int index, double startWidth, double endWidth);
    void AddVertex(int index, const Point& p); // lightweight: x, y
    bool FitCurve() const;                     // old-style 2D polyline's curve-fit flag
    std::vector<Vertex> vertices() const;
    // The whole vertex list as an editing command rebuilds it (coordinates,
    // bulges, widths); lines take their two points from it.
    void setVertices(std::vector<Vertex> vertices);
    // The polyline flag word: 1 closed, 2 curve-fit, 4 spline-fit, 128
    // linetype generation.
    int polylineFlags() const;
    void setPolylineFlags(int flags);
    // Spline-fit an old-style polyline: `fit` the vertices of the curve,
    // `splineType` 5 quadratic or 6 cubic; its own vertices stay as the
    // frame, lose their bulges and are flagged as control points.
    void setSplineFit(std::vector<Vertex> fit, int splineType);
    // Takes a fitted polyline back to straight pieces between its vertices
    // (its frame, when spline-fit).
    void Decurve();

    // --- block reference
    QString Name() const;
    double XScaleFactor() const;
    double YScaleFactor() const;
    double ZScaleFactor() const;
    void setScaleFactors(double x, double y, double z);
    std::vector<Entity*> Explode(); // copies of the block's entities in model space
    // What this entity of a block shows through a placement t, made in
    // `into`: a copy transformed, or what it becomes (a circle under an
    // uneven scale: an ellipse; a reference that cannot be placed so: its
    // parts); none for a kind that can be neither, counted in `dropped`.
    std::vector<Entity*> placedCopies(Block& into, const Affine& t, int& dropped) const;
    // What a reference to def placed by t shows, made in `into`; a part
    // that fails leaves none behind.
    static std::vector<Entity*> placedParts(const Block& def, Block& into, const Affine& t, int& dropped);
    const std::vector<RawGroups>& attributes() const;

    // --- raster image
    QString ImageFile() const;
    std::vector<Pt2> ClipBoundary() const;
    bool ClippingEnabled() const;
    int ImageDisplay() const; // 1 shown, 2 not aligned with the screen, 4 clip shown, 8 transparency
    void setImageDisplay(int flags);
    // A new clip boundary in pixels (type 1 rectangle by two corners, 2
    // polygon); an empty one removes the clip. Clipping follows on.
    void setClipBoundary(int type, std::vector<Pt2> pixels);
    void setClippingEnabled(bool on);

    // The plane shape used by selection and extents.
    Shape shape() const;
    Box box() const;

    struct Data; // kind-specific data, open to the file reader and writer
    Data& data() { return *dat(); }
    const Data& data() const { return *dat(); }
    quint64 sequence() const { return seq_; }

    ~Entity();
    // An entity and its data are one allocation: a drawing holds many.
    static void* operator new(size_t size);
    static void operator delete(void* p);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

private:
    friend class Block;
    friend class Document;
    friend class EntityAccess;
    friend class SpatialIndex;
    Entity(EntityKind kind, Block* owner);
    void need(bool ok, const char* member) const;            // fails NoMember unless ok
    void alive() const;                                      // fails Erased
    void writable();                                         // alive, layer unlocked; marks changed
    void erase();                                            // Delete without the lock check
    void transformBy(const Affine& t, const char* member);
    void transform(const Affine& t);
    void changed();

    // The data lives right behind the entity, in the same allocation.
    static constexpr size_t dataAt();
    Data* dat() const;
    XData xdata() const;
    void setXDataList(const XData& x);

    // What a walk over a whole drawing asks of each entity comes first: the
    // box, the marks of ERASE and its U, and the layer, in the first 72
    // bytes (entities lie 16 bytes apart in their slabs, and
    // prefetchEntity brings in 96).
    Block* owner_ = nullptr;
    quint64 handle_ = 0;
    // The box, measured when first asked for after a change (entityChanged);
    // a block reference's also when a block's content changed.
    mutable Box box_;
    mutable quint64 boxStamp_ = 0;
    quint32 indexSlot_ = ~quint32(0); // its place in the spatial index
    bool visible_ = true;
    bool erased_ = false;
    bool listed_ = true;      // in its block's list (Block::items_), erased or not
    bool indexDirty_ = false; // listed for the spatial index to file again
    EntityName layer_{0};
    EntityName linetype_{1};
    EntityKind kind_;
    quint8 row_;
    bool highlight_ = false;
    int color_ = ColorByLayer;
    quint64 seq_ = 0;
    PackedXData xdata_; // most entities have none
};

// A walk over many entities asks for the one some places ahead early: they
// lie scattered over the heap, and their memory then comes in side by side.
// The first 96 bytes: the box, the marks and the layer.
inline void prefetchEntity(const Entity* e)
{
#if defined(__GNUC__) || defined(__clang__)
    const char* p = reinterpret_cast<const char*>(e);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 95);
#else
    (void)e;
#endif
}
constexpr size_t PrefetchDistance = 16;
// f for each of a long list of entities (or of their owners), each asked for early.
template <class List, class F>
void forEachFetched(const List& list, F f)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + PrefetchDistance < list.size())
            prefetchEntity(std::to_address(list[i + PrefetchDistance]));
        f(list[i]);
    }
}

// A part of an entity's data held apart, made when first written; a copy
// of the data copies it.
template <class T>
struct Owned {
    std::unique_ptr<T> p;
    Owned() = default;
    Owned(const Owned& o) : p(o.p ? std::make_unique<T>(*o.p) : nullptr) {}
    Owned(Owned&&) noexcept = default;
    Owned& operator=(const Owned& o)
    {
        p = o.p ? std::make_unique<T>(*o.p) : nullptr;
        return *this;
    }
    Owned& operator=(Owned&&) noexcept = default;
    const T& get() const
    {
        static const T none;
        return p ? *p : none;
    }
    T& mut()
    {
        if (!p)
            p = std::make_unique<T>();
        return *p;
    }
};

// The parts of an old-style polyline or a block reference: its vertices'
// own values and its VERTEX/ATTRIB/SEQEND records.
struct RareParts {
    std::vector<int> vertexFlags;  // old-style polylines: DXF 70 of each vertex (of the frame when spline-fit)
    std::vector<Vertex> fit;       // spline-fit polylines: the fit vertices (DXF vertex flag 8); v is the frame
    int splineType = 0;            // DXF 75 of a spline-fit polyline: 5 quadratic, 6 cubic
    std::vector<RawGroups> attribs;   // ATTRIB entities as read, less handle and owner
    std::vector<quint64> subHandles;  // handles of VERTEX/ATTRIB/SEQEND parts, kept stable
    std::vector<KeptRecord> foreignParts; // an old-style polyline's: each VERTEX's groups the model does not use
    // an old-style polyline's vertices (fit ones first) that gave no widths
    // of their own, and so took the polyline's, while they are those read
    std::vector<bool> bareWidths;
};

// A raster image's placement, display and clip.
struct RareImage {
    Point u{1, 0, 0}, vv{0, 1, 0};
    double pixelsW = 0, pixelsH = 0;
    int imageDisplay = 7, clipping = 0, brightness = 50, contrast = 50, fade = 0, clipType = 1;
    std::vector<Pt2> clip;
    quint64 imageDefHandle = 0, imageReactorHandle = 0;
};

// A region's outline.
struct RareRegion {
    Shape regionShape;
    std::vector<std::vector<Vertex>> regionLoops; // the same as bulged loops (counter-clockwise), when known
};

class NoteLayout;
// One more holder of a note's layout, and one fewer (text_layout.h).
const NoteLayout* shareNoteLayout(const NoteLayout* layout) noexcept;
void freeNoteLayout(const NoteLayout* layout) noexcept;

// A note's layout, held with it while the text and form it was laid out
// from stay (entity_texts.cpp); a copy shares it.
class HeldNote {
public:
    HeldNote() = default;
    HeldNote(const HeldNote& o) noexcept
        : p_(shareNoteLayout(o.p_))
    {
    }
    HeldNote& operator=(const HeldNote& o) noexcept
    {
        hold(shareNoteLayout(o.p_));
        return *this;
    }
    ~HeldNote() { freeNoteLayout(p_); }
    const NoteLayout* get() const { return p_; }
    void hold(const NoteLayout* p) const noexcept { freeNoteLayout(std::exchange(p_, p)); }

private:
    mutable const NoteLayout* p_ = nullptr;
};

// What few entities carry: mtext boxes, groups kept as read, and apart
// (each paid for only where present) old-style polyline parts,
// attributes, images and regions. A drawing of many entities holds it
// only where present; a hatch or a spline kept as read, only its own.
struct EntityRare {
    double mtextWidth = 0;
    int attachment = 1;
    bool bareCarets = false; // a text's file wrote a literal caret bare ("\\S1^2;"), not as "^ "
    bool alignPointGiven = false; // a left-aligned text's file gave its alignment point (11) all the same
    bool foreignSubclassed = true; // the file marked the common groups with 100 AcDbEntity
    // the linetype as the file spelled it where that is not its record's
    // spelling (BYBLOCK beside ByBlock), or ByLayer given: written so while
    // the entity's linetype is the same
    QString linetypeSpelled;
    RawGroups extra;                  // kind-specific groups kept verbatim (region body, mtext extras)
    // what else the entity's file gave that the model does not use
    // (extrusion, true colour, transparency, plot style, material, an
    // embedded object), in writing order
    std::vector<KeptInPlace> kept;
    // reactors and extension dictionary (102 groups) as read; a copy has none
    KeptGroups appGroups;
    // a foreign kind: its type, the groups after the common ones (less
    // extended data)
    QByteArray foreignType;
    PackedGroups foreignBody;
    HeldNote note; // an mtext's layout

    const RareParts& parts() const { return parts_.get(); }
    RareParts& partsMut() { return parts_.mut(); }
    const RareImage& image() const { return image_.get(); }
    RareImage& imageMut() { return image_.mut(); }
    const RareRegion& region() const { return region_.get(); }
    RareRegion& regionMut() { return region_.mut(); }
    // Its bytes and those of the parts it holds apart.
    size_t bytes() const
    {
        return sizeof(EntityRare) + (parts_.p ? sizeof(RareParts) : 0) + (image_.p ? sizeof(RareImage) : 0)
            + (region_.p ? sizeof(RareRegion) : 0);
    }

private:
    Owned<RareParts> parts_;
    Owned<RareImage> image_;
    Owned<RareRegion> region_;
};

// What entities placed at one point carry: texts, block references,
// images, circles and arcs.
struct EntityPlaced {
    double height = 0, widthFactor = 1, rotation = 0, oblique = 0;
    // No kind has both, so they share their bytes: a circle's or an arc's
    // radius and angles, 0 until set, or a block reference's scales, made 1
    // with it.
    union {
        struct {
            double radius, startAngle, endAngle;
        };
        double scale[3] = {0, 0, 0};
    };
    // A text's or an mtext's string, a block reference's block name or an
    // image's file, by the kind: read and set through the name of what it
    // holds. One field, as no kind holds two of them.
    QString kindString;
    QString& textString() { return kindString; }
    const QString& textString() const { return kindString; }
    QString& blockName() { return kindString; }
    const QString& blockName() const { return kindString; }
    QString& imageFile() { return kindString; }
    const QString& imageFile() const { return kindString; }
    StyleId style;
    int hAlign = 0, vAlign = 0;
    int textGeneration = 0;        // DXF 71 of a text: 2 mirrored in x, 4 upside down

    // Beside its entity in the entities' pool: a sheet holds one for each text.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
};

struct Entity::Data {
    VertexList v; // line 2; point, circle, arc, text, mtext, insert, image 1 (+1 for text alignment)
    double thickness = 0;
    double constWidth = 0, elevation = 0;
    double ltscale = 1;            // the entity's own linetype scale (DXF 48)
    int lineweight = -1;           // DXF 370: hundredths of a millimetre; -1 ByLayer, -2 ByBlock, -3 default
    int polyFlags = 0;  // DXF 70 of polylines (1 closed, 2 fit, 128 linetype generation)

    // Reading never adds the placed part; writing adds it when missing.
    const EntityPlaced& placed() const { return p_.p ? *p_.p : nowhere(); }
    EntityPlaced& placedMut()
    {
        if (!p_.p)
            p_.p = std::make_unique<EntityPlaced>();
        return *p_.p;
    }

    // Reading never adds the rare part; writing adds it when missing.
    const EntityRare& rare() const { return r_.p ? *r_.p : none(); }
    EntityRare& rareMut()
    {
        if (!r_.p)
            r_.p = std::make_unique<EntityRare>();
        return *r_.p;
    }
    bool hasRare() const { return r_.p != nullptr; }

private:
    static const EntityRare& none();
    static const EntityPlaced& nowhere();
    Owned<EntityRare> r_;
    Owned<EntityPlaced> p_;
};

constexpr size_t Entity::dataAt()
{
    return (sizeof(Entity) + alignof(Data) - 1) / alignof(Data) * alignof(Data);
}

inline Entity::Data* Entity::dat() const
{
    return std::launder(reinterpret_cast<Data*>(reinterpret_cast<char*>(const_cast<Entity*>(this)) + dataAt()));
}

// Every real of an entity's data, checked before a computed change is kept.
void needFiniteData(const Entity::Data& d);

// Calls f with the vertices a polyline runs through: a spline-fit one's
// fit, else its own (a std::vector<Vertex> or a VertexList).
template <class F>
decltype(auto) withPathVertices(const Entity::Data& d, F&& f)
{
    const std::vector<Vertex>& fit = d.rare().parts().fit;
    return fit.empty() ? f(d.v) : f(fit);
}

} // namespace kelvor::cad
