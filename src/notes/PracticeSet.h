#pragma once

// PracticeSet: a generated practice set: who wrote it, the source pack its questions rest on, and
// its questions in the model's order. Each question has an id (what an attempt is stored under), a
// type ("mcq" or "short"), the question, optional answer options with the index of the right one,
// an optional reference answer and hint, an explanation and the citation marker tokens ("p3") it
// rests on. The note appender reads it; the AI subsystem that generates sets decodes and encodes
// it (this library builds no set from JSON).
// Thread: any. Plain value with member-wise equality.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace notes {

struct PracticeSet
{
    struct GeneratedBy
    {
        QString connectionName;
        QString model;

        bool operator==(const GeneratedBy &) const = default;
    };

    struct Item
    {
        QString id;
        QString type;
        QString question;
        std::optional<QStringList> options;
        std::optional<qint64> answerIndex;
        std::optional<QString> referenceAnswer;
        std::optional<QString> hint;
        QString explanation;
        std::optional<QStringList> citations;

        bool operator==(const Item &) const = default;
    };

    qint64 schemaVersion = 1;
    QString kind = QStringLiteral("practiceSet");
    std::optional<GeneratedBy> generatedBy;
    std::optional<QUuid> sourcePackID;
    QList<Item> items;

    // The first item with that id; none when no item has it.
    std::optional<Item> item(const QString &id) const
    {
        for (const Item &candidate : items) {
            if (candidate.id == id)
                return candidate;
        }
        return std::nullopt;
    }

    bool operator==(const PracticeSet &) const = default;
};

} // namespace notes
