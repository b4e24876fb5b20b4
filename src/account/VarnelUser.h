#pragma once

// VarnelUser: the signed-in learner as the platform's profile endpoint describes it. A plain value.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace account {

struct VarnelUser
{
    QString id;
    QString name; // may be empty
    std::optional<QString> email;
    std::optional<QString> preferredUsername;

    // Reads a profile. Fails only when the value is not a JSON object; every key is read on its
    // own and a missing key, a null or a value of another type counts as absent.
    static core::Result<VarnelUser, core::DecodeError> fromJson(const QJsonValue &value);
    // "id", "name", and "email" and "preferred_username" when present.
    QJsonObject toJson() const;

    // The trimmed name, else the preferred user name, else the e-mail address, else
    // "Varnel learner".
    QString displayName() const;
    // The first character (grapheme) of the first two blank-separated words of the display name,
    // upper-cased; "V" when that gives nothing or the display name is the placeholder.
    QString initials() const;

    bool operator==(const VarnelUser &) const = default;

private:
    // The display name when the profile has one of its own.
    std::optional<QString> ownDisplayName() const;
};

} // namespace account
