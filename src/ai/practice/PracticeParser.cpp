#include "PracticeParser.h"

#include "PracticeJson.h"
#include "ai/foundation/AIJson.h"
#include "core/Graphemes.h"

#include <QUuid>

namespace ai::practice {

namespace {

const QString fence = QStringLiteral("```");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A whole user-perceived character that is this one ASCII character alone (a quote with a
// combining mark on it is another character).
bool isLone(QStringView cluster, char16_t character)
{
    return cluster.size() == 1 && cluster.front() == character;
}

QStringView trimmedMarker(QStringView text)
{
    const auto trimmable = [](QChar c) { return c == u'[' || c == u']' || c == u' '; };
    while (!text.isEmpty() && trimmable(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && trimmable(text.back()))
        text.chop(1);
    return text;
}

// A question's attempt is stored under its id: every kept item gets one of its own.
void giveUniqueIDs(QList<PracticeSet::Item> &items)
{
    QSet<QString> seen;
    for (PracticeSet::Item &item : items) {
        if (isBlank(item.id) || seen.contains(item.id))
            item.id = aijson::uuidText(QUuid::createUuid());
        seen.insert(item.id);
    }
}

std::optional<PracticeParser::Result> practiceResult(PracticeSet set, const QSet<QString> &allowedMarkers)
{
    QList<PracticeSet::Item> kept;
    for (PracticeSet::Item &item : set.items) {
        if (std::optional<PracticeSet::Item> valid = PracticeParser::validateItem(std::move(item), allowedMarkers))
            kept.append(std::move(*valid));
    }
    if (kept.isEmpty())
        return std::nullopt;
    PracticeParser::Result result;
    result.droppedItems = set.items.size() - kept.size();
    giveUniqueIDs(kept);
    set.items = std::move(kept);
    result.practice = std::move(set);
    return result;
}

std::optional<PracticeParser::Result> flashcardsResult(Flashcards deck, const QSet<QString> &allowedMarkers)
{
    QList<Flashcards::Card> kept;
    for (Flashcards::Card &card : deck.cards) {
        if (isBlank(card.front) || isBlank(card.back))
            continue;
        if (card.citations)
            card.citations = PracticeParser::allowedCitations(*card.citations, allowedMarkers);
        kept.append(std::move(card));
    }
    if (kept.isEmpty())
        return std::nullopt;
    PracticeParser::Result result;
    result.droppedItems = deck.cards.size() - kept.size();
    deck.cards = std::move(kept);
    result.flashcards = std::move(deck);
    return result;
}

} // namespace

std::optional<PracticeParser::Result> PracticeParser::parse(
    const QString &answer, ExpectedPractice expected, const QSet<QString> &allowedMarkers)
{
    const std::optional<QString> candidate = extractJSON(answer);
    if (!candidate)
        return std::nullopt;
    const QByteArray bytes = candidate->toUtf8();
    // The reply's own "kind" is not consulted: the question asked decides what is read.
    if (expected == ExpectedPractice::Flashcards) {
        auto deck = PracticeJson::flashcards(bytes);
        if (!deck)
            return std::nullopt;
        return flashcardsResult(std::move(deck).value(), allowedMarkers);
    }
    auto set = PracticeJson::practiceSet(bytes);
    if (!set)
        return std::nullopt;
    return practiceResult(std::move(set).value(), allowedMarkers);
}

std::optional<QString> PracticeParser::extractJSON(const QString &reply)
{
    const qsizetype opening = reply.indexOf(fence);
    if (opening >= 0) {
        const qsizetype afterFence = opening + fence.size();
        const qsizetype lineEnd = reply.indexOf(u'\n', afterFence);
        // The opening line may carry a language tag: the block starts on the next line.
        const qsizetype start = lineEnd >= 0 ? lineEnd + 1 : afterFence;
        const qsizetype closing = reply.indexOf(fence, start);
        if (closing >= 0) {
            const QStringView block = QStringView(reply).mid(start, closing - start);
            if (block.contains(u'{'))
                return outermostObject(block);
        }
    }
    return outermostObject(reply);
}

std::optional<QString> PracticeParser::outermostObject(QStringView text)
{
    if (!text.contains(u'{'))
        return std::nullopt;
    const core::GraphemeWalker walker(text);
    const qsizetype count = walker.count();
    qsizetype first = 0;
    while (first < count && !isLone(walker.at(first), u'{'))
        ++first;
    qsizetype depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = first; i < count; ++i) {
        const QStringView character = walker.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (isLone(character, u'\\'))
                escaped = true;
            else if (isLone(character, u'"'))
                inString = false;
            continue;
        }
        if (isLone(character, u'"')) {
            inString = true;
        } else if (isLone(character, u'{')) {
            ++depth;
        } else if (isLone(character, u'}')) {
            if (depth == 1) {
                const qsizetype from = walker.offset(first);
                return text.mid(from, walker.offset(i + 1) - from).toString();
            }
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<PracticeSet::Item> PracticeParser::validateItem(
    PracticeSet::Item item, const QSet<QString> &allowedMarkers)
{
    if (isBlank(item.question) || isBlank(item.explanation))
        return std::nullopt;
    if (item.type == u"mcq") {
        if (!item.options || item.options->size() < 2 || item.options->size() > 6)
            return std::nullopt;
        if (!item.answerIndex || *item.answerIndex < 0 || *item.answerIndex >= item.options->size())
            return std::nullopt;
    } else if (item.type == u"short") {
        if (!item.referenceAnswer || isBlank(*item.referenceAnswer))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (item.citations)
        item.citations = allowedCitations(*item.citations, allowedMarkers);
    return item;
}

QStringList PracticeParser::allowedCitations(const QStringList &citations, const QSet<QString> &allowedMarkers)
{
    QStringList kept;
    for (const QString &citation : citations) {
        const QString marker = trimmedMarker(citation).toString();
        if (allowedMarkers.contains(marker))
            kept.append(marker);
    }
    return kept;
}

} // namespace ai::practice
