/*
 * Lays out single-line text and multi-line notes, and measures their letters with a fixed table of
 * advances. mtextLines strips a note's format codes down to plain lines, and layText places one
 * line by its alignment codes. For a note, MTextReader turns the codes into measured cells with
 * the forms they take, wrap breaks each paragraph into lines, and place stacks those lines.
 * NoteLayout::make then turns the lines into runs and rules relative to the attachment point and
 * keeps them in a single allocation freed by its last holder. Each thread reuses its own gathering
 * buffers, and a shared atomic counts how many layouts were made.
 */
#include "cad/model/text_layout.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvor::cad {

double PlaneMap::lengthScale() const
{
    // The square root of the absolute determinant is the length factor of a map that scales both
    // axes alike: a = d = 2 with b = c = 0 gives sqrt(4) = 2.
    return std::sqrt(std::abs(a * d - b * c));
}

QStringList mtextLines(const QString& raw)
{
    // \P is turned into a newline before the loop, so the split at the end sees it as a line
    // break.
    QString s = raw;
    s.replace(QLatin1String("\\P"), QLatin1String("\n"));
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        // An escaped backslash or brace stays as a letter, an underline, overline or strike toggle
        // is dropped with its letter, and \~ becomes a space. Any other code is skipped through
        // its ';': "{\H2;ab}\Pc" gives "ab" and "c".
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar k = s.at(i + 1);
            if (k == QLatin1Char('\\') || k == QLatin1Char('{') || k == QLatin1Char('}')) {
                out += k;
                ++i;
            } else if (QStringLiteral("LlOoKk").contains(k)) {
                ++i;
            } else if (k == QLatin1Char('~')) {
                out += QLatin1Char(' ');
                ++i;
            } else {
                const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
                // i lands on the ';' and the loop's ++i steps past it; with no ';' the rest of the
                // string is dropped.
                i = semi < 0 ? s.size() : semi;
            }
            continue;
        }
        out += c;
    }
    return out.split(QLatin1Char('\n'));
}

PlaneMap TextLine::frame() const
{
    return frame(std::cos(rotation), std::sin(rotation), std::tan(oblique));
}

PlaneMap TextLine::frame(double cs, double sn, double k) const
{
    // (a, c) is the rotated baseline direction, mirrored by fx. (b, d) is the rotated up direction
    // mirrored by fy, slanted along the baseline by k. The translation is (x0, y0) flipped and
    // rotated about ref, and it is not sheared. With no rotation, oblique or flip, the map is the
    // identity moved by (ref.x + x0, ref.y + y0).
    const double fx = backward ? -1 : 1, fy = upsideDown ? -1 : 1;
    PlaneMap m;
    m.a = cs * fx;
    m.b = cs * fx * k - sn * fy;
    m.c = sn * fx;
    m.d = sn * fx * k + cs * fy;
    m.tx = ref.x + fx * x0 * cs - fy * y0 * sn;
    m.ty = ref.y + fx * x0 * sn + fy * y0 * cs;
    return m;
}

std::array<Pt2, 4> TextLine::corners() const
{
    // Returns the corners of the unslanted box x0..x0+w by y0..y0+h, flipped and then rotated
    // about ref, starting at (x0, y0) and going round through (x0+w, y0).
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    const double fx = backward ? -1 : 1, fy = upsideDown ? -1 : 1;
    auto at = [&](double x, double y) {
        x *= fx;
        y *= fy;
        return Pt2{ref.x + x * cs - y * sn, ref.y + x * sn + y * cs};
    };
    return {at(x0, y0), at(x0 + w, y0), at(x0 + w, y0 + h), at(x0, y0 + h)};
}

TextLine layText(const QString& text, const Pt2& insertion, const Pt2& alignment, double height,
                 double widthFactor, double rotation, double oblique, int hAlign, int vAlign)
{
    TextLine l;
    l.text = text;
    l.ref = insertion;
    l.rotation = rotation;
    l.oblique = oblique;
    l.h = height;
    // The width is an estimate from the letter table. For hAlign 3 or 5, the line is instead
    // stretched between the two points, and 3 also scales the height to keep the proportion:
    // height 2, estimate 10 and distance 20 give h = 4.
    l.w = height * widthFactor * textUnits(text);
    if (hAlign == 3 || hAlign == 5) { // aligned, fit: from insertion to alignment point
        const double len = std::hypot(alignment.x - insertion.x, alignment.y - insertion.y);
        // With coincident points, the estimate, the given rotation and the insertion point stand.
        if (len > 0) {
            if (hAlign == 3 && l.w > 0)
                l.h = height * len / l.w;
            l.w = len;
            l.rotation = std::atan2(alignment.y - insertion.y, alignment.x - insertion.x);
        }
    } else if (!(hAlign == 0 && vAlign == 0)) {
        l.ref = alignment;
        if (hAlign == 1 || hAlign == 4)
            l.x0 = -l.w / 2;
        else if (hAlign == 2)
            l.x0 = -l.w;
        if (hAlign == 4 || vAlign == 2)
            l.y0 = -height / 2;
        else if (vAlign == 3)
            l.y0 = -height;
    }
    return l;
}

namespace {

// DejaVu Sans advances over its capital height, for ' ' to '~'.
constexpr double kAdvance[95] = {
    0.436, 0.550, 0.631, 1.149, 0.873, 1.303, 1.070, 0.377, 0.535, 0.535, 0.686, 1.149, 0.436, 0.495, 0.436, 0.462,
    0.873, 0.873, 0.873, 0.873, 0.873, 0.873, 0.873, 0.873, 0.873, 0.873, 0.462, 0.462, 1.149, 1.149, 1.149, 0.728,
    1.372, 0.938, 0.941, 0.958, 1.056, 0.867, 0.789, 1.063, 1.031, 0.405, 0.405, 0.899, 0.764, 1.183, 1.026, 1.080,
    0.827, 1.080, 0.953, 0.871, 0.838, 1.004, 0.938, 1.356, 0.940, 0.838, 0.940, 0.535, 0.462, 0.535, 1.149, 0.686,
    0.686, 0.841, 0.871, 0.730, 0.871, 0.777, 0.483, 0.871, 0.869, 0.381, 0.381, 0.794, 0.381, 1.336, 0.869, 0.753,
    0.871, 0.871, 0.528, 0.715, 0.538, 0.869, 0.812, 1.122, 0.812, 0.812, 0.720, 0.873, 0.462, 0.873, 1.149};

} // namespace

double textUnits(QStringView s)
{
    // Each UTF-16 unit is counted on its own. Printable ASCII comes from the table and a no-break
    // space counts as a space. Units from 0x1100 count 1.0, so a surrogate pair counts 2.0, and
    // all others count 0.87, so "é" counts 0.87.
    double u = 0;
    for (QChar c : s) {
        const char16_t k = c.unicode();
        u += k >= 32 && k < 127 ? kAdvance[k - 32] : (k == 0xa0 ? kAdvance[0] : (k >= 0x1100 ? 1.0 : 0.87));
    }
    return u;
}

namespace {

// What a format code changes, up to the end of its group.
struct Form {
    // h is an absolute height, seeded with the note's height; \H replaces or scales it.
    double h = 1, widthFactor = 1, oblique = 0;
    TextColour colour;
    int strokes = 0; // 1 under, 2 over, 4 through
    int align = 0;   // 0 bottom, 1 middle, 2 top
    bool operator==(const Form&) const = default;
};

// A word (or a piece of one in a form of its own), a space, or a stacked
// fraction. Its letters are the read text's from `from` to `to` (a
// fraction's upper part; its lower part runs on to `end`), so that a line's
// cells of one form are one piece of that text. `glued` when no line may
// break before it.
struct Cell {
    enum Kind : quint8 { Word, Space, Stack } kind = Word;
    bool glued = false;
    // For a Stack, the character that split its parts: '^', '/' or '#'.
    char16_t stacking = 0;
    int form = 0; // of the read forms
    qsizetype from = 0, to = 0, end = 0;
    // Set by measure when the cell is pushed, in drawing units of its form.
    double w = 0, tall = 0;
};

constexpr double kStackTall = 1.2; // a fraction's height over its two parts'

// An mtext's codes read: its letters, the forms they take, and its cells,
// paragraph after paragraph (each ends where `ends` says).
struct Read {
    QString text;
    std::vector<Form> forms;
    std::vector<Cell> cells;
    // For each paragraph, the index one past its last cell, so paragraph n runs from ends[n-1] (or
    // 0) to ends[n].
    std::vector<size_t> ends;
    QStringView letters(qsizetype from, qsizetype to) const { return QStringView(text).sliced(from, to - from); }
};

void measure(Cell& c, const Read& r)
{
    const Form& f = r.forms[size_t(c.form)];
    // '#' sets the parts side by side, so their widths add and the cell is two heights tall. '^'
    // and '/' set one over the other, so the wider part counts and the height is 1.2 times two
    // heights: h 2.5 gives tall 6.
    const double k = f.h * f.widthFactor;
    if (c.kind == Cell::Stack) {
        const double a = textUnits(r.letters(c.from, c.to)) * k, b = textUnits(r.letters(c.to, c.end)) * k;
        c.w = c.stacking == u'#' ? a + b : std::max(a, b);
        c.tall = c.stacking == u'#' ? 2 * f.h : kStackTall * 2 * f.h;
        return;
    }
    c.w = textUnits(r.letters(c.from, c.to)) * k;
    c.tall = f.h;
}

// Chinese, Japanese and Korean letters and signs, which a line may leave
// between any two of (and next to Latin text), having no spaces; a high
// surrogate stands for the ideographs beyond the first plane.
bool breaksAround(char16_t k)
{
    return (k >= 0x1100 && k < 0x1200) || (k >= 0x2e80 && k < 0xa4d0) || (k >= 0xac00 && k < 0xd7a4)
        || (k >= 0xd840 && k < 0xd8c0) || (k >= 0xf900 && k < 0xfb00) || (k >= 0xfe30 && k < 0xfe50)
        || (k >= 0xff00 && k < 0xff61) || (k >= 0xffe0 && k < 0xffe7);
}

// Marks a line never starts with, and those it never ends with; a
// no-break space holds both its neighbours.
constexpr char16_t kClosing[] = u"，。、；：？！）」』》〉】〕〗〙〛］｝”’…‥〞,.;:?!)]}%\u00a0";
constexpr char16_t kOpening[] = u"（「『《〈【〔〖〘〚［｛“‘〝([{\u00a0";

bool among(const char16_t* set, char16_t k)
{
    // The scan stops at the literal's terminating null, so a set must not hold u'\0'.
    for (; *set; ++set)
        if (*set == k)
            return true;
    return false;
}

// Whether a line may break between a and b, which follows it with no space
// between (a null a: nothing before b, or a space).
bool breakBetween(QChar a, QChar b)
{
    // A break is refused after nothing (start or space) or after an opening mark, before a closing
    // mark, and inside a surrogate pair. Otherwise it is allowed only when either side is a CJK
    // letter: between '中' and '文', or 'a' and '中', but not between '(' and '中' or '中' and '，'.
    if (a.isNull() || b.isLowSurrogate() || among(kOpening, a.unicode()) || among(kClosing, b.unicode()))
        return false;
    return breaksAround(a.unicode()) || breaksAround(b.unicode());
}

// The codes read into cells, paragraph by paragraph.
class MTextReader {
public:
    // Into out, whose buffers it keeps.
    MTextReader(const QString& raw, double height, Read& out)
        : s_(raw)
        , out_(out)
    {
        // The buffers are emptied, not freed, so a thread's reused Read allocates again only for a
        // longer note.
        form_.h = height;
        out_.text.resize(0);
        out_.forms.clear();
        out_.cells.clear();
        out_.ends.clear();
        out_.text.reserve(raw.size());
        out_.cells.reserve(size_t(raw.size() / 2) + 2);
    }

    void read()
    {
        // Braces flush with gluedNext true, so a group inside a word does not let a line break
        // there. An unmatched '}' only flushes. A trailing backslash and a lone '%' fall through
        // to letters, and other control characters are dropped.
        while (i_ < s_.size()) {
            const QChar c = s_.at(i_++);
            if (c == QLatin1Char('{')) {
                flush(true);
                groups_.push_back(form_);
            } else if (c == QLatin1Char('}')) {
                flush(true);
                if (!groups_.empty()) {
                    setForm(groups_.back());
                    groups_.pop_back();
                }
            } else if (c == QLatin1Char('\\') && i_ < s_.size()) {
                code(s_.at(i_++));
            } else if (c == QLatin1Char('%') && i_ + 1 < s_.size() && s_.at(i_) == QLatin1Char('%')) {
                // i_ still points at the second '%'; special moves past the code only when it
                // knows it.
                special(s_.at(i_ + 1));
            } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                space();
            } else if (c == QLatin1Char('\n')) {
                paragraph();
            } else if (c.unicode() >= 32) {
                letter(c);
            }
        }
        // Closes the last paragraph, so ends always holds at least one entry, even for an empty
        // note.
        paragraph();
    }

private:
    // The current form's number among the read ones.
    int formNumber()
    {
        // A form is stored the first time a cell uses it, so forms that carry no cell are never
        // kept. A form returned to after a group is stored again under a new number, which is why
        // make also compares forms by value.
        if (formNumber_ < 0) {
            formNumber_ = int(out_.forms.size());
            out_.forms.push_back(form_);
        }
        return formNumber_;
    }
    void setForm(const Form& f)
    {
        // An equal form keeps its number, so "\L" while already underlined adds no form.
        if (f == form_)
            return;
        form_ = f;
        formNumber_ = -1;
    }
    void push(Cell c)
    {
        c.form = formNumber();
        // Measured at once, against the form just numbered.
        measure(c, out_);
        out_.cells.push_back(c);
    }
    void flush(bool gluedNext)
    {
        // glued_ belongs to the cell being closed; gluedNext then decides whether the piece after
        // it may start a line. With no letters pending, nothing changes, glued_ included.
        if (out_.text.size() > word_) {
            Cell c;
            c.from = word_;
            c.to = c.end = out_.text.size();
            c.glued = glued_;
            push(c);
            word_ = out_.text.size();
            glued_ = gluedNext;
        }
    }
    // A letter of the word, or the start of a cell a line may begin with.
    void letter(QChar c)
    {
        // Where a break may fall, the word so far becomes a cell and c starts a new, unglued one:
        // "中文" becomes two cells, "ab" stays one.
        if (breakBetween(last_, c)) {
            flush(false);
            glued_ = false;
        }
        out_.text += c;
        last_ = c;
    }
    void space()
    {
        // Every space or tab is a cell of its own, ' ' in the text. last_ is cleared so the next
        // letter does not test a break against the letter before the space.
        flush(false);
        last_ = QChar();
        Cell c;
        c.kind = Cell::Space;
        c.from = out_.text.size();
        out_.text += QLatin1Char(' ');
        c.to = c.end = word_ = out_.text.size();
        push(c);
        glued_ = false;
    }
    void paragraph()
    {
        flush(false);
        const size_t begin = out_.ends.empty() ? 0 : out_.ends.back();
        // A paragraph with no cells gets an empty Word in the current form, so its line keeps that
        // form's height.
        if (out_.cells.size() == begin) { // an empty line keeps its height
            Cell c;
            c.from = c.to = c.end = out_.text.size();
            push(c);
        }
        out_.ends.push_back(out_.cells.size());
        glued_ = false;
        last_ = QChar();
    }
    // Up to the code's ';' (or the end).
    QStringView argument()
    {
        // The code's ';' is consumed. Without one, the argument and the read end at the end of the
        // string.
        const qsizetype semi = s_.indexOf(QLatin1Char(';'), i_);
        const qsizetype end = semi < 0 ? s_.size() : semi;
        const QStringView a = QStringView(s_).sliced(i_, end - i_);
        i_ = semi < 0 ? s_.size() : semi + 1;
        return a;
    }
    // A value, or a factor of the one before when it ends in x.
    static double valueOr(QStringView a, double before)
    {
        bool ok = false;
        const bool factor = a.endsWith(QLatin1Char('x'));
        // The sign is dropped. Zero, an unparsable value or an infinite one keeps the value
        // before, and "2x" doubles it: h 2.5 with "\H2x;" gives 5.
        const double v = std::abs((factor ? a.chopped(1) : a).toDouble(&ok));
        if (!ok || !std::isfinite(v) || v <= 0)
            return before;
        return factor ? before * v : v;
    }
    void change(const Form& f)
    {
        // Only a real change ends the word, and the piece after it stays glued, so "ab\Lcd" cannot
        // break between b and c.
        if (f == form_)
            return;
        flush(true);
        setForm(f);
    }
    void code(QChar k)
    {
        Form f = form_;
        switch (k.unicode()) {
        case '\\':
        case '{':
        case '}': letter(k); return;
        case '~': letter(QChar(0xa0)); return;
        case 'P':
        case 'N': paragraph(); return;
        case 'L': f.strokes |= 1; break;
        case 'l': f.strokes &= ~1; break;
        case 'O': f.strokes |= 2; break;
        case 'o': f.strokes &= ~2; break;
        case 'K': f.strokes |= 4; break;
        case 'k': f.strokes &= ~4; break;
        case 'H': f.h = valueOr(argument(), f.h); break;
        case 'W': f.widthFactor = valueOr(argument(), f.widthFactor); break;
        // Degrees to radians; an unparsable angle gives 0.
        case 'Q': f.oblique = argument().toDouble() * M_PI / 180; break;
        case 'A': f.align = std::clamp(argument().toInt(), 0, 2); break;
        case 'C': {
            const int aci = argument().toInt();
            // Indices outside 0..256 leave the colour unchanged; \c keeps only the low 24 bits as
            // the true colour.
            if (aci >= 0 && aci <= 256)
                f.colour = TextColour{aci, -1};
            break;
        }
        case 'c': f.colour = TextColour{-1, qint32(argument().toUInt() & 0xffffff)}; break;
        case 'S': stack(); return;
        // Any other code letter is taken to carry an argument, and everything through its ';' is
        // skipped.
        default: argument(); return; // \f \F \T \p and what else carries an argument
        }
        change(f);
    }
    void stack()
    {
        const QStringView a = argument();
        QString upper, lower;
        QChar how;
        // The argument splits at the first unescaped '^', '/' or '#'. A backslash takes the next
        // character as a letter, and later separators become letters of the lower part: "\S1/2;"
        // gives "1" over "2" with '/'.
        for (qsizetype j = 0; j < a.size(); ++j) {
            QChar c = a.at(j);
            if (c == QLatin1Char('\\') && j + 1 < a.size()) {
                (how.isNull() ? upper : lower) += a.at(++j);
                continue;
            }
            if (how.isNull() && (c == QLatin1Char('^') || c == QLatin1Char('/') || c == QLatin1Char('#'))) {
                how = c;
                continue;
            }
            (how.isNull() ? upper : lower) += c;
        }
        // With no separator, the characters are set inline as ordinary letters.
        if (how.isNull()) {
            for (QChar c : upper)
                letter(c);
            return;
        }
        flush(true);
        // The fraction is glued to the word before it, unless that word ends in a CJK letter,
        // where a break is allowed as before a digit.
        if (breakBetween(last_, QLatin1Char('0'))) // a fraction is set as Latin text
            glued_ = false;
        Cell c;
        c.kind = Cell::Stack;
        c.stacking = how.unicode();
        c.glued = glued_;
        c.from = out_.text.size();
        out_.text += QStringView(upper).trimmed();
        c.to = out_.text.size();
        out_.text += QStringView(lower).trimmed();
        c.end = word_ = out_.text.size();
        push(c);
        // Letters that follow stick to the fraction as they would to a digit, since last_ stands
        // in as '0'.
        glued_ = true;
        last_ = QLatin1Char('0');
    }
    void special(QChar k)
    {
        // Maps d, p and c (either case) to the degree sign, plus-minus and Ø, and a third '%' to
        // '%'.
        const char16_t sign = k.toLower() == QLatin1Char('d') ? 0xb0
            : k.toLower() == QLatin1Char('p')                 ? 0xb1
            : k.toLower() == QLatin1Char('c')                 ? 0xd8
            : k == QLatin1Char('%')                           ? u'%'
                                                              : 0;
        // For an unknown code, one '%' is emitted and the second is read again by the loop, so
        // "%%x" stays "%%x".
        if (!sign) {
            letter(QLatin1Char('%'));
            return;
        }
        letter(QChar(sign));
        i_ += 2;
    }

    // Both are references: raw and out must outlive the reader.
    const QString& s_;
    qsizetype i_ = 0;
    Form form_;
    int formNumber_ = -1;
    std::vector<Form> groups_;
    qsizetype word_ = 0; // where the word being read starts in the text
    bool glued_ = false;
    QChar last_; // the letter before, null after a space
    Read& out_;
};

// A line: its cells, from `first` up to `last`, neither a space.
struct Line {
    // last is one past the line's last cell.
    size_t first = 0, last = 0;
    bool empty() const { return first == last; }
};

// The lines of the paragraph of cells from begin to end, broken before a
// cell a line may begin with where it would pass the width (none when 0);
// a word longer than the width stands alone.
void wrap(const std::vector<Cell>& cells, size_t begin, size_t end, double width, std::vector<Line>& lines)
{
    // A line's width counts its inner spaces. A word is measured together with every glued cell
    // after it, so they move to a new line as one.
    Line line{begin, begin};
    double used = 0;
    auto close = [&] {
        // Trailing spaces are cut from the line but were counted in used when the break was
        // chosen.
        while (!line.empty() && cells[line.last - 1].kind == Cell::Space)
            --line.last;
        lines.push_back(line);
    };
    for (size_t i = begin; i < end;) {
        if (cells[i].kind == Cell::Space) {
            if (!line.empty()) { // a line starts with no space
                used += cells[i].w;
                line.last = i + 1;
            }
            ++i;
            continue;
        }
        size_t j = i + 1; // a word and what is glued to it
        double w = cells[i].w;
        for (; j < end && cells[j].kind != Cell::Space && cells[j].glued; ++j)
            w += cells[j].w;
        // The 1e-9 margin keeps a word that fills the width exactly from being pushed down by
        // rounding. With width 10 and used 7, a 4-wide word starts a new line.
        if (width > 0 && !line.empty() && used + w > width * (1 + 1e-9)) {
            close();
            used = 0;
            line = Line{i, i};
        }
        if (line.empty())
            line.first = i;
        used += w;
        line.last = j;
        i = j;
    }
    // A paragraph of spaces alone leaves line empty, and an empty Line is pushed for it.
    close();
}

struct Placed {
    Read read;
    std::vector<Line> lines;
    // One entry per line, in the order of lines.
    std::vector<double> widths, talls, baselines; // baselines below the box's top (negative)
    double boxWidth = 0, tall = 0;
};

// Laid out into p, whose buffers it keeps.
void place(const QString& raw, const MTextForm& f, Placed& p)
{
    MTextReader(raw, f.height, p.read).read();
    p.lines.clear();
    p.widths.clear();
    p.talls.clear();
    p.baselines.clear();
    const std::vector<Cell>& cells = p.read.cells;
    size_t begin = 0;
    for (size_t end : p.read.ends) {
        wrap(cells, begin, end, f.boxWidth, p.lines);
        begin = end;
    }
    p.widths.reserve(p.lines.size());
    p.talls.reserve(p.lines.size());
    p.baselines.reserve(p.lines.size());
    // Lines go downward from a top at 0. A line's baseline sits its tallest cell below the top,
    // and the next top drops by that height times spacing times 5/3. For height 2.5 and spacing 1,
    // the first baseline is -2.5 and the next top is about -4.17.
    double top = 0, baseline = -f.height, widest = 0;
    for (const Line& line : p.lines) {
        double w = 0, tall = 0;
        for (size_t i = line.first; i < line.last; ++i) {
            w += cells[i].w;
            tall = std::max(tall, cells[i].tall);
        }
        baseline = top - tall;
        top -= tall * f.spacing * 5.0 / 3.0;
        p.widths.push_back(w);
        p.talls.push_back(tall);
        p.baselines.push_back(baseline);
        widest = std::max(widest, w);
    }
    p.boxWidth = f.boxWidth > 0 ? f.boxWidth : widest;
    // The box runs from 0 down to the last baseline; without a box width it is as wide as the
    // widest line.
    p.tall = -baseline;
}

} // namespace

namespace {

// Counts make calls from every thread; read through NoteLayout::made.
std::atomic<quint64> notesMade{0};

using ReadForm = Form; // beside NoteLayout::Form, what a note keeps of it

bool sameReal(double a, double b)
{
    // Bitwise, so NaN matches NaN and -0.0 differs from 0.0: a layout is reused only for exactly
    // the inputs it was made from.
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// What a layout gathers before it is kept in one block; a thread's own,
// so that laying out many notes allocates for none of them.
struct Gathered {
    Placed placed;
    std::vector<NoteLayout::Form> forms;
    std::vector<NoteLayout::Run> runs;
    std::vector<NoteLayout::Rule> rules;
    std::vector<quint32> runForms;
};

// Letters of a note past which its buffers are given back once it is laid out.
constexpr qsizetype kKeptLetters = 1 << 16;

} // namespace

const NoteLayout* shareNoteLayout(const NoteLayout* layout) noexcept
{
    // Relaxed is enough to add a holder, since the caller already holds one.
    if (layout)
        layout->holders_.fetch_add(1, std::memory_order_relaxed);
    return layout;
}

void freeNoteLayout(const NoteLayout* layout) noexcept
{
    // acq_rel makes every holder's use visible to the one that destroys. The block came from a
    // bare operator new in make, so it is destroyed and freed by hand.
    if (!layout || layout->holders_.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    layout->~NoteLayout();
    ::operator delete(const_cast<NoteLayout*>(layout));
}

void NoteLayout::Free::operator()(const NoteLayout* p) const noexcept
{
    freeNoteLayout(p);
}

// Counts calls to make, not the layouts still alive.
quint64 NoteLayout::made()
{
    return notesMade.load(std::memory_order_relaxed);
}

bool NoteLayout::madeFrom(const QString& raw, const MTextForm& f) const
{
    // The cheap checks come first, and shared string data skips the letter-by-letter compare.
    // Rotation is not compared because it is applied only when placing.
    return raw_.size() == raw.size() && sameReal(height_, f.height) && sameReal(width_, f.boxWidth)
        && attachment_ == f.attachment && sameReal(spacing_, f.spacing)
        && (raw_.constData() == raw.constData() || raw_ == raw);
}

NoteLayout::Ptr NoteLayout::make(const QString& raw, const MTextForm& f)
{
    notesMade.fetch_add(1, std::memory_order_relaxed);
    thread_local Gathered g;
    Placed& p = g.placed;
    place(raw, f, p);
    const Read& read = p.read;
    const std::vector<Cell>& cells = read.cells;
    // Attachment 1..9 (clamped) picks a column and a row; 5 gives col 1 and row 1, so ax =
    // boxWidth/2 and ay = -tall/2. Every run and rule is moved by -ax, -ay so the attachment point
    // falls on the insertion.
    const int col = std::clamp(f.attachment - 1, 0, 8) % 3, row = std::clamp(f.attachment - 1, 0, 8) / 3;
    const double ax = p.boxWidth * col / 2.0, ay = row == 0 ? 0 : (row == 1 ? -p.tall / 2 : -p.tall);
    g.forms.clear();
    g.runs.clear();
    g.rules.clear();
    g.runForms.clear();
    for (const ReadForm& form : read.forms)
        g.forms.push_back({form.h, form.oblique, form.colour});
    // Added at most once, at the note's height with no slant and the default colour.
    int plain = -1; // the form of an empty line
    auto piece = [&](qsizetype from, qsizetype to, double x, double y, double w, int form) {
        g.runs.push_back({x - ax, y - ay, w, quint32(from), quint32(to)});
        g.runForms.push_back(quint32(form));
    };
    auto rule = [&](double x0, double y0, double x1, double y1, const TextColour& colour) {
        g.rules.push_back({x0 - ax, y0 - ay, x1 - ax, y1 - ay, colour});
    };
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const Line& line = p.lines[i];
        const double base = p.baselines[i], tall = p.talls[i];
        // Column 0 sets the line to the left of the box, 1 centres it and 2 sets it to the right.
        double x = (p.boxWidth - p.widths[i]) * col / 2.0;
        // An empty line or an empty paragraph's single empty Word still yields a zero-width run,
        // so its baseline and height survive.
        if (line.empty() || (line.last == line.first + 1 && cells[line.first].kind == Cell::Word
                             && cells[line.first].from == cells[line.first].to)) {
            if (line.empty() && plain < 0) {
                plain = int(g.forms.size());
                g.forms.push_back({f.height, 0, {}});
            }
            piece(0, 0, x, base, 0, line.empty() ? plain : cells[line.first].form);
            continue;
        }
        for (size_t k = line.first; k < line.last;) {
            const Cell& c = cells[k];
            const ReadForm& form = read.forms[size_t(c.form)];
            // align 1 centres a shorter cell in the line's height and 2 raises it to the top; 0
            // leaves it on the baseline.
            const double lift = form.align == 0 ? 0 : (tall - c.tall) * (form.align == 1 ? 0.5 : 1);
            if (c.kind == Cell::Stack) {
                const double k1 = form.h * form.widthFactor;
                const double a = textUnits(read.letters(c.from, c.to)) * k1, b = textUnits(read.letters(c.to, c.end)) * k1;
                // For '#', the upper part is raised one height with the lower part to its right,
                // and a short diagonal of half-size d crosses the joint.
                if (c.stacking == u'#') {
                    piece(c.from, c.to, x, base + lift + form.h, a, c.form);
                    piece(c.to, c.end, x + a, base + lift, b, c.form);
                    const double d = std::min(c.w, c.tall) / 2;
                    rule(x + a - d, base + lift + form.h - d, x + a + d, base + lift + form.h + d, form.colour);
                } else {
                    // For '^' and '/', the parts are centred over each other with the upper part
                    // at the cell's top; h 2.5 and tall 6 lift its baseline 3.5. Only '/' draws a
                    // bar across mid-height.
                    piece(c.from, c.to, x + (c.w - a) / 2, base + lift + c.tall - form.h, a, c.form);
                    piece(c.to, c.end, x + (c.w - b) / 2, base + lift, b, c.form);
                    if (c.stacking == u'/')
                        rule(x, base + lift + c.tall / 2, x + c.w, base + lift + c.tall / 2, form.colour);
                }
                x += c.w;
                ++k;
                continue;
            }
            // a run: the cells that follow in the same form, spaces among them
            double w = 0;
            size_t j = k;
            // A run gathers cells of the same form number or an equal form, inner spaces included,
            // and ends at a stack. Its letters from c.from to the last cell's to are one stretch,
            // because the reader writes letters in cell order.
            for (; j < line.last && cells[j].kind != Cell::Stack
                   && (cells[j].form == c.form || read.forms[size_t(cells[j].form)] == form);
                 ++j)
                w += cells[j].w;
            piece(c.from, cells[j - 1].to, x, base + lift, w, c.form);
            // The underline sits a fifth of the height below the baseline, the overline as far
            // above the letter height, and the strike at half height.
            const double gap = form.h / 5;
            if (form.strokes & 1)
                rule(x, base + lift - gap, x + w, base + lift - gap, form.colour);
            if (form.strokes & 2)
                rule(x, base + lift + form.h + gap, x + w, base + lift + form.h + gap, form.colour);
            if (form.strokes & 4)
                rule(x, base + lift + form.h / 2, x + w, base + lift + form.h / 2, form.colour);
            x += w;
            k = j;
        }
    }
    // A note without codes reads back as its raw string, so runs slice raw and no letters are
    // copied; -1 records that.
    const bool own = read.text != raw;
    const qsizetype letters = own ? read.text.size() : -1;
    // One block holds the header, then forms, runs, rules, the run-to-form indices (only with more
    // than one form; otherwise every run uses form 0) and any copied letters, in the order tail
    // counts them.
    NoteLayout* out = new (::operator new(sizeof(NoteLayout) + tail(g.forms.size(), g.runs.size(), g.rules.size(), letters))) NoteLayout;
    Ptr held(out);
    out->raw_ = raw;
    out->letters_ = qint32(letters);
    out->height_ = f.height;
    out->width_ = f.boxWidth;
    out->spacing_ = f.spacing;
    out->attachment_ = f.attachment;
    out->forms_ = quint32(g.forms.size());
    out->runs_ = quint32(g.runs.size());
    out->rules_ = quint32(g.rules.size());
    out->tall_ = p.tall;
    out->boxWidth_ = p.boxWidth;
    // The parts are written just past the header, each advancing end by its size.
    char* end = reinterpret_cast<char*>(out + 1);
    auto put = [&end](const auto* from, size_t n) {
        if (n)
            std::memcpy(end, from, n * sizeof(*from));
        end += n * sizeof(*from);
    };
    put(g.forms.data(), g.forms.size());
    put(g.runs.data(), g.runs.size());
    put(g.rules.data(), g.rules.size());
    if (g.forms.size() > 1)
        put(g.runForms.data(), g.runForms.size());
    if (own)
        put(read.text.utf16(), size_t(read.text.size()));
    // After a note this long, the thread's buffers are replaced so their capacity is given back.
    if (raw.size() > kKeptLetters)
        g = Gathered{};
    return held;
}

size_t NoteLayout::tail(size_t forms, size_t runs, size_t rules, qsizetype letters)
{
    return forms * sizeof(Form) + runs * sizeof(Run) + rules * sizeof(Rule) + (forms > 1 ? runs * sizeof(quint32) : 0)
        + (letters > 0 ? size_t(letters) * sizeof(char16_t) : 0);
}

// The same offset make subtracted, from the stored attachment, box width and height.
Pt2 NoteLayout::hung() const
{
    const int col = std::clamp(attachment_ - 1, 0, 8) % 3, row = std::clamp(attachment_ - 1, 0, 8) / 3;
    return {boxWidth_ * col / 2.0, row == 0 ? 0 : (row == 1 ? -tall_ / 2 : -tall_)};
}

QStringView NoteLayout::letters(size_t run) const
{
    const Run& r = runsAt()[run];
    const qsizetype n = qsizetype(r.to) - qsizetype(r.from);
    if (n <= 0)
        return {};
    // Copied letters are indexed directly; otherwise from and to index raw.
    return letters_ >= 0 ? QStringView(lettersAt() + r.from, n) : QStringView(raw_).sliced(r.from, n);
}

TextLine NoteLayout::run(size_t i, const Pt2& insertion, double rotation, bool letters) const
{
    const Run& r = runsAt()[i];
    const Form& form = formsAt()[forms_ > 1 ? runFormsAt()[i] : 0];
    TextLine l;
    // Text is filled only when asked for. A run spanning all of raw shares that string instead of
    // slicing it.
    if (letters && r.to > r.from) {
        if (letters_ >= 0)
            l.text = this->letters(i).toString();
        else
            l.text = r.from == 0 && r.to == raw_.size() ? raw_ : raw_.sliced(r.from, r.to - r.from);
    }
    l.ref = insertion;
    l.rotation = rotation;
    // The offset is kept in the note's unrotated frame; ref and rotation place it in the drawing.
    l.x0 = r.x0;
    l.y0 = r.y0;
    l.w = r.w;
    l.h = form.h;
    l.oblique = form.oblique;
    l.colour = form.colour;
    return l;
}

MTextLayout::Rule NoteLayout::rule(size_t i, const Pt2& insertion, double rotation) const
{
    const Rule& r = rulesAt()[i];
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    // Rotates about the insertion with no slant.
    auto at = [&](double x, double y) { return Pt2{insertion.x + x * cs - y * sn, insertion.y + x * sn + y * cs}; };
    return {at(r.x0, r.y0), at(r.x1, r.y1), r.colour};
}

TextLine NoteLayout::box(const Pt2& insertion, double rotation) const
{
    const Pt2 a = hung();
    TextLine b;
    b.ref = insertion;
    b.rotation = rotation;
    b.x0 = -a.x;
    // The box's top-left is moved by the attachment offset. Attachment 1 gives y0 = -tall, hanging
    // the box below the insertion; 7 gives y0 = 0, so it stands above.
    b.y0 = -tall_ - a.y;
    b.w = boxWidth_;
    b.h = tall_;
    return b;
}

MTextLayout NoteLayout::placed(const Pt2& insertion, double rotation) const
{
    MTextLayout out;
    out.runs.reserve(runs_);
    for (size_t i = 0; i < runs_; ++i)
        out.runs.push_back(run(i, insertion, rotation));
    out.rules.reserve(rules_);
    for (size_t i = 0; i < rules_; ++i)
        out.rules.push_back(rule(i, insertion, rotation));
    out.box = box(insertion, rotation);
    return out;
}

MTextLayout layMTextWhole(const QString& raw, const Pt2& insertion, const MTextForm& f)
{
    // Lays the note out afresh on every call and drops the layout once placed.
    return NoteLayout::make(raw, f)->placed(insertion, f.rotation);
}

std::vector<TextLine> layMText(const QString& raw, const Pt2& insertion, double height, double boxWidth,
                               int attachment, double rotation, double spacing)
{
    // Only the runs are kept; the rules and box are discarded.
    return layMTextWhole(raw, insertion, {height, boxWidth, attachment, rotation, spacing}).runs;
}

TextLine mtextBox(const QString& raw, const Pt2& insertion, double height, double boxWidth, int attachment,
                  double rotation, double spacing)
{
    // The note is laid out fully just to return its box.
    return layMTextWhole(raw, insertion, {height, boxWidth, attachment, rotation, spacing}).box;
}

} // namespace kelvor::cad
