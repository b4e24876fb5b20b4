#pragma once

// PracticeSet: a generated practice set as the note appender reads it: questions in order, each
// with optional answer options, the index of the right option or a reference answer, an
// explanation and the citation marker tokens ("p3") it rests on. A value; this library builds no
// set from JSON (the AI subsystem that generates sets decodes them).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace notes {

struct PracticeSet
{
    struct Item
    {
        QString question;
        std::optional<QStringList> options;
        std::optional<qint64> answerIndex;
        std::optional<QString> referenceAnswer;
        QString explanation;
        std::optional<QStringList> citations;

        bool operator==(const Item &) const = default;
    };

    QList<Item> items;

    bool operator==(const PracticeSet &) const = default;
};

} // namespace notes
