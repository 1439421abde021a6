#pragma once
#include "cad/model/geometry.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Entity;

// What a command-line question asks for.
enum class Asking { Point, Entity, Select, String, Real, Integer, Keyword };

// One answer from the person at the command line, carrying its value as it
// came: a point, an entity with its pick point, a selection set taken whole,
// or text (a keyword, a name, a number as typed).
struct Input {
    enum class Kind { Esc, Enter, EmptyPick, Point, Entity, Selection, Text };
    Kind kind = Kind::Esc;
    QString text;         // Text; a Point as typed (empty when picked on screen)
    cad::Point point;     // Point; the pick point of Entity and EmptyPick
    quint64 entity = 0;   // Entity: its handle
    std::vector<quint64> selection; // Selection: the handles of the set
    // The source has shown the person what the answer did: a window's
    // selection counted as it was chosen, its Esc echoed as "*取消*".
    bool shown = false;
    bool snapped = false;  // a point picked on screen the window has snapped (an override typed before it)
    double aperture = 0;   // a point picked on screen: its snap reach in drawing units (0: the host's own)

    // A typed answer, read once where the text enters: "" is Enter,
    // (handent "H") or (list(handent "H")(list x y z)) an entity, "x,y[,z]"
    // a point; anything else stays text.
    static Input typed(const QString& text);
    static Input of(Kind kind)
    {
        Input in;
        in.kind = kind;
        return in;
    }
    bool picked() const { return kind == Kind::Point && text.isEmpty(); }
};

// An answer a program gives a command ahead of its questions, as a person
// would type it: its value, taken as it is where the command asks, and the
// text the command line shows and the journal keeps for it. Without a
// value, the text is read where it is taken, as typed text is.
struct Given {
    QString text;
    std::optional<Input> value;
};

// The answers a program gives. A point's text shows as many coordinates as
// it is given.
namespace given {
Given entity(const Entity& e);                    // shows (handent "2F3")
Given entity(const Entity& e, const Point& pick); // (list(handent "2F3")(list  100.5 -20 0))
Given point(const Point& p);                      // 2551200.125,534500,0
Given point(double x, double y);                  // 2551200.125,534500
Given keyword(const QString& keyword);
// A person's own answer passed on (a width, a name), read as typed.
Given typed(const QString& text);
Given enter();
} // namespace given

// A number typed at a point or number question: the whole text, and a
// value a drawing can hold; "nan", "inf", overflow ("1e400") and values too
// small to keep their digits ("1e-320") are no number.
std::optional<double> numberOf(const QString& text);
// Text written as one to three numbers apart by commas (a leading "@"
// aside), whether or not numberOf takes them: an answer meant as a figure.
bool looksNumeric(const QString& text);
// "x,y" or "x,y,z" of such numbers; null for anything else.
std::optional<Point> pointOf(const QString& text);
bool isFinite(const Point& p);
// A handle written as hex text ("2F3"); 0, no entity's, for anything else.
quint64 handleOf(const QString& text);

// The keyword an answer names, without regard to case: the whole keyword,
// else the one keyword whose capital letters it is, else the one keyword it
// starts; "" when none fits or it fits two alike (it is asked again).
QString matchKeyword(const QString& answer, const QStringList& keywords);

} // namespace kelvor::cad
