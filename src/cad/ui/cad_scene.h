#pragma once
#include "cad/model/box_grid.h"
#include "cad/model/document.h"
#include "cad/model/text_layout.h"
#include "cad/ui/scene_item.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QPainter;

namespace kelvor {

namespace scene {
struct Layers;
}

// Drawing coordinates onto a widget: the drawing point at the widget's
// centre and the pixels per drawing unit. Drawing y points up, widget y down.
struct ViewTransform {
    double cx = 210, cy = 148.5, scale = 1;
    int width = 1, height = 1;

    QPointF toScreen(double x, double y) const
    {
        return {(x - cx) * scale + width / 2.0, height / 2.0 - (y - cy) * scale};
    }
    cad::Point toDrawing(const QPointF& p) const
    {
        return {(p.x() - width / 2.0) / scale + cx, (height / 2.0 - p.y()) / scale + cy, 0};
    }
    cad::Box visible() const;
    // The whole box in view, as large as it fits margin pixels inside the
    // edges; a box without size keeps the scale and centres on it.
    void fit(const cad::Box& box, int margin = 0);
    bool operator==(const ViewTransform&) const = default;
};

// What the host window draws of a document: every shown entity of model
// space flattened once into drawing-unit strokes, fills, dots and text runs
// (block references with their contents, resolved colours), kept in a grid
// so that painting and picking visit only what is near. Changed entities are
// rebuilt one by one; layer and block changes rebuild everything.
class DrawingScene {
public:
    DrawingScene();
    ~DrawingScene();
    DrawingScene(const DrawingScene&) = delete;
    DrawingScene& operator=(const DrawingScene&) = delete;

    // Shows the block (model space when null) of the document.
    void setDocument(cad::Document* doc, cad::Block* space = nullptr);
    // On paper: what is white on the black screen prints black, and the
    // layers not to plot are left off.
    void setPaper(bool on)
    {
        stale_ = stale_ || on != paper_;
        paper_ = on;
    }
    cad::Document* document() const { return doc_; }
    void invalidate() { stale_ = true; }
    void entityChanged(cad::Entity* e, bool gone);
    // These entities were carried by one turn and shift of the plane and
    // changed in nothing else: their items are carried along when next
    // shown, not made again, save those that do not follow a motion.
    void movedRigidly(const std::vector<cad::Entity*>& entities, const cad::Affine& motion);
    // Sets smaller than this are made again one by one, as any change.
    void setFollowFrom(size_t count) { followFrom_ = count; }

    struct Stats {
        int items = 0, drawn = 0, dots = 0, texts = 0, segments = 0;
    };
    void render(QPainter& painter, const ViewTransform& view,
                const std::unordered_set<const cad::Entity*>& highlighted = {});
    const Stats& lastStats() const { return stats_; }

    // The shown entity nearest the point within tolerance (drawing units);
    // null when none. A text is hit anywhere in its box.
    cad::Entity* pick(const cad::Point& at, double tolerance);
    // Extents of what is shown; invalid for an empty drawing.
    cad::Box extents();
    int itemCount();
    // What drawing this drawing has told its command line (a hatch pattern
    // drawn as its outline ...), each once.
    const QStringList& said() const { return said_; }

    using Prim = scene::Prim;
    using TextRun = scene::TextRun;
    using ImageRun = scene::ImageRun;
    using DashText = scene::DashText;
    using Item = scene::Item;

private:
    void ensure();
    void rebuild();
    static void settle(Item& item);
    void develop(const std::vector<int>& indexes, const scene::Fineness& fineness);
    void follow();
    static void carry(Item& item, const cad::PlaneMap& motion);
    void file(int index);
    void unfile(int index);
    cad::Box layGrid();
    cad::Box measureExtents();
    void measure(int index, const scene::Layers& layers, const scene::Fineness& fineness);
    void measureDots(const std::vector<int>& indexes);
    cad::Box layGrid(std::vector<cad::Box> boxes, const cad::Box& extent); // the live items' boxes and theirs
    void shapeGrid(const cad::Box& extent);
    void regridIfOutgrown();
    std::vector<int> near(const cad::Box& area);
    void keepWhole(const Item& item) { whole_ = whole_ && item.live && (item.endless || item.box.valid()); }
    QHash<const cad::Entity*, int>& slotMap();

    cad::Block& space() const;
    cad::Document* doc_ = nullptr;
    cad::Block* space_ = nullptr;
    bool paper_ = false;
    bool stale_ = true;
    quint64 layerPrint_ = 0;
    std::vector<Item> items_;
    QHash<const cad::Entity*, int> slot_; // live items by entity, once slotted_; open addressing
    bool slotted_ = false;
    int live_ = 0; // live items
    std::unordered_set<cad::Entity*> dirty_;
    struct Move {
        std::vector<cad::Entity*> entities;
        cad::PlaneMap motion;
    };
    std::vector<Move> moves_; // told since the items were last brought up to date, in order
    size_t followFrom_ = 1000;
    std::set<int> endless_; // live items without end, which no box bounds
    QStringList said_;
    // the shown items' extents, kept as items are made again (a zoom per change stays cheap)
    cad::Box extents_;
    bool extentsKnown_ = false;
    bool loose_ = false; // some live item may be loose (its box reaching past its curves)
    // every item is live and bounded or endless: a view of the extents
    // shows them all, with none read to learn so
    bool whole_ = false;
    cad::BoxGrid grid_; // live items' boxes by index
    bool gridLaid_ = false; // the grid holds every live item where it now lies
    // how finely the last view asked for curves; none before the first
    scene::Fineness fineness_;
    Stats stats_;
};

} // namespace kelvor
