// The one ask: each kind of question takes its own answers, gives its
// default for Enter, says why before asking again, and fails where the
// command cannot go on; the drawing utility's questions are the same ask.
#include "cad/cad.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// The origin at (1,1,0) is the base that the relative, distance and angle cases measure from.
struct Host : test::CadHost {
    Entity* line = ms().AddLine({0, 0, 0}, {10, 0, 0});
    const Point origin{1, 1, 0};
    QString handent() const { return QStringLiteral("(handent \"%1\")").arg(line->Handle()); }
    // The question answered by a script's lines.
    Reply ask(const Question& q, const QStringList& lines)
    {
        std::vector<Given> items;
        for (const QString& l : lines)
            items.push_back(given::typed(l));
        CommandInput in(doc(), items);
        return cad::ask(in, q);
    }
};

} // namespace

TEST(CadAsk, EachKindTakesItsAnswersAndSaysWhyItAsksAgain)
{
    // The reason said after an unusable figure; the cases name it for the integer and real
    // refusals.
    const QString invalid = kInvalidNumber;
    Host h;
    const struct {
        const char* what;
        Question q;
        QStringList lines;
        std::optional<Point> point;
        std::optional<double> number;
        QString keyword;
        QString text;
        // The point case: "@3,4" from (1,1) gives (4,5).
        QString reask; // said once before the answer taken; "" for none
    } cases[] = {
        {"a point typed", Question::point(QStringLiteral("p:")), {QStringLiteral("1,2")}, Point{1, 2, 0}, {}, {}, {}, {}},
        {"a point from its base", Question::point(QStringLiteral("p:")).from(&h.origin), {QStringLiteral("@3,4")},
         Point{4, 5, 0}, {}, {}, {}, {}},
        {"junk at a point question", Question::point(QStringLiteral("p:")), {QStringLiteral("abc"), QStringLiteral("5,5")},
         Point{5, 5, 0}, {}, {}, {}, QStringLiteral("点无效。")},
        {"a keyword at a point question",
         Question::point(QStringLiteral("p:")).taking({QStringLiteral("Close"), QStringLiteral("Undo")}),
         {QStringLiteral("x"), QStringLiteral("u")}, {}, {}, QStringLiteral("Undo"), {}, QStringLiteral("需要点或选项关键字。")},
        {"a figure no drawing holds at a point question", Question::point(QStringLiteral("p:")),
         {QStringLiteral("1e400,0"), QStringLiteral("0,0")}, Point{0, 0, 0}, {}, {}, {}, invalid},
        {"a distance picked", Question::distance(QStringLiteral("d:")).from(&h.origin), {QStringLiteral("4,5")},
         Point{4, 5, 0}, 5, {}, {}, {}},
        {"a distance typed", Question::distance(QStringLiteral("d:")).from(&h.origin), {QStringLiteral("7")}, {}, 7, {}, {}, {}},
        {"an angle picked", Question::angle(QStringLiteral("a:")).from(&h.origin), {QStringLiteral("1,3")},
         Point{1, 3, 0}, 90, {}, {}, {}},
        {"an integer", Question::integer(QStringLiteral("n:")), {QStringLiteral("2.5"), QStringLiteral("3")}, {}, 3, {}, {},
         invalid},
        {"an integer read as any figure",
         Question::integer(QStringLiteral("n:")).anyFigure().fitting([](double v) { return v == std::floor(v); }),
         {QStringLiteral("2.5"), QStringLiteral("1e1")}, {}, 10, {}, {}, invalid},
        {"a real's default", Question::real(QStringLiteral("r:")).orElse(2.5), {QString()}, {}, 2.5, {}, {}, {}},
        {"a real it cannot use", Question::real(QStringLiteral("r:")).fitting([](double v) { return v > 0; }),
         {QStringLiteral("-1"), QStringLiteral("4")}, {}, 4, {}, {}, invalid},
        {"a real needed", Question::real(QStringLiteral("r:")).needed(), {QString(), QStringLiteral("6")}, {}, 6, {}, {}, {}},
        {"a real's own re-ask", Question::real(QStringLiteral("r:")).saying(QStringLiteral("要正数。")),
         {QStringLiteral("x"), QStringLiteral("1")}, {}, 1, {}, {}, QStringLiteral("要正数。")},
        {"a keyword by its capital",
         Question::keyword(QStringLiteral("k:"), {QStringLiteral("Yes"), QStringLiteral("No")}),
         {QStringLiteral("q"), QStringLiteral("n")}, {}, {}, QStringLiteral("No"), QStringLiteral("n"), QStringLiteral("需要关键字。")},
        {"a keyword's default", Question::keyword(QStringLiteral("k:"), {QStringLiteral("Yes")}).orElse(QStringLiteral("Yes")),
         {QString()}, {}, {}, QStringLiteral("Yes"), QStringLiteral("Yes"), {}},
        {"a string whole", Question::string(QStringLiteral("s:")), {QStringLiteral("a b")}, {}, {}, {}, QStringLiteral("a b"), {}},
        {"a string to its blank", Question::string(QStringLiteral("s:")).asWord(), {QStringLiteral("a b")}, {}, {}, {},
         QStringLiteral("a"), {}},
    };
    for (const auto& c : cases) {
        // The transcript length before the case, so only this case's output is checked.
        const qsizetype before = h.app.transcript().size();
        const Reply r = h.ask(c.q, c.lines);
        const QString said = h.app.transcript().mid(before);
        EXPECT_EQ(r.point.has_value(), c.point.has_value()) << c.what;
        if (r.point && c.point) {
            EXPECT_NEAR(r.point->x, c.point->x, 1e-12) << c.what;
            EXPECT_NEAR(r.point->y, c.point->y, 1e-12) << c.what;
        }
        EXPECT_EQ(r.number.has_value(), c.number.has_value()) << c.what;
        if (r.number && c.number) {
            EXPECT_NEAR(*r.number, *c.number, 1e-12) << c.what;
        }
        EXPECT_EQ(r.keyword, c.keyword) << c.what;
        // The text is checked only where the case names one.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(r.text, c.text) << c.what;
        }
        // The reason must appear once as its own line between CRLFs, or not at all when the case
        // gives none.
        EXPECT_EQ(said.count(QStringLiteral("\r\n") + c.reask + QStringLiteral("\r\n")), c.reask.isEmpty() ? 0 : 1)
            << c.what << ": " << said.toStdString();
    }
}

TEST(CadAsk, EntitiesAndSelectionsArePickedOrAskedAgain)
{
    Host h;
    // An entity given by its handle; the next question picks by a typed point.
    const Reply byHandle = h.ask(Question::entity(QStringLiteral("e:")), {h.handent()});
    EXPECT_EQ(byHandle.entity, h.line);
    const Reply under = h.ask(Question::entity(QStringLiteral("e:")), {QStringLiteral("5,0")});
    EXPECT_EQ(under.entity, h.line) << "a point typed picks what lies there";
    EXPECT_NEAR(under.pick.x, 5, 1e-12);

    const qsizetype before = h.app.transcript().size();
    // "500,500" misses, the miss is said, and Enter then ends the question with no entity.
    const Reply nothing = h.ask(Question::entity(QStringLiteral("e:")), {QStringLiteral("500,500"), QString()});
    EXPECT_TRUE(nothing.isEnter());
    EXPECT_EQ(nothing.entity, nullptr);
    EXPECT_TRUE(h.app.transcript().mid(before).contains(QStringLiteral("未选择对象。\r\n")));

    // "e" matches the keyword Exit, so no entity is returned.
    const Reply word = h.ask(Question::entity(QStringLiteral("e:")).taking({QStringLiteral("Exit")}), {QStringLiteral("e")});
    EXPECT_EQ(word.keyword, QStringLiteral("Exit"));
    EXPECT_EQ(word.entity, nullptr);

    // The handle adds the line, and Enter closes the set.
    const Reply set = h.ask(Question::selection(), {h.handent(), QString()});
    ASSERT_TRUE(set.selection);
    EXPECT_EQ(*set.selection, std::vector<Entity*>{h.line});
}

TEST(CadAsk, ASelectionAskedOnceTakesOneAnswerAsItComesSayingNothing)
{
    Host h;
    // A selection made on screen, given as an input that holds the line's handle.
    Input onScreen = Input::of(Input::Kind::Selection);
    onScreen.selection = {h.line->handleValue()};
    const struct {
        const char* what;
        Given answer;
        Entity* entity;
        bool set, enter, missed;
    } cases[] = {
        {"an entity picked", given::entity(*h.line), h.line, false, false, false},
        {"a set chosen on screen", Given{QString(), onScreen}, nullptr, true, false, false},
        {"Enter", given::enter(), nullptr, false, true, false},
        {"a point", given::point(5, 0), nullptr, false, false, true},
    };
    // Each answer must come back as it was given: an entity, a set, Enter, or a point marked as
    // missed. Nothing is written to the transcript, and exactly one given is used.
    for (const auto& c : cases) {
        const qsizetype before = h.app.transcript().size();
        CommandInput in(h.doc(), {c.answer});
        const Reply r = ask(in, Question::selection().askedOnce());
        EXPECT_EQ(r.entity, c.entity) << c.what;
        EXPECT_EQ(r.selection != nullptr, c.set) << c.what;
        if (r.selection) {
            EXPECT_EQ(*r.selection, std::vector<Entity*>{h.line}) << c.what;
        }
        EXPECT_EQ(r.isEnter(), c.enter) << c.what;
        EXPECT_EQ(r.missed, c.missed) << c.what;
        EXPECT_EQ(h.app.transcript().mid(before), QString()) << c.what;
        EXPECT_TRUE(in.atEnd()) << c.what << ": one answer taken";
    }
}

TEST(CadAsk, AQuestionTheCommandCannotGoOnWithoutFailsOnWhatItCannotTake)
{
    Host h;
    const struct {
        const char* what;
        Question q;
        QStringList lines;
        QString message;
    } cases[] = {
        {"a word for a point", Question::point(QStringLiteral("p:")).orFail(), {QStringLiteral("abc")},
         QStringLiteral("\"abc\" is not a point")},
        {"Enter for a number", Question::real(QStringLiteral("r:")).orFail(), {QString()}, QStringLiteral("\"\" is not a number")},
        {"a word for an entity", Question::entity(QStringLiteral("e:")).orFail(), {QStringLiteral("x")},
         QStringLiteral("\"x\" is not an entity")},
    };
    for (const auto& c : cases) {
        // Any refused answer to an orFail question throws RunError with fail::Failed and a
        // description quoting the answer; reaching the next line means the answer was taken.
        try {
            h.ask(c.q, c.lines);
            ADD_FAILURE() << c.what << ": taken";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), fail::Failed) << c.what;
            EXPECT_EQ(e.description(), c.message) << c.what;
        }
    }
    // with a default, Enter is an answer
    EXPECT_EQ(*h.ask(Question::point(QStringLiteral("p:")).orElse(Point{}).orFail(), {QString()}).point, Point{});
}
