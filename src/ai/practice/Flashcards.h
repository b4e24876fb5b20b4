#pragma once

// Flashcards: a generated flashcard deck as the practice parser returns it.
// Thread: any. Plain value.

#include <QList>
#include <QString>

namespace ai::practice {

struct Flashcards
{
    struct Card
    {
        QString id;
        QString front;
        QString back;
        bool operator==(const Card &) const = default;
    };

    QList<Card> cards;

    bool operator==(const Flashcards &) const = default;
};

} // namespace ai::practice
