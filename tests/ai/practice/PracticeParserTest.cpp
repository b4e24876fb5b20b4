// The practice parser over replies as models write them: fenced or bare, with prose around, with
// braces and quotes inside strings, broken, huge, and with items that cannot be practised.

#include "ai/practice/PracticeParser.h"

#include "core/Graphemes.h"
#include "notes/StudyNoteAppender.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using ai::practice::ExpectedPractice;
using ai::practice::PracticeParser;

namespace {

// The markers that count as sent unless a test passes its own set. Tests use p7 and p9 as markers
// outside it.
const QSet<QString> sentMarkers {QStringLiteral("p3"), QStringLiteral("p4")};

// Takes a UTF-16 literal, so combining marks and characters outside the BMP can be written as
// escapes. It reads up to the terminating zero.
QString q(const char16_t *text)
{
    return QString::fromUtf16(text);
}

std::optional<PracticeParser::Result> practice(const QString &reply, const QSet<QString> &allowed = sentMarkers)
{
    return PracticeParser::parse(reply, ExpectedPractice::PracticeSet, allowed);
}

// The items are pasted in as they are, with no escaping or checks, which lets tests pass broken
// JSON or an empty list.
QString setOf(const QString &items)
{
    return QStringLiteral("{\"items\":[") + items + QStringLiteral("]}");
}

// A multiple-choice item that passes every check unless a member is replaced or added.
QString mcq(const QString &id, const QString &extra = {})
{
    // The extra members go in after the standard ones. A key that appears in both is then in the
    // object twice, and the tests rely on the later one winning: an extra "answerIndex":-1
    // overrides the 1 before it. Both places are filled in one arg() call, so a percent sign
    // inside extra is not taken for a place to fill.
    return QStringLiteral(R"({"id":"%1","type":"mcq","question":"Q %1","options":["a","b","c","d"],)"
                          R"("answerIndex":1,"explanation":"Because."%2})")
        .arg(id, extra.isEmpty() ? QString() : QStringLiteral(",") + extra);
}

// A missing result and a result without a practice set both give an empty list, so callers that
// must tell them apart check the optional as well.
QStringList questionsOf(const std::optional<PracticeParser::Result> &result)
{
    QStringList questions;
    if (result && result->practice) {
        for (const auto &item : result->practice->items)
            questions.append(item.question);
    }
    return questions;
}

// Tells a generated id from one taken over from the reply. The form is anchored at both ends, so
// braces, lower case or text around the id do not match.
bool isUpperUuid(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return form.match(text).hasMatch();
}

// An empty candidate means that no object may be found. The candidate is only a piece of text and
// need not be valid JSON.
struct ExtractCase
{
    const char *name;
    QString reply;
    std::optional<QString> candidate;
};

TEST(PracticeExtract, FindsTheCandidateObject)
{
    // The question holds what could mislead a brace count: a pair of braces, escaped quotes and,
    // at the end, an escaped backslash right before the closing quote. Reading that last quote as
    // escaped would leave the string open to the end of the reply.
    const QString object = QStringLiteral(R"({"items":[{"question":"a {b} \"c\" \\"}]})");
    // In the row where the first brace starts the object, object.mid(1) has lost its own brace, so
    // the stray one in the prose takes its place and the depth still comes out even. In the
    // unclosed row one closing brace lies inside a string and the other only ends the inner
    // object, so the depth stays at 1. The code block row returns "{ return 1; }", since finding a
    // candidate does not include decoding it.
    const QList<ExtractCase> cases = {
        {"fenced with a language tag, prose around",
            QStringLiteral("Here you go:\n```json\n") + object + QStringLiteral("\n```\nGood luck {!}"), object},
        {"bare with prose around", QStringLiteral("Sure! ") + object + QStringLiteral(" Hope it helps."), object},
        {"the first brace starts the object",
            QStringLiteral("Sure { thing: ") + object.mid(1) + QStringLiteral(" done"),
            QStringLiteral("{ thing: ") + object.mid(1)},
        {"braces and escaped quotes in strings", QStringLiteral("x ") + object + QStringLiteral(" }"), object},
        {"an object never closed", QStringLiteral("{\"items\":[{\"q\":\"}\"}"), std::nullopt},
        {"no JSON at all", QStringLiteral("I cannot write a practice set today."), std::nullopt},
        {"the first block's code braces win over a later block",
            QStringLiteral("```c\nint f() { return 1; }\n```\n```json\n") + object + QStringLiteral("\n```"),
            QStringLiteral("{ return 1; }")},
        {"a first block without a brace: the whole reply", QStringLiteral("```\nno braces\n```\n") + object, object},
        {"an unclosed fence: the whole reply", QStringLiteral("```json\n") + object, object},
        {"a fence with no line break after it", QStringLiteral("```") + object + QStringLiteral("```"), object},
        {"a first block whose object is unclosed: nothing else is tried",
            QStringLiteral("```\n{\"a\":\n```\n") + object, std::nullopt},
        // A brace carrying a combining mark is another character, not a closing brace.
        {"a brace with a combining mark", q(u"{\"n\":1}\u0301 and }"), q(u"{\"n\":1}\u0301 and }")},
        {"a quote with a combining mark does not end a string", q(u"{\"a\":\"x\"\u0301}\"}"),
            q(u"{\"a\":\"x\"\u0301}\"}")},
        {"a line break pair inside the object", QStringLiteral("{\r\n\"a\":1\r\n}"),
            QStringLiteral("{\r\n\"a\":1\r\n}")},
    };
    for (const ExtractCase &test : cases)
        EXPECT_EQ(PracticeParser::extractJSON(test.reply), test.candidate) << test.name;
}

// The object walk as the rule states it: whole user-perceived characters, one by one.
std::optional<QString> walkedByCharacters(QStringView text)
{
    // This is the slow but plain form of the rule, against which the parser's own walk is compared
    // below. The walker splits the text into characters once; everything after works with
    // character indexes.
    const core::GraphemeWalker walker(text);
    // A character matches only if it consists of exactly this one UTF-16 unit. A brace followed by
    // U+0301 is a longer character and so compares unequal.
    const auto is = [&walker](qsizetype i, char16_t c) { return walker.at(i) == QStringView(&c, 1); };
    // If there is no opening brace, first ends up equal to the count, the main loop does not run
    // and the result is empty.
    qsizetype first = 0;
    while (first < walker.count() && !is(first, u'{'))
        ++first;
    // The loop starts on the opening brace itself, so depth is 1 after its first step and the
    // brace that would bring it back to 0 ends the object.
    qsizetype depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = first; i < walker.count(); ++i) {
        // Inside a string braces do not count. A backslash covers just the next character, so in
        // \\" the second backslash is used up and the quote closes the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (is(i, u'\\'))
                escaped = true;
            else if (is(i, u'"'))
                inString = false;
        } else if (is(i, u'"')) {
            inString = true;
        } else if (is(i, u'{')) {
            ++depth;
        } else if (is(i, u'}')) {
            // The slice is cut by offsets into the text, not by character indexes, because
            // characters differ in length. The end is the offset of the character after the brace,
            // which for a brace at the very end is the offset at count().
            if (depth == 1)
                return text.mid(walker.offset(first), walker.offset(i + 1) - walker.offset(first)).toString();
            --depth;
        }
    }
    return std::nullopt;
}

// Marks that join an ASCII character (combining, spacing, a joiner, a prepended sign, an emoji
// modifier outside the BMP) around the characters that count, in random texts.
TEST(PracticeExtract, TheObjectWalkReadsWholeCharacters)
{
    // Besides the characters with a meaning, the pieces hold marks that attach to their
    // neighbours, a line break pair that is one character, and a lone low surrogate, which is not
    // valid UTF-16 and is therefore built from a QChar.
    const QStringList pieces = {QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("\""), QStringLiteral("\\"),
        QStringLiteral("a"), q(u"\u0301"), q(u"\u0903"), q(u"\u200D"), q(u"\u0600"), QStringLiteral("\r\n"),
        q(u"\U0001F3FB"), q(u"\u00E9"), q(u"\uFE0F"), QString(QChar(0xDC00)), q(u"\U000110BD")};
    // The fixed seed gives the same 4000 texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261218);
    for (int n = 0; n < 4000; ++n) {
        QString text;
        // bounded(40) gives 0 to 39, so a text has 1 to 40 pieces and is not empty.
        const int length = 1 + int(random.bounded(40));
        for (int i = 0; i < length; ++i)
            text += pieces[int(random.bounded(pieces.size()))];
        // Both walks must agree on the exact text and on when there is none. The first difference
        // ends the test, with the text printed.
        ASSERT_EQ(PracticeParser::outermostObject(text), walkedByCharacters(text)) << text.toStdString();
    }
}

// kept lists the questions left over, in order. dropped is compared only when something was kept,
// as otherwise there is no result to hold a count.
struct ItemsCase
{
    const char *name;
    QString items;
    QStringList kept;
    qint64 dropped;
};

TEST(PracticeParse, KeepsOnlyItemsThatCanBePractised)
{
    const QString six = QStringLiteral(R"("options":["1","2","3","4","5","6"])");
    // Rows are built so that a single rule decides. The lone option comes with index 0, which
    // would be valid, so only the number of options rejects it; the seven options keep the valid
    // index 1. Index 5 is the last of six options and stays, while 4 is one past the last of four.
    // In the row without types, an empty options list still makes the item multiple choice, so it
    // is dropped despite its referenceAnswer.
    const QList<ItemsCase> cases = {
        {"two and six options stay",
            mcq(QStringLiteral("a"), QStringLiteral(R"("options":["x","y"])")) + u','
                + mcq(QStringLiteral("b"), six + QStringLiteral(R"(,"answerIndex":5)")),
            {QStringLiteral("Q a"), QStringLiteral("Q b")}, 0},
        {"one or seven options are dropped",
            mcq(QStringLiteral("a"), QStringLiteral(R"("options":["x"],"answerIndex":0)")) + u','
                + mcq(QStringLiteral("b"), QStringLiteral(R"("options":["1","2","3","4","5","6","7"])")) + u','
                + mcq(QStringLiteral("c")),
            {QStringLiteral("Q c")}, 2},
        {"an index missing, negative or past the options is dropped",
            QStringLiteral(R"({"type":"mcq","question":"none","options":["x","y"],"explanation":"E"},)")
                + mcq(QStringLiteral("b"), QStringLiteral(R"("answerIndex":-1)")) + u','
                + mcq(QStringLiteral("c"), QStringLiteral(R"("answerIndex":4)")) + u',' + mcq(QStringLiteral("d")),
            {QStringLiteral("Q d")}, 3},
        {"a type in capitals or of another kind is dropped",
            mcq(QStringLiteral("a"), QStringLiteral(R"("type":"MCQ")")) + u','
                + mcq(QStringLiteral("b"), QStringLiteral(R"("type":"essay")")) + u',' + mcq(QStringLiteral("c")),
            {QStringLiteral("Q c")}, 2},
        {"no type: options make it multiple choice, else short",
            QStringLiteral(R"({"question":"m","options":["x","y"],"answerIndex":0,"explanation":"E"},)"
                           R"({"question":"s","referenceAnswer":"r","explanation":"E"},)"
                           R"({"question":"s2","explanation":"E"},)"
                           R"({"question":"s3","referenceAnswer":" \n ","explanation":"E"},)"
                           R"({"question":"e","options":[],"referenceAnswer":"r","explanation":"E"})"),
            {QStringLiteral("m"), QStringLiteral("s")}, 3},
        {"a blank question or explanation is dropped",
            mcq(QStringLiteral("a"), QStringLiteral(R"("question":" \n\t")")) + u','
                + mcq(QStringLiteral("b"), QStringLiteral(R"("explanation":"  ")")) + u','
                + QStringLiteral(R"({"type":"short","referenceAnswer":"r","explanation":"E"})") + u','
                + mcq(QStringLiteral("c")),
            {QStringLiteral("Q c")}, 3},
        {"three items, one with a blank explanation",
            mcq(QStringLiteral("a")) + u',' + mcq(QStringLiteral("b"), QStringLiteral(R"("explanation":"")")) + u','
                + mcq(QStringLiteral("c")),
            {QStringLiteral("Q a"), QStringLiteral("Q c")}, 1},
        {"nothing kept gives no result", mcq(QStringLiteral("a"), QStringLiteral(R"("type":"other")")), {}, 0},
        {"no items at all gives no result", QString(), {}, 0},
    };
    for (const ItemsCase &test : cases) {
        const auto result = practice(setOf(test.items));
        EXPECT_EQ(questionsOf(result), test.kept) << test.name;
        // Having a result and having kept something must go together: a reply whose items all fall
        // out gives no result, not an empty set.
        EXPECT_EQ(result.has_value(), !test.kept.isEmpty()) << test.name;
        if (result) {
            EXPECT_EQ(result->droppedItems, test.dropped) << test.name;
            EXPECT_FALSE(result->flashcards.has_value()) << test.name;
        }
    }
}

TEST(PracticeParse, AWrongTypeAnywhereFailsTheWholeReply)
{
    // This is stricter than the rules for single items. An index of 4 is a wrong value and costs
    // one item, but "1" or 1.5 is no integer and costs the reply. The same goes for an item that
    // is a string, a missing items list and a trailing comma, which JSON does not allow.
    const QStringList replies = {
        setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("answerIndex":"1")"))),
        setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("answerIndex":1.5)"))),
        setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("options":["x",2])"))),
        setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("citations":"p3")"))),
        setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("id":7)"))),
        setOf(mcq(QStringLiteral("a")) + QStringLiteral(",\"not an item\"")),
        QStringLiteral(R"({"items":{}})"),
        QStringLiteral(R"({"questions":[]})"),
        QStringLiteral(R"({"schemaVersion":"1","items":[)") + mcq(QStringLiteral("a")) + QStringLiteral("]}"),
        QStringLiteral(R"({"items":[)") + mcq(QStringLiteral("a")) + QStringLiteral("],}"),
    };
    for (const QString &reply : replies)
        EXPECT_FALSE(practice(reply).has_value()) << reply.toStdString();
    // The question asked decides the type: a practice set is no flashcard deck, and back.
    const QString set = setOf(mcq(QStringLiteral("a")));
    EXPECT_FALSE(PracticeParser::parse(set, ExpectedPractice::Flashcards, sentMarkers).has_value());
    EXPECT_FALSE(practice(QStringLiteral(R"({"cards":[{"front":"f","back":"b"}]})")).has_value());
}

TEST(PracticeParse, NullReadsAsAbsentAndDefaultsFillTheRest)
{
    // The unknown member extra, with its nested content, must be skipped without failing the
    // decode. A type of null counts as none, and without options the item becomes a short
    // question, which its referenceAnswer allows.
    const auto result
        = practice(QStringLiteral("```json\n{\"kind\":null,\"items\":[{\"id\":null,\"type\":null,"
                                  "\"question\":\"Why?\",\"referenceAnswer\":\"So.\",\"hint\":null,"
                                  "\"explanation\":\"E\",\"citations\":null,\"extra\":{\"x\":[1]}}]}\n```"));
    ASSERT_TRUE(result && result->practice);
    const auto &set = *result->practice;
    // The reply gives no version and a null kind, so both values here are the defaults.
    EXPECT_EQ(set.schemaVersion, 1);
    EXPECT_EQ(set.kind, QStringLiteral("practiceSet"));
    EXPECT_FALSE(set.generatedBy.has_value());
    ASSERT_EQ(set.items.size(), 1);
    EXPECT_EQ(set.items[0].type, QStringLiteral("short"));
    EXPECT_TRUE(isUpperUuid(set.items[0].id)) << set.items[0].id.toStdString();
    EXPECT_FALSE(set.items[0].hint.has_value());
    EXPECT_FALSE(set.items[0].citations.has_value());
    // Kept texts stay as written.
    const auto spaced = practice(setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("question":"  Q  ")"))));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->practice->items[0].question, QStringLiteral("  Q  "));
}

TEST(PracticeParse, EveryQuestionGetsAnIdOfItsOwn)
{
    // Four items: one without an id, two sharing q1, and one whose id is a single space.
    const QString reply = setOf(QStringLiteral(R"({"question":"n","referenceAnswer":"r","explanation":"E"},)")
        + mcq(QStringLiteral("q1")) + u',' + mcq(QStringLiteral("q1")) + u',' + mcq(QStringLiteral(" ")));
    const auto first = practice(reply);
    const auto second = practice(reply);
    ASSERT_TRUE(first && second);
    const auto &items = first->practice->items;
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(isUpperUuid(items[0].id));
    // The same reply parsed twice gives different ids, so a generated id must not be expected to
    // match across parses.
    EXPECT_NE(items[0].id, second->practice->items[0].id);
    // The first user of an id keeps it; the second q1 and the blank one get new ids. None of them
    // is dropped for it, as the count of 0 below confirms.
    EXPECT_EQ(items[1].id, QStringLiteral("q1"));
    EXPECT_TRUE(isUpperUuid(items[2].id));
    EXPECT_TRUE(isUpperUuid(items[3].id));
    EXPECT_EQ(QSet<QString>({items[0].id, items[1].id, items[2].id, items[3].id}).size(), 4);
    EXPECT_EQ(first->droppedItems, 0);
}

TEST(PracticeParse, CitationsKeepOnlyMarkersThatWereSent)
{
    // Each entry is stripped of outer spaces and brackets and then looked up. "[p3]", " p4 ",
    // "p3]" and "[[p4]]" become known markers. "p9" was not sent, "" is empty, and "p 3" keeps its
    // inner space and so matches nothing. Order and repeats stay, which leaves five of eight.
    const QString cited = setOf(
        mcq(QStringLiteral("a"), QStringLiteral(R"("citations":["[p3]"," p4 ","p3]","p9","[p3]","","[[p4]]","p 3"])")));
    const auto kept = practice(cited);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->practice->items[0].citations,
        QStringList({QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p3"),
            QStringLiteral("p4")}));
    // With nothing sent, the list is present but empty. That differs from an item that had no
    // citations member, where the optional itself is empty.
    const auto noPack = practice(cited, {});
    ASSERT_TRUE(noPack);
    EXPECT_EQ(noPack->practice->items[0].citations, QStringList());
    const auto uncited = practice(setOf(mcq(QStringLiteral("a"))));
    ASSERT_TRUE(uncited);
    EXPECT_FALSE(uncited->practice->items[0].citations.has_value());
}

TEST(PracticeParse, FlashcardsNeedAFrontAndABack)
{
    // The four cards cover a good one, a blank front, a back of only a line break, and one without
    // citations. Blank is judged on the trimmed text, but " Term " is kept with its spaces. The
    // version and kind given in the reply replace the defaults.
    const QString reply = QStringLiteral(
        R"(Cards: {"schemaVersion":2,"kind":"deck","cards":[{"front":" Term ","back":"Meaning\n","citations":["[p4]","p7"]},)"
        R"({"front":"  ","back":"b"},{"front":"f","back":"\n"},{"front":"F","back":"B"}]})");
    const auto result = PracticeParser::parse(reply, ExpectedPractice::Flashcards, sentMarkers);
    ASSERT_TRUE(result && result->flashcards);
    EXPECT_FALSE(result->practice.has_value());
    EXPECT_EQ(result->droppedItems, 2);
    const auto &deck = *result->flashcards;
    EXPECT_EQ(deck.schemaVersion, 2);
    EXPECT_EQ(deck.kind, QStringLiteral("deck"));
    ASSERT_EQ(deck.cards.size(), 2);
    EXPECT_EQ(deck.cards[0].front, QStringLiteral(" Term "));
    EXPECT_EQ(deck.cards[0].back, QStringLiteral("Meaning\n"));
    EXPECT_EQ(deck.cards[0].citations, QStringList({QStringLiteral("p4")}));
    EXPECT_FALSE(deck.cards[1].citations.has_value());
    // The note appender reads the same deck.
    EXPECT_EQ(notes::StudyNoteAppender::flashcardsNoteText({deck.cards[1]}), QStringLiteral("• F\n  B "));

    // Two ways to end without a deck: a card whose front is empty, leaving nothing to keep, and a
    // card that lacks its back altogether.
    const auto blank = PracticeParser::parse(
        QStringLiteral(R"({"cards":[{"front":"","back":"b"}]})"), ExpectedPractice::Flashcards, sentMarkers);
    EXPECT_FALSE(blank.has_value());
    const auto missingBack = PracticeParser::parse(
        QStringLiteral(R"({"cards":[{"front":"f"}]})"), ExpectedPractice::Flashcards, sentMarkers);
    EXPECT_FALSE(missingBack.has_value());
}

TEST(PracticeParse, LargeRepliesEndInAnAnswer)
{
    QStringList many;
    // Each id is different, so none has to be replaced, and the last one being q9999 shows that
    // all items are there in their order.
    for (int i = 0; i < 10000; ++i)
        many.append(mcq(QStringLiteral("q%1").arg(i), QStringLiteral(R"("citations":["p3"])")));
    const auto tenThousand = practice(QStringLiteral("```json\n") + setOf(many.join(u',')) + QStringLiteral("\n```"));
    ASSERT_TRUE(tenThousand);
    EXPECT_EQ(tenThousand->practice->items.size(), 10000);
    EXPECT_EQ(tenThousand->practice->items.last().id, QStringLiteral("q9999"));

    const QString megabyte(1024 * 1024, u'x');
    // The second option ends in a space, a brace, an escaped quote and another brace. Decoded,
    // these are 4 characters more than the megabyte, and as they stand inside a string they must
    // not disturb the search for the object's end.
    const auto longOptions
        = practice(setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("options":["%1","%1 {\"}"])").arg(megabyte))));
    ASSERT_TRUE(longOptions);
    EXPECT_EQ(longOptions->practice->items[0].options->at(1).size(), megabyte.size() + 4);

    // The first text has no brace to start from. The second opens 200,000 levels and closes none,
    // so no object is ever complete.
    EXPECT_FALSE(practice(QString(2'000'000, u'a')).has_value());
    EXPECT_FALSE(practice(QString(200'000, u'{')).has_value());
    // Closed but nested past what the JSON reader takes: a failed decode, not a crash.
    EXPECT_FALSE(practice(QString(100'000, u'[').prepend(u'{') + QString(100'000, u']') + u'}').has_value());

    // What the note appender turns into note text is the parsed set itself.
    const auto one = practice(setOf(mcq(QStringLiteral("a"), QStringLiteral(R"("options":["x","y"])"))));
    ASSERT_TRUE(one);
    // The answer index 1 becomes the letter B, as the options are lettered from A, and questions
    // are numbered from 1.
    EXPECT_EQ(notes::StudyNoteAppender::practiceNoteText(*one->practice),
        QStringLiteral("1. Q a\n   A. x\n   B. y\n\nAnswers\n1. B. y — Because. "));
}

} // namespace
