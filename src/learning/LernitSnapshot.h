#pragma once

// The catalogue fields of a Lernit kept inside its learning record, so that saved Lernits can be
// shown without the catalogue. A value; equality compares all eight fields.

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace learning {

struct LernitSnapshot
{
    qint64 id = 0;
    QString title;
    QString summary;
    QString description;
    std::optional<QString> image;
    std::optional<QUrl> imageURL;
    bool isLernit = false;
    std::optional<QString> instructorName;

    QJsonObject toJson() const;
    static core::json::Read<LernitSnapshot> fromJson(const QJsonValue &value);

    bool operator==(const LernitSnapshot &) const = default;
};

} // namespace learning
