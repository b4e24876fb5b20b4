#pragma once

// ConversationScope: what a saved AI conversation is about (course, Lernit, component), each part
// optional. Written with only its present keys. Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct ConversationScope
{
    std::optional<qint64> courseID;
    std::optional<qint64> lernitID;
    std::optional<qint64> componentID;
    std::optional<QString> courseTitle;
    std::optional<QString> lernitTitle;
    std::optional<QString> componentTitle;

    // The present titles (course, Lernit, component) joined with " · "; an empty title is present.
    QString displayTitle() const;

    QJsonObject toJson() const;
    static core::Result<ConversationScope, core::DecodeError> fromJson(const QJsonObject &object);
    // The required "scope" object of a saved conversation or of its index entry.
    static core::Result<ConversationScope, core::DecodeError> fromJsonIn(const QJsonObject &owner);

    bool operator==(const ConversationScope &) const = default;
};

} // namespace ai
