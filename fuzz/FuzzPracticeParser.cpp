// The practice parser on any reply: it must return (no crash, no hang), the object it finds must
// be a brace group of the reply that finds itself again, and what it keeps must pass its own
// checks again, carry distinct ids, cite only markers that were sent and survive its JSON writer.

#include "FuzzInput.h"
#include "ai/practice/PracticeJson.h"
#include "ai/practice/PracticeParser.h"

#include <QSet>

#include <cstdio>
#include <cstdlib>

using namespace ai::practice;

namespace {

// Aborting is how a broken rule reaches libFuzzer, which counts it as a crash and keeps the input
// bytes. Since this never returns, callers may use the checked value right after the test.
[[noreturn]] void violatedPractice(const char *what, const QString &input)
{
    std::fprintf(stderr, "invariant violated: %s\ninput: %s\n", what, qPrintable(input.toHtmlEscaped()));
    std::abort();
}

// Built once and shared by the parse, the second validation and the citation check. All three must
// use the same set, or a correct citation would be reported as unknown.
const QSet<QString> &sentMarkers()
{
    static const QSet<QString> markers {
        QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("note")};
    return markers;
}

void checkObject(const QString &text)
{
    const std::optional<QString> object = PracticeParser::outermostObject(text);
    if (!object)
        return;
    // The substring test demands a verbatim slice of the text, not a repaired or rebuilt object. A
    // lone "{" fails too, as it does not end with "}".
    if (!object->startsWith(u'{') || !object->endsWith(u'}') || !text.contains(*object))
        violatedPractice("the object is not a brace group of the text", text);
    // For example, if x {"a":1} y gives {"a":1}, searching that slice must give {"a":1} again;
    // finding nothing also counts as a difference.
    if (PracticeParser::outermostObject(*object) != object)
        violatedPractice("the object does not find itself again", text);
}

void checkCitations(const std::optional<QStringList> &citations, const QString &text)
{
    // Absent citations count as an empty list and pass.
    for (const QString &marker : citations.value_or(QStringList())) {
        if (!sentMarkers().contains(marker))
            violatedPractice("a citation names material that was not sent", text);
    }
}

void checkPractice(const PracticeSet &set, const QString &text)
{
    if (set.items.isEmpty())
        violatedPractice("a practice set without items", text);
    QSet<QString> ids;
    for (const PracticeSet::Item &item : set.items) {
        // The item must come back equal, so any clean-up done during validation has to be
        // idempotent.
        if (PracticeParser::validateItem(item, sentMarkers()) != item)
            violatedPractice("a kept item fails the checks again", text);
        // Ids are compared untrimmed: "a" and " a" are distinct, while " " counts as none. The
        // lookup must come before the insert, or every item would clash with itself.
        if (item.id.trimmed().isEmpty() || ids.contains(item.id))
            violatedPractice("two items share an id, or one has none", text);
        ids.insert(item.id);
        checkCitations(item.citations, text);
    }
    const auto read = PracticeJson::practiceSet(PracticeJson::encoded(set));
    if (!read || *read != set)
        violatedPractice("a practice set does not survive its writer", text);
}

void checkFlashcards(const Flashcards &deck, const QString &text)
{
    if (deck.cards.isEmpty())
        violatedPractice("a deck without cards", text);
    for (const Flashcards::Card &card : deck.cards) {
        // Both sides are trimmed first, so a side holding only white space is blank.
        if (card.front.trimmed().isEmpty() || card.back.trimmed().isEmpty())
            violatedPractice("a blank card was kept", text);
        checkCitations(card.citations, text);
    }
    const auto read = PracticeJson::flashcards(PracticeJson::encoded(deck));
    if (!read || *read != deck)
        violatedPractice("a deck does not survive its writer", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    checkObject(text);
    // Each input is parsed as both kinds, whatever its shape, so one input can reach both readers.
    for (ExpectedPractice expected : {ExpectedPractice::PracticeSet, ExpectedPractice::Flashcards}) {
        const auto result = PracticeParser::parse(text, expected, sentMarkers());
        if (!result)
            continue;
        // Equal has_value() results mean both records or neither. The last test catches the wrong
        // kind: with Flashcards expected and only a practice set present, false != true reports
        // it.
        if (result->droppedItems < 0 || result->practice.has_value() == result->flashcards.has_value()
            || result->flashcards.has_value() != (expected == ExpectedPractice::Flashcards))
            violatedPractice("the result does not hold exactly the record asked for", text);
        if (result->practice)
            checkPractice(*result->practice, text);
        if (result->flashcards)
            checkFlashcards(*result->flashcards, text);
    }
    return 0;
}
