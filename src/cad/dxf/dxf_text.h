#pragma once
#include "platform/text_rule.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace kelvor::cad {

// A drawing's texts follow the reading rule's checks (platform/text_rule.h):
// its Utf8Survey of the whole file, its GBK and UTF-8 validity. The survey
// decides for the drawing as a whole, not each name: UTF-8 names under a
// GBK header (as scripts write them) are often valid GBK as well.

// How a drawing file stores its texts: UTF-8 from AC1021 (AutoCAD 2007) on;
// before that the code page the header names ($DWGCODEPAGE, GBK when it
// names none or one Qt has no codec for), or UTF-8 when the survey of the
// whole file says so. A text that is no text in that encoding is read in
// the other of GBK and UTF-8 when it is one there: drawings pass between
// programs that disagree on headers. Either way a "\U+XXXX" escape stands
// for the character of that UTF-16 code unit.
class DxfTextCodec {
public:
    void setVersion(QByteArrayView acadver);      // the value of $ACADVER
    void setCodePage(QByteArrayView dwgcodepage); // the value of $DWGCODEPAGE
    void setSurvey(bool utf8) { surveyUtf8_ = utf8; }
    // The drawing's texts are GBK, the encoding the host saves.
    bool isGbk() const { return first() == Encoding::Gbk; }
    // They are, and these bytes are GBK text: they can be kept as read.
    bool keepsAsRead(QByteArrayView bytes) const { return isGbk() && decodeIn(Encoding::Gbk, bytes).has_value(); }
    QString declaredName() const; // "GBK", "UTF-8", "windows-1252" ...
    // The first encoding other than the declared one a text was read in;
    // empty while there is none.
    QString otherUsed() const;
    QString triedNames() const; // "GBK 或 UTF-8": the encodings a text is tried in

    // The text of a group's bytes, escapes resolved (caret pairs are left
    // to the caller); no value for bytes that are no text in any encoding
    // tried.
    std::optional<QString> decode(QByteArrayView bytes) const;
    // The same, escapes left as they stand.
    std::optional<QString> decodeCharacters(QByteArrayView bytes) const;

private:
    enum class Encoding { Gbk, Utf8, Page };
    Encoding declared() const;
    Encoding first() const;
    QString nameOf(Encoding e) const;
    std::optional<QString> decodeIn(Encoding e, QByteArrayView bytes) const;

    bool utf8_ = false;
    bool surveyUtf8_ = false;
    QByteArray codePage_; // empty for GBK, else the name of a Qt codec ("windows-1252")
    mutable std::optional<Encoding> other_; // noted as texts are read
};

// "\U+XXXX" escapes (exactly four hex digits) replaced by their characters;
// one that would give a control character is kept as it stands.
QString decodeUnicodeEscapes(const QString& text);

// Control characters inside a text travel as caret pairs (^J, ^M); a caret
// itself as "^ ", or with `bare` as it is where no escape would be read
// ("^2", never "^J").
QString caretEncode(const QString& text, bool bare = false);
// The text of caret pairs resolved: only "^ " and "^@".."^_" are pairs, any
// other caret is itself.
QString caretDecode(const QString& text);

// The GBK bytes of a text for an AC1015 or AC1014 file: a character GBK
// lacks is written as its "\U+XXXX" escape, never as "?".
QByteArray encodeDxfGbk(const QString& text);

// Bytes as a message may show them: printable ASCII as it is, every other
// byte as "\xC3", at most `limit` bytes ("…" when cut). Bytes that are no
// text never reach a person as Latin-1.
QString shownBytes(QByteArrayView bytes, qsizetype limit = 40);

// A reason the reader gave, its bytes quoted by shownBytes decoded again by
// the reading rule for a person; bytes no encoding reads show as
// 〔n 字节乱码〕, a quote cut inside a character loses that character.
QString readableReason(const QString& reason);

} // namespace kelvor::cad
