#pragma once

// Flashcards: a generated deck as the note appender reads it: cards in order, each a front, a back
// and the citation marker tokens it rests on. A value; no JSON decoding here.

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

    QList<Card> cards;

    bool operator==(const Flashcards &) const = default;
};

} // namespace notes
