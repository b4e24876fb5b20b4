#pragma once

// Flashcards: a generated flashcard deck: cards in the model's order, each a front, a back and the
// citation marker tokens it rests on. A card is known by its front; it has no other id. The note
// appender reads it; the AI subsystem that generates decks decodes and encodes it (no JSON here).
// Thread: any. Plain value with member-wise equality.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace notes {

struct Flashcards
{
    struct Card
    {
        QString front;
        QString back;
        std::optional<QStringList> citations;

        bool operator==(const Card &) const = default;
    };

    qint64 schemaVersion = 1;
    QString kind = QStringLiteral("flashcards");
    QList<Card> cards;

    bool operator==(const Flashcards &) const = default;
};

} // namespace notes
