#pragma once
// Every entity kind in one table, a row each: its names, its automation
// number, the members it answers, its outline, box and curve, how it is
// drawn, where a snap lands on it, which transforms it takes (reflections
// and uneven scales included) and what they do to it, its offset, its
// pieces for TRIM and EXPLODE, and its coordinate stride. The rows and the
// code behind them live in one file per family, which adds its rows to the
// table (KindRows) itself (entity_curves.cpp,
// entity_polylines.cpp, entity_texts.cpp, entity_references.cpp,
// entity_images.cpp, entity_regions.cpp; kinds kept as read in
// entity_hatch.cpp, entity_splines.cpp, entity_faces.cpp, entity_rays.cpp,
// entity_leaders.cpp and entity_foreign.cpp, their transforms in
// entity_foreign_transform.cpp). Each kind's DXF groups are one row of the
// DXF layer's table, keyed by the kind (dxf/kind_*.cpp), as that
// layer sits above this one.
#include "cad/model/entity.h"
#include "cad/model/text_layout.h"

#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Block;
class DrawSink;
class SnapSink;
namespace geom {
struct Curve;
struct Seg;
}

// The automation members a kind answers beyond those of every kind, one
// flag for each set that comes and goes together.
enum Has : uint32_t {
    HasThickness = 1u << 0,
    HasPlacement = 1u << 1,  // Move, Rotate, ScaleEntity: its coordinates are understood
    HasEnds = 1u << 2,       // StartPoint, EndPoint
    HasLength = 1u << 3,
    HasPosition = 1u << 4,   // a point's Coordinates
    HasCentre = 1u << 5,     // Center, Radius
    HasAngles = 1u << 6,     // StartAngle, EndAngle
    HasArea = 1u << 7,
    HasTextString = 1u << 8,
    HasInsertion = 1u << 9,  // InsertionPoint
    HasTextLine = 1u << 10,  // TextAlignmentPoint, ScaleFactor, ObliqueAngle, Alignment
    HasHeight = 1u << 11,    // Height, StyleName
    HasRotation = 1u << 12,
    HasMTextBox = 1u << 13,  // Width, AttachmentPoint
    HasCoordinates = 1u << 14, // Coordinates as a list
    HasVertices = 1u << 15,  // Coordinate, Closed, the polyline flags, Decurve, setVertices
    HasWidths = 1u << 16,    // ConstantWidth, Elevation, LinetypeGeneration, bulges and widths
    HasSplineFit = 1u << 17,
    HasFitCurve = 1u << 18,  // an old-style 2D polyline's Type
    HasAddVertex = 1u << 19,
    HasBlock = 1u << 20,     // Name, the scale factors, attributes, Explode
    HasImage = 1u << 21,     // ImageFile, its clip and display
};

struct KindRow {
    EntityKind kind;
    const char* dxfName;    // the record's type (a foreign kind: its own)
    const char* objectName; // "AcDbLine" ... (a foreign kind: its last subclass)
    int automation;         // the automation interface's type number
    uint32_t has;           // Has flags
    int points = 0;         // vertices a new one starts with
    int stride = 0;         // numbers per vertex in its Coordinates (with HasCoordinates)
    Shape (*shape)(const Entity&) = nullptr;
    Box (*box)(const Entity&); // from the same points as the shape, without building it
    void (*draw)(const Entity&, DrawSink&);
    // Its exact plane curve (geom::curveOf); false: it is none.
    bool (*curve)(const Entity&, geom::Curve& out) = nullptr;
    // Its snaps beside the nearest point and the crossings; `curve` is the
    // entity's (geom::curveOf), null when it is none.
    void (*snaps)(const Entity&, const geom::Curve* curve, int osmode, SnapSink&) = nullptr;
    // Whether it takes the transform (a circle takes no uneven scale, a
    // foreign kind only what its groups allow); null: every one.
    bool (*takes)(const Entity::Data&, const Affine&) = nullptr;
    // The transform it takes in place of a reflection, so that it stays
    // readable (a text: mirrored in place, its letters not); null: the same.
    Affine (*upright)(const Entity::Data&, const Affine&) = nullptr;
    // What a transform changes beside the vertices' places, bulges and
    // widths (radii, angles, heights ...).
    void (*transform)(EntityKind, Entity::Data&, const Affine&) = nullptr;
    // A parallel copy beside it (OFFSET), through `side` or towards it at
    // `dist`; null when the copy would be degenerate. `c` is its curve.
    Entity* (*offset)(const Entity&, const geom::Curve& c, const Pt2& side, double dist, bool through) = nullptr;
    // One piece of a new shape for it (TRIM, BREAK): the first reshapes the
    // entity itself, each further one is a copy (a circle's pieces are new
    // arcs with its properties); `original` its vertices before.
    Entity* (*reshape)(Entity& e, bool first, const std::vector<geom::Seg>& piece,
                       const std::vector<Vertex>& original) = nullptr;
    // What it becomes, placed in `into`, under a transform it cannot take
    // (a circle under an uneven scale: an ellipse); null: it is left out.
    // `dropped` counts what is left out on the way.
    std::vector<Entity*> (*becomes)(const Entity&, Block& into, const Affine&, int& dropped) = nullptr;
    // The pieces EXPLODE makes of it, beside it in its block, `dropped`
    // counting those it has to leave out; null: it cannot be exploded.
    std::vector<Entity*> (*explode)(const Entity&, int& dropped) = nullptr;
    double (*length)(const Entity&) = nullptr; // with HasLength
    double (*area)(const Entity&) = nullptr;   // with HasArea
    // A kept kind whose plane its body's extrusion (210, 220, 230) gives.
    bool planeInBody = false;
};

// Where the rows stand. Each family's file adds its own rows (its add…Rows
// function; entity_kinds.cpp calls them, the one list of families): a
// modelled kind's row at its kind's place, a kept kind's after them. An
// entity keeps its row's place, resolved once when it is made or read.
class KindRows {
public:
    // Fails at start-up on a second row of one modelled kind or one DXF name.
    void add(const KindRow& row);
    const KindRow& at(quint8 place) const { return *rows_[place]; }
    quint8 keptNamed(QByteArrayView type) const;
    std::optional<EntityKind> modelledNamed(QByteArrayView type) const;

private:
    friend const KindRows& kindRows();
    KindRows();
    std::vector<const KindRow*> rows_;
};
inline const KindRows& kindRows()
{
    static const KindRows rows;
    return rows;
}
inline const KindRow& kindRow(EntityKind kind)
{
    return kindRows().at(quint8(kind));
}

// Where an entity's own plane (its object coordinates: its extrusion by
// the arbitrary axis rule, at its elevation) lands in the drawing seen from
// above; none for one in the drawing's own coordinates. Its drawing, its
// box and its outline all go through it, so that what is picked and
// bounded is what is drawn.
std::optional<PlaneMap> objectPlane(const Entity& e);
// The plane of an extrusion, at an elevation along it; none for the
// drawing's own (+z) and for no extrusion.
std::optional<PlaneMap> planeOf(const Point& extrusion, double elevation);

// Whether the kind answers every member of flags; a member's guard.
inline bool kindHas(EntityKind kind, uint32_t flags)
{
    return (kindRow(kind).has & flags) == flags;
}
// The modelled kind of a DXF record type (POLYLINE: the 2D one); none for
// a kind kept as read.
inline std::optional<EntityKind> kindOfDxfName(QByteArrayView type)
{
    return kindRows().modelledNamed(type);
}
// The place of the row of a kind kept as read, by its record's type (a
// hatch's, a spline's ...); the foreign row's for a kind the host does not
// know. Asked once, when a kept entity is read or made
// (EntityAccess::setKeptType).
inline quint8 keptRowNamed(QByteArrayView type)
{
    return kindRows().keptNamed(type);
}
// The row that answers for an entity.
inline const KindRow& rowOf(const Entity& e)
{
    return kindRows().at(e.rowIndex());
}

// Rows other files make entities of.
extern const KindRow kEllipseRow, kFace3dRow, kMeshRow;

// A foreign kind's names and number, from its row and the record as read.
QString foreignObjectName(const Entity::Data& d);
QString foreignDxfName(const Entity::Data& d);
int foreignAutomation(const KindRow& row, const Entity::Data& d);
// A kept group's number; none when it holds no finite one.
std::optional<double> keptNumber(const KeptGroup& g);
bool keptNumber(QByteArrayView text, double& v); // v set when true
inline std::optional<double> keptNumber(const KeptView& g)
{
    double v = 0;
    return keptNumber(g.value, v) ? std::optional<double>(v) : std::nullopt;
}
inline std::optional<double> keptNumber(const PackedGroups::Held& g)
{
    double v = 0;
    if (g.plainNumber(v))
        return v;
    char room[32];
    return keptNumber(g.text(room), v) ? std::optional<double>(v) : std::nullopt;
}

// An mtext's direction as its file gave it (11, 21 among the groups kept
// as read): where it stands, readers take it over the rotation (50).
std::optional<Pt2> mtextDirection(const Entity::Data& d);
// Where an mtext's own frame (from its insertion, x along its direction,
// y across it in its plane) lands in the drawing seen from above, for one
// whose plane (210) is tilted or seen from below; none for one seen from
// above, laid out where it stands, turned by its rotation. Its direction
// is 11 (the drawing's vector; its part in the plane), else its rotation
// (50) in its plane by the arbitrary axis rule.
std::optional<PlaneMap> mtextFrame(const Entity::Data& d);
// Sets that kept direction to the mtext's rotation, and drops a rotation
// (50) kept beside it, as a transform leaves it.
void turnMTextDirection(Entity::Data& d);

// A transform's change to the vertices every kind has: places, widths,
// and bulges turned the other way by a reflection.
void transformVertices(Entity::Data& d, const Affine& t);
// Whether data of the row's kind takes the transform.
bool takesTransform(const KindRow& row, const Entity::Data& d, const Affine& t);
// The data transformed (a copy); fails with err::InvalidArgument when a
// value would overflow. The row's kind must take it.
Entity::Data transformed(const KindRow& row, const Entity::Data& d, const Affine& t);
// An angle turned by an even transform: a reflection runs it the other way.
double turnedAngle(const Affine& t, double radians);
// A real as the drawing file writes it: the shortest text that reads back
// to the same number, with a point. Fails with err::InvalidArgument for
// NaN or an infinity (a transform that overflowed).
QByteArray groupReal(double v);
// The ellipse a linear map takes the unit circle to, given the images of
// (1, 0) and (0, 1): its major half axis and the minor's ratio to it, seen
// from above; param() the parameter of a point on it (less its centre).
struct EllipseAxes {
    Pt2 major;
    double ratio = 1;
    double param(const Pt2& v) const;
};
EllipseAxes ellipseAxes(const Pt2& first, const Pt2& second);
// Whether a polyline's (or a loop's) vertices hold an arc.
bool hasBulges(const std::vector<Vertex>& v);
bool hasBulges(const VertexList& v);

} // namespace kelvor::cad
