#pragma once

// The catalogue fields of a Lernit kept inside its learning record, so that saved Lernits can be
// shown without the catalogue. A value; equality compares all eight fields.

#include "catalogue/Lernit.h"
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

    // The eight fields of the Lernit, as they are.
    static LernitSnapshot of(const catalogue::Lernit &lernit);
    // A Lernit with these eight fields, no web address and no quiz or Brevix addresses; its
    // display and search texts are derived as for every Lernit.
    catalogue::Lernit toLernit() const;

    QJsonObject toJson() const;
    static core::json::Read<LernitSnapshot> fromJson(const QJsonValue &value);

    bool operator==(const LernitSnapshot &) const = default;
};

} // namespace learning
