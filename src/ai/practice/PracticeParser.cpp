#include "PracticeParser.h"

#include "PracticeJson.h"
#include "ai/foundation/AIJson.h"
#include "core/Graphemes.h"

#include <QUuid>

#include <algorithm>
#include <vector>

namespace ai::practice {

namespace {

const QString fence = QStringLiteral("```");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Tells whether the ASCII character at a place is a user-perceived character of its own (a quote
// with a combining mark on it is another character). Only a non-ASCII neighbour can join it (a
// prepended sign before; an extending or spacing mark or a joiner after), so the boundaries of
// the whole text are found only once such a neighbour turns up, and never for plain ASCII.
class LoneCharacters
{
public:
    explicit LoneCharacters(QStringView text) : m_text(text) { }

    bool at(qsizetype i)
    {
        const bool asciiBefore = i == 0 || m_text[i - 1].unicode() < 0x80;
        const bool asciiAfter = i + 1 == m_text.size() || m_text[i + 1].unicode() < 0x80;
        if (asciiBefore && asciiAfter)
            return true;
        if (m_bounds.empty())
            m_bounds = core::graphemeBoundaries(m_text);
        return std::binary_search(m_bounds.begin(), m_bounds.end(), i)
            && std::binary_search(m_bounds.begin(), m_bounds.end(), i + 1);
    }

private:
    QStringView m_text;
    std::vector<qsizetype> m_bounds;
};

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

// Walks UTF-16 units: every character that matters is one ASCII unit standing alone, and the
// character after a lone backslash starts right after it, so this reads whole characters without
// finding the boundaries of the whole reply unless a marked character sits beside one of them.
std::optional<QStringView> objectIn(QStringView text)
{
    LoneCharacters lone(text);
    qsizetype first = text.indexOf(u'{');
    while (first >= 0 && !lone.at(first))
        first = text.indexOf(u'{', first + 1);
    if (first < 0)
        return std::nullopt;
    qsizetype depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (inString) {
            if (escaped)
                escaped = false;
            else if (unit == u'\\' && lone.at(i))
                escaped = true;
            else if (unit == u'"' && lone.at(i))
                inString = false;
            continue;
        }
        if (unit != u'"' && unit != u'{' && unit != u'}')
            continue;
        if (!lone.at(i))
            continue;
        if (unit == u'"') {
            inString = true;
        } else if (unit == u'{') {
            ++depth;
        } else if (depth == 1) {
            return text.mid(first, i + 1 - first);
        } else {
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<QStringView> candidateIn(QStringView reply)
{
    const qsizetype opening = reply.indexOf(fence);
    if (opening >= 0) {
        const qsizetype afterFence = opening + fence.size();
        const qsizetype lineEnd = reply.indexOf(u'\n', afterFence);
        // The opening line may carry a language tag: the block starts on the next line.
        const qsizetype start = lineEnd >= 0 ? lineEnd + 1 : afterFence;
        const qsizetype closing = reply.indexOf(fence, start);
        if (closing >= 0) {
            const QStringView block = reply.mid(start, closing - start);
            if (block.contains(u'{'))
                return objectIn(block);
        }
    }
    return objectIn(reply);
}

std::optional<QString> owned(const std::optional<QStringView> &view)
{
    if (!view)
        return std::nullopt;
    return view->toString();
}

} // namespace

std::optional<PracticeParser::Result> PracticeParser::parse(
    const QString &answer, ExpectedPractice expected, const QSet<QString> &allowedMarkers)
{
    const std::optional<QStringView> candidate = candidateIn(answer);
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
    return owned(candidateIn(reply));
}

std::optional<QString> PracticeParser::outermostObject(QStringView text)
{
    return owned(objectIn(text));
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
