#pragma once
// How the window turns an entity into its item's parts: strokes, fills,
// dots, text runs and pictures in drawing units, block references with
// their contents, colours and linetypes resolved. What each kind is made
// of is its row's to say (cad/model/entity_draw.h); this is the sink.
#include "cad/model/document.h"
#include "cad/ui/scene_item.h"

#include "platform/text_file.h"

#include <QHash>
#include <optional>

namespace kelvor::scene {

// The true colour (420) among groups kept as read, up to the first
// subclass marker when `common` (a kind kept whole keeps its own groups
// after the common ones).
std::optional<QRgb> trueColour(const cad::KeptGroups& kept, bool common = false);
// An entity's true colour, which stands before its colour index.
std::optional<QRgb> trueColour(const cad::Entity& e);

// What every item is built with: each layer's colour, visibility and
// linetype, the linetypes' patterns and texts, the image frames.
struct Layers {
    struct L {
        int aci = 7;
        bool shown = true;
        // the table's own, which outlives every build: no string is copied
        // (and let go) for each of 100,000 layers; null: continuous
        const QString* linetype = nullptr;
        QRgb colour = aciColour(7); // its true colour (420), else its index's
    };
    // The drawing's own, kept with its layer table: a build reads a few
    // bytes of each layer it draws, and makes nothing for each.
    const cad::LayerLooks& looks;
    const cad::Table<cad::Layer>& table;
    const bool paper;
    QHash<QString, std::vector<double>> patterns; // by linetype name, upper-cased; LTSCALE applied
    QHash<QString, std::vector<DashText>> texts; // of complex linetypes, the same way
    bool frames = true;                           // IMAGEFRAME 1 or 2
    bool fills = true;                            // FILLMODE 1: solids and solid hatches filled
    // The fingerprint of what was read (see layerFingerprint).
    quint64 print = 0;
    // On paper the layers not to plot are not shown.
    explicit Layers(cad::Document& doc, bool paper = false);

    // A layer as an entity names it, or by its name in any case; one the
    // table lacks is white, shown and continuous.
    L of(cad::EntityName name) const;
    L of(const QString& name) const;
    L lookOf(const cad::LayerLook* k) const;

    // The text elements of a linetype (flag 2 of group 74); shapes are not
    // drawn. A style of fixed height scales it, else the scale is the height.
    static std::vector<DashText> dashTexts(cad::Document& doc, const cad::Linetype& t, double scale)
    {
        std::vector<DashText> out;
        for (size_t i = 0; i < t.elements.size() && i < t.pattern.size(); ++i) {
            DashText x;
            x.element = i;
            int flags = 0;
            double size = 0;
            bool hasText = false;
            for (const cad::KeptGroup& g : t.elements[i].groups) {
                const double v = g.value.trimmed().toDouble();
                switch (g.code) {
                case 74: flags = int(v); break;
                case 46: size = v; break;
                case 50: x.rotation = v; break;
                case 44: x.dx = v * scale; break;
                case 45: x.dy = v * scale; break;
                case 9:
                    x.text = decodeGbk(g.value);
                    hasText = true;
                    break;
                default: break;
                }
            }
            if (!(flags & 2) || !hasText || x.text.isEmpty())
                continue;
            const cad::TextStyle* style = std::as_const(doc.TextStyles()).find(t.elements[i].style);
            const double fixed = style && style->height > 0 ? style->height : 1;
            x.height = (size != 0 ? std::abs(size) : 1) * fixed * scale;
            x.absolute = flags & 1;
            out.push_back(std::move(x));
        }
        return out;
    }
};

// A fingerprint of what Layers reads: when it changes, every item is built again.
quint64 layerFingerprint(cad::Document& doc);

// Builds the item of a top-level entity of the shown block; what the
// drawing tells its command line on the way is said once, noted in `said`.
// With patternsLater, a pattern hatch's strokes are left for later (its
// item's `later`): most of a big drawing's hatches are first seen as dots.
// Its curves are flattened as finely as `fineness` asks; with none seen
// yet, only bounded; with curvesLater too, a curve whose entity holds it in
// a box known without reading it is bounded by that box (the item `loose`)
// and read when first shown. `filed`: the box the item is already filed
// by, which holds its curves' extremes: they are not bounded again.
void buildItem(cad::Document& doc, const Layers& layers, Item& item, cad::Entity* e, QStringList& said,
               bool patternsLater, const Fineness& fineness, const cad::Box* filed = nullptr,
               bool curvesLater = false);

} // namespace kelvor::scene
