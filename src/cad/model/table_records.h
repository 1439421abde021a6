#pragma once
#include "cad/model/entity.h"
#include <QString>
#include <vector>

namespace kelvor::cad {

struct Layer {
    QString Name;
    int Color = 7;
    QString Linetype = QStringLiteral("Continuous");
    bool LayerOn = true, Freeze = false, Lock = false;
    quint64 handle = 0;
    // As the file gave them: the flags (70) besides frozen and locked (an
    // attached drawing's layer), its reactors and extension dictionary, and
    // its other groups (lineweight, plotting, plot style, material, true
    // colour, extended data).
    int otherFlags = 0;
    KeptGroups appGroups{}, kept{};
    friend bool operator==(const Layer&, const Layer&) = default;
};

// A complex linetype's text or shape in one dash: the groups after its 49
// as read (74 flags, 75, 340, 46, 50, 44, 45, 9). The 340 names a text
// style by handle; `style` holds that style's name, so that the element
// follows the style into another drawing.
struct LinetypeElement {
    KeptGroups groups;
    QString style;
};

struct Linetype {
    QString Name;
    QString Description;
    std::vector<double> pattern; // dash lengths (negative = gap)
    std::vector<LinetypeElement> elements; // one per dash when read from a file
    quint64 handle = 0;
    // As the file gave them: its flags (70) and its reactors and extension
    // dictionary; its total length (40) and count of dashes (73), which
    // stand while the pattern is the one read with them.
    int flags = 0;
    KeptGroups appGroups{};
    std::vector<double> readPattern;
    QByteArray readLength, readCount;
};

// A text style, or (flag 1) the shape file a complex linetype draws its
// shapes from: such an entry has no name in the file and is kept here
// under "*" and its file's name, a name no style can have.
struct TextStyle {
    QString Name;
    QString fontFile = QStringLiteral("txt");
    QString bigFontFile;
    double height = 0, widthFactor = 1, oblique = 0;
    int flags = 0;          // DXF 70: 1 a shape file, 4 vertical text
    int generation = 0;     // DXF 71: 2 mirrored in x, 4 upside down
    double lastHeight = 2.5; // DXF 42
    quint64 handle = 0;
    // As the file gave them: its reactors and extension dictionary, and its
    // other groups (extended data: a TrueType font's name, annotative).
    KeptGroups appGroups{}, kept{};
    bool isShapeFile() const { return flags & 1; }
};

struct RegisteredApplication {
    QString Name;
    quint64 handle = 0;
    // As the file gave them: its flags (70) and its reactors and extension
    // dictionary.
    int flags = 0;
    KeptGroups appGroups{};
    friend bool operator==(const RegisteredApplication&, const RegisteredApplication&) = default;
};

} // namespace kelvor::cad
