#pragma once

// PracticeSet: a generated practice set as the practice parser returns it, with who generated it
// and the source pack its questions rest on. Only the fields the conversations read so far.
// Thread: any. Plain value.

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::practice {

struct PracticeSet
{
    struct GeneratedBy
    {
        std::optional<QString> connectionName;
        std::optional<QString> model;
        bool operator==(const GeneratedBy &) const = default;
    };

    struct Item
    {
        QString id;
        QString question;
        std::optional<QString> referenceAnswer;
        bool operator==(const Item &) const = default;
    };

    QList<Item> items;
    GeneratedBy generatedBy;
    std::optional<QUuid> sourcePackID;

    // The item with that id; none when no item has it.
    std::optional<Item> item(const QString &id) const;

    bool operator==(const PracticeSet &) const = default;
};

} // namespace ai::practice
