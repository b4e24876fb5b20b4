#pragma once

// PracticeParser: turns the text of a practice-set or flashcards answer into its record. It finds
// the JSON object in the reply (the first fenced block when that block holds a "{", else the
// whole reply), decodes it strictly (PracticeJson), keeps only the items or cards that can be
// practised, limits their citations to the markers that were sent, and counts what it dropped.
// Nothing usable gives no result; the parser reports no errors.
// Thread: any. Stateless.

#include "Flashcards.h"
#include "PracticeSet.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace ai::practice {

enum class ExpectedPractice { PracticeSet, Flashcards };

class PracticeParser
{
public:
    // Exactly one of the two records; `droppedItems` is the number of decoded entries left out.
    struct Result
    {
        std::optional<PracticeSet> practice;
        std::optional<Flashcards> flashcards;
        qint64 droppedItems = 0;
        bool operator==(const Result &) const = default;
    };

    // `allowedMarkers`: the markers of the chunks sent with the question (empty without a pack).
    // Items whose id is blank or repeats an earlier kept item's get a new upper-case UUID, so no
    // two questions of a set share one stored attempt.
    static std::optional<Result> parse(
        const QString &answer, ExpectedPractice expected, const QSet<QString> &allowedMarkers);

    // The candidate JSON text of a reply: from the first fenced block when it is closed and holds
    // a "{" (and then from nowhere else), otherwise from the whole reply.
    static std::optional<QString> extractJSON(const QString &reply);
    // The text from the first "{" to the "}" that closes it, walking user-perceived characters and
    // skipping braces inside JSON strings (with their escapes); none when it is never closed.
    static std::optional<QString> outermostObject(QStringView text);
    // The item when it can be practised: a question and an explanation that are not blank, and
    // for "mcq" 2 to 6 options with an index among them, for "short" a reference answer that is
    // not blank; any other type is dropped. Citations are trimmed of "[", "]" and spaces and kept
    // only when allowed, in order and with repeats.
    static std::optional<PracticeSet::Item> validateItem(PracticeSet::Item item, const QSet<QString> &allowedMarkers);
    static QStringList allowedCitations(const QStringList &citations, const QSet<QString> &allowedMarkers);
};

} // namespace ai::practice
