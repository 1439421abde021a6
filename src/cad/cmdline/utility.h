#pragma once
#include "cad/cmdline/answer_source.h"
#include "cad/cmdline/ask.h"
#include "cad/model/document.h"
#include "cad/model/selection_set.h"

namespace kelvor::cad {

// The command-line utility of a document (utilityOf). A failing call raises RunError:
// Esc and an empty pick fail::Cancelled; Enter fail::NullInput for points,
// entities and numbers (so a caller that ignores errors keeps its default),
// "" for strings and keywords.
class Utility : public AnswerSource, public Document::Attachment {
public:
    explicit Utility(Document* doc)
        : doc_(doc)
    {
    }
    // Appended verbatim to the command-line transcript.
    void Prompt(const QString& text);
    Point GetPoint(const QString& prompt = QString());
    Entity* GetEntity(Point& pickPoint, const QString& prompt = QString());
    QString GetString(bool allowBlanks, const QString& prompt = QString());
    double GetReal(const QString& prompt = QString());
    int GetInteger(const QString& prompt = QString());
    QString GetKeyword(const QString& prompt = QString());
    // bits: 1 refuses Enter, 2 refuses 0, 4 refuses negatives; keywords
    // separated by blanks. Holds for the next question only.
    void InitializeUserInput(int bits, const QString& keywords = QString());
    // After a fail::Keyword failure: the keyword given.
    QString GetInput() const { return lastKeyword_; }
    double AngleFromXAxis(const Point& from, const Point& to) const;
    Point PolarPoint(const Point& p, double angle, double distance) const;

    // The person alone answers, each question shown as it is asked; a pick
    // lands where the running object snaps put it, and picks only what is
    // shown in model space.
    Document& document() override { return *doc_; }
    Input next(Asking asking, const QString& prompt, bool word, const Point* base) override;
    Input text(Asking asking, const QString& prompt, bool word) override;
    std::optional<Point> pointOf(const Input& in, const Point* base) override;
    Entity* entityOf(const Input& in) override;

private:
    // The question with the bits and keywords set for it, asked quietly.
    Question question(Question q);
    // Enter fails NullInput, a keyword fail::Keyword.
    const Reply& settled(const Reply& r);
    [[noreturn]] void keywordGiven(const QString& keyword);
    Document* doc_;
    int bits_ = 0;
    QStringList keywords_; // set for the next question
    QString lastKeyword_;
};

// The drawing's own utility, made when first asked for.
Utility& utilityOf(Document& doc);

// The person picks entities of model space into set (a selection
// question), the filter applied; Esc leaves the set as it was.
void selectOnScreen(SelectionSet& set, const SelectionFilter& filter = {});

} // namespace kelvor::cad
