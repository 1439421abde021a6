// Each kind drawn as ezdxf's drawing add-on draws it: small drawings made
// and rendered by ezdxf (fixtures/render_kinds.py) are opened here and drawn
// by the window's renderer on the same view, and the two pictures' ink is
// compared. Both pictures are saved beside the test binary
// (cadkind_<case>_ours.png, _ezdxf.png) for a person to look at.
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/model/plot_devices.h"
#include "cad/model/text_layout.h"
#include "cad/ui/cad_scene.h"
#include "cad/ui/plot_output.h"
#include "cad/ui/scene_build.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// The script's picture: its side in pixels and the square of the drawing it shows.
constexpr int kSide = 256;
constexpr double kView[4] = {0, 0, 100, 100};

// Pixels where something is drawn on a dark background: in any channel,
// or in one (0 red, 1 green, 2 blue), which tells colours apart.
struct Ink {
    std::vector<bool> on;
    explicit Ink(const QImage& image, int channel = -1)
        : on(size_t(kSide) * kSide)
    {
        const QImage im = image.convertToFormat(QImage::Format_RGB32).scaled(kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const QRgb c = im.pixel(x, y);
                const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
                on[size_t(y) * kSide + x] = (channel < 0 ? std::max({v[0], v[1], v[2]}) : v[channel]) > 60;
            }
    }
    // Whether ink lies within r pixels of (x, y).
    bool near(int x, int y, int r) const
    {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < kSide && py < kSide && on[size_t(py) * kSide + px])
                    return true;
            }
        return false;
    }
    // The part of this ink farther than r pixels from any of the other's.
    double apartFrom(const Ink& other, int r) const
    {
        int all = 0, apart = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (on[size_t(y) * kSide + x]) {
                    ++all;
                    apart += !other.near(x, y, r) ? 1 : 0;
                }
        return all ? double(apart) / all : 0;
    }
    bool blank() const { return std::none_of(on.begin(), on.end(), [](bool b) { return b; }); }
    // The box of the ink, in drawing units of the view.
    Box box() const
    {
        const double unit = (kView[2] - kView[0]) / kSide;
        Box b;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (on[size_t(y) * kSide + x])
                    b.add(kView[0] + (x + 0.5) * unit, kView[3] - (y + 0.5) * unit);
        return b;
    }
};

// Two pictures agree when no more than this part of either's ink, in any
// channel, lies over two pixels from the other's: a line a pixel off, or an
// antialiased edge, passes; an outline for a fill, a pattern at another
// angle or spacing, a missing entity, straight pieces for a curve or
// another colour do not.
constexpr int kReach = 2;
constexpr double kTolerance = 0.06;
struct Measure {
    int reach;
    double tolerance;
};
constexpr Measure kLines{kReach, kTolerance};
// Single-line texts turned, mirrored or set in a block: their ink is
// compared within six pixels, where a tenth of it may lie apart; a
// mirrored text drawn upright lies further.
constexpr Measure kLetters{6, 0.12};
// Lines of capitals (attribute tags), compared more loosely: a tag left
// out lacks all of its ink.
constexpr Measure kCapitals{6, 0.3};

struct Difference {
    double missing = 0; // of ezdxf's ink, what ours lacks
    double extra = 0;   // of ours, what ezdxf's lacks
    double tolerance = kTolerance;
    bool agree() const { return missing <= tolerance && extra <= tolerance; }
};

// The ink of each channel compared on its own: a thing drawn in another
// colour lacks the ink of a channel, or brings one the other lacks.
Difference compare(const QImage& ours, const QImage& theirs, const Measure& m = kLines)
{
    Difference d;
    d.tolerance = m.tolerance;
    for (int channel = 0; channel < 3; ++channel) {
        const Ink a(ours, channel), b(theirs, channel);
        d.missing = std::max(d.missing, b.apartFrom(a, m.reach));
        d.extra = std::max(d.extra, a.apartFrom(b, m.reach));
    }
    return d;
}

// The scene's picture of the drawing, the box fitted to the picture;
// every entity highlighted, as a selection shows, when `selected`.
QImage drawnInBox(Document& doc, const Box& box, QStringList* transcript = nullptr, bool selected = false)
{
    DrawingScene scene;
    scene.setDocument(&doc);
    ViewTransform view;
    view.width = view.height = kSide;
    view.fit(box);
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    std::unordered_set<const Entity*> all;
    if (selected)
        for (const Entity* e : doc.ModelSpace().entities())
            all.insert(e);
    scene.render(p, view, all);
    p.end();
    if (transcript)
        *transcript = scene.said();
    return image;
}

QImage drawnHere(const QString& dxf, QStringList* transcript = nullptr, bool selected = false)
{
    std::unique_ptr<Document> doc = readDxf(dxf);
    Box b;
    b.add(kView[0], kView[1]);
    b.add(kView[2], kView[3]);
    return drawnInBox(*doc, b, transcript, selected);
}

// The same view plotted on white paper, its ink turned light on dark as
// the screen's: what prints black on paper is white on the screen.
QImage plottedHere(const QString& dxf)
{
    std::unique_ptr<Document> doc = readDxf(dxf);
    PlotPage page;
    page.window.add(kView[0], kView[1]);
    page.window.add(kView[2], kView[3]);
    QImage image = renderPlotPage(*doc, page, QSize(kSide, kSide));
    image.invertPixels();
    return image;
}

// The pieces of the areas a PDF's pages fill, each from one point to the
// next as its content streams (deflated, as the plot writes them) give
// them: m, l, h, and f or f* for a fill.
std::vector<QLineF> filledPieces(const QByteArray& pdf)
{
    std::vector<QLineF> out, pieces;
    for (qsizetype at = pdf.indexOf("\nstream\n"); at >= 0; at = pdf.indexOf("\nstream\n", at + 1)) {
        const qsizetype from = at + 8, to = pdf.indexOf("endstream", from);
        if (pdf.lastIndexOf("<<", at) < pdf.lastIndexOf("/Subtype", at) || to < 0)
            continue; // a picture's or a font's
        QByteArray sized(4, 0);
        qToBigEndian<quint32>(quint32(8 * (to - from)), sized.data());
        std::vector<double> numbers;
        QPointF start, last;
        for (const QByteArray& w : qUncompress(sized + pdf.mid(from, to - from)).simplified().split(' ')) {
            bool number = false;
            const double v = w.toDouble(&number);
            if (number) {
                numbers.push_back(v);
                continue;
            }
            const QPointF p = numbers.size() >= 2 ? QPointF(numbers[numbers.size() - 2], numbers.back()) : QPointF();
            if (w == "m")
                start = last = p;
            else if (w == "l" || w == "h") {
                pieces.emplace_back(last, w == "l" ? p : start);
                last = pieces.back().p2();
            } else if (w == "f" || w == "f*")
                out.insert(out.end(), pieces.begin(), pieces.end());
            if (w == "f" || w == "f*" || w == "n" || w == "S")
                pieces.clear();
            numbers.clear();
        }
    }
    return out;
}

class KindPictures : public ::testing::Test {
protected:
    static QString out;
    static bool rendered;
    static void SetUpTestSuite()
    {
        out = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cadkind"));
        bool ok = false;
        const QString said = test::pythonScript(test::fixture(QStringLiteral("fixtures/render_kinds.py")), {out}, &ok);
        rendered = ok;
        if (!ok)
            std::cout << "ezdxf's pictures not made: " << said.toStdString() << std::endl;
    }
    void SetUp() override
    {
        if (!rendered)
            GTEST_SKIP() << "python3-ezdxf with python3-matplotlib is needed to draw the pictures compared";
    }
    QString file(const QString& name, const char* ext) const { return out + QLatin1Char('/') + name + QLatin1String(ext); }
    QImage theirs(const QString& name) const { return QImage(file(name, ".png")); }
    // Our picture of the case beside ezdxf's, both saved for a person to look at.
    void drawnAsEzdxf(const char* c, const Measure& m) const
    {
        const QString name = QString::fromLatin1(c);
        const QImage ours = drawnHere(file(name, ".dxf"));
        const QImage ref = theirs(name);
        ASSERT_FALSE(ref.isNull()) << c;
        ours.save(out + QStringLiteral("/cadkind_%1_ours.png").arg(name));
        ref.save(out + QStringLiteral("/cadkind_%1_ezdxf.png").arg(name));
        EXPECT_FALSE(Ink(ref).blank()) << c;
        const Difference d = compare(ours, ref, m);
        EXPECT_LE(d.missing, m.tolerance) << c << ": ezdxf's ink we lack";
        EXPECT_LE(d.extra, m.tolerance) << c << ": our ink ezdxf lacks";
    }
};
QString KindPictures::out;
bool KindPictures::rendered = false;

} // namespace

// The comparison itself: a picture is near itself, and ezdxf's own
// pictures of a wrong drawing are far from the right one.
TEST_F(KindPictures, ToleranceTellsWrongDrawings)
{
    const struct {
        const char* right;
        const char* wrong;
        const Measure* measure = &kLines;
    } cases[] = {
        {"hatch_solid", "hatch_solid_outline"}, // an outline for a fill
        {"hatch_loops_outline", "hatch_loops_joined"}, // loops apart joined by lines
        {"spline_fit", "spline_fit_straight"},  // straight pieces for a curve
        {"hatch_carried", "hatch_named"},       // a pattern at another angle and spacing
        {"leader", "leader_bare"},              // leaders without their arrowheads
        {"wipeout", "wipeout_unmasked"},        // a wipeout that hides nothing
        {"mtext_wrap", "mtext_unwrapped"},      // a note run on one line past its box
        {"mtext_spacing", "mtext_spacing_even"}, // paragraphs at the plain spacing
        {"colour_true", "colour_indexed"},        // colour indexes for true colours
        {"plot_layers", "plot_whole"},            // a plot of the layers not to plot
        {"plane_polylines", "plane_polylines_flat"}, // object coordinates taken for the drawing's
        {"plane_curves", "plane_curves_flat"},
        {"plane_areas", "plane_areas_flat"},
        {"plane_traces", "plane_traces_flat"},
        {"text_tilted", "text_tilted_flat", &kLetters},
        {"text_mirrored", "text_upright", &kLetters}, // mirrored texts drawn upright
        {"attdef", "attdef_bare", &kCapitals},        // attribute definitions without their tags
        {"attrib_mirrored", "attrib_upright", &kLetters}, // mirrored attributes drawn upright
        {"mesh", "mesh_bare"},                        // a subdivision mesh left out
        {"leader_spline", "leader_straight"},         // a leader's spline path drawn straight
        {"leader_hook", "leader_hook_bare"},           // leaders without the lines under their notes
        {"multileader", "multileader_bare", &kLetters}, // a multileader left out
        {"multileader_block", "multileader_block_bare", &kLetters}, // a multileader's block left out
        {"arc_dimension", "arc_dimension_bare", &kLetters}, // an arc length dimension left out
        {"mtext_below", "mtext_below_flat"},                // notes seen from below drawn as from above
        {"mtext_tilted", "mtext_tilted_flat"},              // a note's tilted plane taken for the drawing's
        {"dimension_colours", "dimension_white", &kLetters}, // a dimension's ByBlock lines not in its colour
        {"large_radial_dimension", "large_radial_dimension_bare", &kLetters}, // a jogged radius left out
    };
    for (const auto& c : cases) {
        const QImage right = theirs(QString::fromLatin1(c.right)), wrong = theirs(QString::fromLatin1(c.wrong));
        ASSERT_FALSE(right.isNull()) << c.right;
        EXPECT_TRUE(compare(right, right, *c.measure).agree()) << c.right;
        const Difference d = compare(wrong, right, *c.measure);
        EXPECT_FALSE(d.agree()) << c.wrong << ": " << d.missing << " " << d.extra;
    }
}

TEST_F(KindPictures, EachKindAsEzdxfDrawsIt)
{
    const char* cases[] = {"hatch_solid", "hatch_carried", "hatch_named", "hatch_unknown", "hatch_below",
                           "hatch_islands", "spline_controls",
                           "spline_fit",  "ellipse_arcs",  "ray",         "xline",         "trace",
                           "solid",       "face3d",        "polyface",    "polymesh",      "leader",
                           "wipeout",     "mtext_wrap",    "mtext_spacing", "mtext_codes",
                           "colour_true", "plane_polylines", "plane_curves", "plane_areas", "mesh", "leader_spline",
                           "mtext_below", "mtext_tilted", "leader_hook", "plane_traces"};
    for (const char* c : cases)
        drawnAsEzdxf(c, kLines);
}

// Texts and a reference's attributes seen from below, backward and upside
// down, aligned and fitted; attribute definitions' tags where they stand,
// none of a block's; an arc length dimension and a jogged radius with
// their texts; a multileader's leaders, landing and note, or its block
// with its attribute's value; a dimension's lines ByBlock in its colour,
// those its overrides colour in theirs; single-line texts and a tag at
// each alignment, their letters as wide as the font sets them.
TEST_F(KindPictures, TextsAsEzdxfDrawsThem)
{
    const struct {
        const char* name;
        const Measure& measure;
    } cases[] = {{"text_mirrored", kLetters}, {"attdef", kCapitals}, {"arc_dimension", kLetters},
                 {"multileader", kLetters}, {"multileader_block", kLetters}, {"attrib_mirrored", kLetters},
                 {"attrib_embedded", kLetters},
                 {"dimension_colours", kLetters}, {"text_tilted", kLetters},
                 {"large_radial_dimension", kLetters}, {"text_measure", kLines}};
    for (const auto& c : cases)
        drawnAsEzdxf(c.name, c.measure);
}

// A plot leaves off the layers not to plot and Defpoints, which the
// screen shows, even when Defpoints is marked to plot.
TEST_F(KindPictures, PlotsAsTheCadProgramPrints)
{
    const struct {
        const char* name;
        const char* shown; // the picture of it on screen
    } cases[] = {{"plot_layers", "plot_whole"}, {"plot_defpoints", "plot_whole"}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QImage ours = plottedHere(file(name, ".dxf"));
        const QImage ref = theirs(name);
        ASSERT_FALSE(ref.isNull()) << c.name;
        ours.save(out + QStringLiteral("/cadkind_%1_ours.png").arg(name));
        ref.save(out + QStringLiteral("/cadkind_%1_ezdxf.png").arg(name));
        const Difference d = compare(ours, ref);
        EXPECT_LE(d.missing, kTolerance) << c.name << ": ezdxf's ink we lack";
        EXPECT_LE(d.extra, kTolerance) << c.name << ": our ink ezdxf lacks";
        const Difference screen = compare(drawnHere(file(name, ".dxf")), theirs(QString::fromLatin1(c.shown)));
        EXPECT_LE(screen.missing, kTolerance) << c.name << ": on screen";
        EXPECT_LE(screen.extra, kTolerance) << c.name << ": on screen";
    }
}

// A solid hatch selected shows the outline of each of its loops, those
// apart and those round its holes, and nothing between them.
TEST_F(KindPictures, SelectedHatchesAsTheirLoops)
{
    const struct {
        const char* name;
        const char* outline; // ezdxf's picture of the hatches' outlines
    } cases[] = {{"hatch_loops", "hatch_loops_outline"}, {"hatch_islands", "hatch_islands_outline"}};
    for (const auto& c : cases) {
        const QImage ours = drawnHere(file(QString::fromLatin1(c.name), ".dxf"), nullptr, true);
        ours.save(out + QStringLiteral("/cadkind_%1_selected.png").arg(QLatin1String(c.name)));
        const Difference d = compare(ours, theirs(QString::fromLatin1(c.outline)));
        EXPECT_LE(d.missing, kTolerance) << c.name << ": ezdxf's ink we lack";
        EXPECT_LE(d.extra, kTolerance) << c.name << ": our ink ezdxf lacks";
    }
}

// A hatch's loops apart are picked where they are filled, not along a
// line from one loop to another.
TEST_F(KindPictures, LoopsApartPickedWhereFilled)
{
    std::unique_ptr<Document> doc = readDxf(file(QStringLiteral("hatch_loops"), ".dxf"));
    DrawingScene scene;
    scene.setDocument(doc.get());
    Entity* const octagons = doc->ModelSpace().Item(0);
    Entity* const patches = doc->ModelSpace().Item(1);
    const struct {
        Point at;
        const Entity* picked;
    } cases[] = {
        {{25, 70, 0}, octagons}, {{75, 80, 0}, octagons}, {{14, 19, 0}, patches}, {{89, 39, 0}, patches},
        {{53.86, 78.74, 0}, nullptr}, // on the way from one octagon's start to the other's
        {{30, 15, 0}, nullptr},       // from the first patch's start to the third's
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene.pick(c.at, 0.3), c.picked) << c.at.x << ", " << c.at.y;
}

// A plot fills a hatch's loops apart each on its own: no piece of an
// area runs there and back, which a PDF viewer shows as a hairline.
TEST_F(KindPictures, PlottedLoopsApartWithoutJoints)
{
    std::unique_ptr<Document> doc = readDxf(file(QStringLiteral("hatch_loops"), ".dxf"));
    installPlotDevices();
    PlotPage page;
    page.window.add(kView[0], kView[1]);
    page.window.add(kView[2], kView[3]);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("loops.pdf"));
    plotDevices()->writePdf(*doc, {page}, pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<QLineF> pieces = filledPieces(f.readAll());
    EXPECT_GE(pieces.size(), size_t(2 * 8 + 6 * 4)); // the loops' sides
    const auto near = [](const QPointF& a, const QPointF& b) { return QLineF(a, b).length() < 0.01; };
    int back = 0;
    for (const QLineF& a : pieces)
        for (const QLineF& b : pieces)
            if (a.length() > 0.01 && near(a.p1(), b.p2()) && near(a.p2(), b.p1()) && back++ == 0)
                ADD_FAILURE() << "there and back from " << a.x1() << ", " << a.y1() << " to " << a.x2() << ", "
                              << a.y2();
    EXPECT_EQ(back, 0);
}

// A pattern neither carried nor known is drawn as its outline, and the
// command line says so once.
TEST_F(KindPictures, UnknownPatternSaidOnce)
{
    QStringList said;
    drawnHere(file(QStringLiteral("hatch_unknown"), ".dxf"), &said);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QLatin1String("KVUNKNOWN"))) << said[0].toStdString();
}

// What lies in its own plane is bounded and picked where it is drawn: the
// boxes of the entities make the picture's extents, which are ezdxf's
// picture's (to two pixels; a note's letters stand within four of the
// boxes of their lines), and a click on an entity's outline finds it, on
// screen and in the drawing.
TEST_F(KindPictures, PlanesPickedWhereDrawn)
{
    const struct {
        const char* c;
        int reach; // in pixels
    } cases[] = {{"plane_polylines", 2}, {"plane_curves", 2}, {"mtext_below", 4}, {"mtext_tilted", 4}, {"mtext_wrap", 4}};
    for (const auto [c, reach] : cases) {
        std::unique_ptr<Document> doc = readDxf(file(QString::fromLatin1(c), ".dxf"));
        DrawingScene scene;
        scene.setDocument(doc.get());
        Box boxes;
        for (Entity* e : doc->ModelSpace().entities()) {
            boxes.add(e->box());
            const Shape outline = e->shape();
            for (const Chain& chain : outline)
                for (size_t i = 0; i < chain.pts.size(); i += 5) {
                    const Point at{chain.pts[i].x, chain.pts[i].y, 0};
                    EXPECT_EQ(scene.pick(at, 0.3), e) << c << " " << e->ObjectName().toStdString() << " at " << at.x
                                                      << ", " << at.y;
                    EXPECT_EQ(entityAt(*doc, at, 0.3), e) << c << " " << e->ObjectName().toStdString();
                }
        }
        const Box drawn = scene.extents();
        ASSERT_TRUE(drawn.valid()) << c;
        const double near = 0.01 * (drawn.maxX - drawn.minX);
        EXPECT_NEAR(boxes.minX, drawn.minX, near) << c;
        EXPECT_NEAR(boxes.minY, drawn.minY, near) << c;
        EXPECT_NEAR(boxes.maxX, drawn.maxX, near) << c;
        EXPECT_NEAR(boxes.maxY, drawn.maxY, near) << c;
        const Box ink = Ink(theirs(QString::fromLatin1(c))).box();
        const double pixels = reach * (kView[2] - kView[0]) / kSide;
        EXPECT_NEAR(boxes.minX, ink.minX, pixels) << c;
        EXPECT_NEAR(boxes.minY, ink.minY, pixels) << c;
        EXPECT_NEAR(boxes.maxX, ink.maxX, pixels) << c;
        EXPECT_NEAR(boxes.maxY, ink.maxY, pixels) << c;
    }
}

// What the window keeps of a note to paint: each of its lines' letters
// as its layout sets them, on its own or in a block, whatever becomes of
// the note and its layout after its item was made, and in a copy of its
// lines that outlives the item.
TEST(KindPicturesByHand, NoteLettersKeptByTheWindow)
{
    const struct {
        const char* name;
        QString raw;
        double width;
    } cases[] = {
        {"wrapped", QStringLiteral("Parcel J7 marks surveyed, adjusted and checked, area 12.5 sq m"), 30},
        {"Chinese", QStringLiteral("J7号宗地界址点经外业实测，内业平差计算检查无误，面积12.5平方米"), 30},
        {"coded", QStringLiteral("{\\C1;red} plain \\Lunder\\l x\\S2^3; end\\P\\P{\\H2x;big}"), 0},
        {"one line", QStringLiteral("J7"), 0},
        {"nothing shown", QStringLiteral("\\P"), 0},
    };
    for (const auto& c : cases) {
        Document doc;
        Entity* note = doc.ModelSpace().AddMText({3, 4, 0}, c.width, c.raw);
        note->setHeight(2.5);
        Block& held = doc.BlocksAdd({0, 0, 0}, QStringLiteral("NOTES"));
        held.AddMText({0, 0, 0}, c.width, c.raw)->setHeight(2.5);
        held.AddMText({0, 9, 0}, c.width, c.raw)->setHeight(2.5);
        Entity* ref = doc.ModelSpace().InsertBlock({50, 50, 0}, QStringLiteral("NOTES"), 1, 1, 1, 0);
        QStringList expected;
        for (const TextLine& l : layMTextWhole(c.raw, {0, 0}, {2.5, c.width}).runs)
            if (!l.text.isEmpty())
                expected.append(l.text);
        const scene::Layers layers(doc);
        QStringList said;
        auto letters = [](const scene::Item& item) {
            QStringList out;
            for (const scene::TextRun& r : item.texts)
                out.append(item.lettersOf(r).toString()); // read, not shared
            return out;
        };
        scene::Item alone, inBlock;
        scene::buildItem(doc, layers, alone, note, said, true, {});
        scene::buildItem(doc, layers, inBlock, ref, said, true, {});
        EXPECT_EQ(letters(alone), expected) << c.name;
        EXPECT_EQ(letters(inBlock), expected + expected) << c.name;
        scene::Item copy;
        copy.texts = alone.texts; // its letters with it
        alone = scene::Item{};
        note->setTextString(QStringLiteral("changed"));
        EXPECT_FALSE(note->shape().empty()) << c.name; // laid out again, the old layout let go
        EXPECT_EQ(letters(copy), expected) << c.name;
    }
}

// Where the window keeps each line of a note: as its layout places it,
// turned with the note, each line leaning as its own codes say, before or
// after lines that lean otherwise.
TEST(KindPicturesByHand, NoteLinesPlacedByTheirLayout)
{
    const struct {
        const char* name;
        QString raw;
        double rotation;
    } cases[] = {
        {"turned", QStringLiteral("first\\Psecond\\Pthird"), 0.5},
        {"leaning second", QStringLiteral("upright\\P{\\Q20;leaning}\\Pupright"), 0.5},
        {"leaning first", QStringLiteral("{\\Q-15;leaning}\\Pupright\\P{\\Q30;more}"), -2},
        {"leaning on one line", QStringLiteral("up {\\Q20;leaning} up"), 1},
    };
    for (const auto& c : cases) {
        Document doc;
        Entity* note = doc.ModelSpace().AddMText({3, 4, 0}, 0, c.raw);
        note->setHeight(2.5);
        note->setRotation(c.rotation);
        const NoteLayout::Ptr layout = NoteLayout::make(c.raw, {.height = 2.5});
        std::vector<PlaneMap> expected;
        for (size_t i = 0; i < layout->runCount(); ++i)
            if (layout->shows(i))
                expected.push_back(layout->run(i, {3, 4}, c.rotation).frame());
        const scene::Layers layers(doc);
        QStringList said;
        scene::Item item;
        scene::buildItem(doc, layers, item, note, said, true, {});
        ASSERT_EQ(item.texts.size(), expected.size()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            const PlaneMap& m = expected[i];
            const double want[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(item.texts[i].m[k], want[k], 1e-9) << c.name << " line " << i << " term " << k;
        }
    }
}

// An item's points stand in the item up to two, then in a block of their
// own: what it holds is kept as it outgrows its room, through copies and
// moves, and when a point of its own is added as the block it stands in
// is let go.
TEST(KindPicturesByHand, ItemPointsKeptAsTheyOutgrowTheItem)
{
    using Points = scene::Few<Pt2, 2>;
    const struct {
        const char* name;
        int count;
    } cases[] = {{"none", 0}, {"one", 1}, {"two, its room", 2}, {"four, a full block", 4}, {"many", 37}};
    for (const auto& c : cases) {
        Points pts;
        std::vector<Pt2> want;
        for (int i = 0; i < c.count; ++i) {
            pts.push_back({double(i), -0.5 * i});
            want.push_back({double(i), -0.5 * i});
        }
        if (!want.empty()) {
            pts.push_back(pts.back());
            want.push_back(want.back());
        }
        const auto same = [&](const Points& got, const char* how) {
            ASSERT_EQ(got.size(), want.size()) << c.name << ", " << how;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_TRUE(got[i].x == want[i].x && got[i].y == want[i].y) << c.name << ", " << how << ": point " << i;
        };
        same(pts, "made");
        Points copy = pts;
        same(copy, "copied");
        Points moved = std::move(pts);
        same(moved, "moved");
        EXPECT_TRUE(pts.empty()) << c.name << ": moved from";
        pts.push_back({1, 1});
        EXPECT_EQ(pts.size(), 1u) << c.name << ": used again after the move";
        Points over;
        for (int i = 0; i < 5; ++i)
            over.push_back({-1, -1});
        over = copy;
        same(over, "copied over a block");
        over = std::move(moved);
        same(over, "moved over");
        copy = Points{};
        EXPECT_TRUE(copy.empty()) << c.name << ": emptied";
    }
}

// An item's text runs and their letters share one block, made when the
// first comes and moved as more come: each run and the letters are kept
// through its growth, copies and moves, and a run of its own added as the
// block it stands in is let go.
TEST(KindPicturesByHand, ItemTextRunsKeptAsTheyGrow)
{
    const struct {
        const char* name;
        int count;
    } cases[] = {{"none", 0}, {"one", 1}, {"two", 2}, {"four, a full block", 4}, {"many", 21}};
    for (const auto& c : cases) {
        scene::TextRuns runs;
        std::vector<double> want; // each run's width
        for (int i = 0; i < c.count; ++i) {
            scene::TextRun r;
            r.w = i + 0.25;
            r.from = quint32(runs.letters().size());
            r.size = 1;
            runs.letters().append(QChar(u'a' + i % 26));
            runs.push_back(r);
            want.push_back(r.w);
        }
        if (!want.empty()) {
            runs.push_back(runs[runs.size() - 1]);
            want.push_back(want.back());
        }
        const auto same = [&](const scene::TextRuns& got, const char* how) {
            ASSERT_EQ(got.size(), want.size()) << c.name << ", " << how;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(got[i].w, want[i]) << c.name << ", " << how << ": run " << i;
            EXPECT_EQ(got.letters().size(), qsizetype(c.count)) << c.name << ", " << how << ": letters";
        };
        same(runs, "made");
        scene::TextRuns copy = runs;
        same(copy, "copied");
        scene::TextRuns moved = std::move(runs);
        same(moved, "moved");
        EXPECT_TRUE(runs.empty() && runs.letters().isEmpty()) << c.name << ": moved from";
        copy = std::move(moved);
        same(copy, "moved over");
    }
}

// A Chinese note wraps at its box between characters, as a CAD program
// breaks it. ezdxf's add-on does not wrap Chinese, so the picture's lines
// are counted and measured by hand: 35 characters 5 high (and so 5 wide) in
// a box 80 wide make lines of 15, 16 and 4, the 16th character going down
// with the comma after it. The note's box and a pick follow those lines.
TEST(KindPicturesByHand, ChineseNoteWrappedAtItsBox)
{
    Document doc;
    const QString note = QStringLiteral("宗地界址点坐标成果表经外业实测内，业平差计算检查无误后方可提交存档备查");
    Entity* m = doc.ModelSpace().AddMText({8, 92, 0}, 80, note);
    m->setHeight(5);
    Box view;
    view.add(kView[0], kView[1]);
    view.add(kView[2], kView[3]);
    const Ink ink(drawnInBox(doc, view));
    // the ink's bands of rows, each a line's box in drawing units
    const double unit = (kView[2] - kView[0]) / kSide;
    std::vector<Box> lines;
    int last = -10;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (ink.on[size_t(y) * kSide + x]) {
                if (y > last + 3)
                    lines.emplace_back();
                last = y;
                lines.back().add(kView[0] + (x + 0.5) * unit, kView[3] - (y + 0.5) * unit);
            }
    const double widths[] = {75, 80, 20};
    ASSERT_EQ(lines.size(), std::size(widths));
    Box drawn;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].minX, 8, 1.2) << "line " << i;
        EXPECT_NEAR(lines[i].maxX, 8 + widths[i], 1.2) << "line " << i;
        EXPECT_NEAR(lines[i].maxY, 92 - 5.0 / 3 * 5 * double(i), 1.2) << "line " << i;
        drawn.add(lines[i]);
    }
    const Box box = m->box();
    EXPECT_NEAR(box.minX, drawn.minX, 1.2);
    EXPECT_NEAR(box.maxX, drawn.maxX, 1.2);
    EXPECT_NEAR(box.minY, drawn.minY, 1.2);
    EXPECT_NEAR(box.maxY, drawn.maxY, 1.2);
    const Point onLast{8 + 15, lines[2].minY + 2, 0}, pastLast{8 + 40, lines[2].minY + 2, 0};
    EXPECT_EQ(entityAt(doc, onLast, 0.1), m);
    EXPECT_EQ(entityAt(doc, pastLast, 0.1), nullptr);
}

// On a drawing the CAD program saved (the public example_2000.dxf), what is
// ByBlock in its dimensions' blocks takes the dimension's colour: their
// lines, arrowheads and texts are the cyan of their layer, where ezdxf
// draws them white; their definition points alone stay white (Defpoints).
TEST(KindPicturesCorpus, DimensionsInTheirLayersColour)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dxf"));
    if (corpus.isEmpty())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS)";
    std::unique_ptr<Document> doc = readDxf(QDir(corpus).filePath(QStringLiteral("example_2000.dxf")));
    for (Layer& layer : doc->Layers().items())
        layer.Lock = false; // the rest is hidden
    Box dims;
    for (Entity* e : doc->ModelSpace().entities()) {
        const bool shown = e->dxfName() == QLatin1String("DIMENSION") && e->Layer() == QLatin1String("Tavolo 3");
        e->setVisible(shown);
        if (shown)
            dims.add(e->box());
    }
    ASSERT_TRUE(dims.valid());
    const QImage image = drawnInBox(*doc, dims);
    int ink = 0, cyan = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) <= 60)
                continue;
            ++ink;
            cyan += qRed(c) < qGreen(c) / 2 && qRed(c) < qBlue(c) / 2 ? 1 : 0;
        }
    ASSERT_GT(ink, 0);
    EXPECT_GT(double(cyan) / ink, 0.9) << cyan << " of " << ink;
}
