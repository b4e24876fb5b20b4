#pragma once

// PracticeParser: turns the text of a practice-set or flashcards answer into its record, keeping
// only usable items or cards with their citations limited to the markers the answer may cite.
// For now no answer yields a record: parse gives none, so every such answer stays plain text.
// Thread: any. Stateless.

#include "Flashcards.h"
#include "PracticeSet.h"

#include <QSet>
#include <QString>

#include <optional>

namespace ai::practice {

enum class ExpectedPractice { PracticeSet, Flashcards };

class PracticeParser
{
public:
    struct Result
    {
        std::optional<PracticeSet> practice;
        std::optional<Flashcards> flashcards;
        qint64 droppedItems = 0;
        bool operator==(const Result &) const = default;
    };

    static std::optional<Result> parse(
        const QString &answer, ExpectedPractice expected, const QSet<QString> &allowedMarkers);
};

} // namespace ai::practice
