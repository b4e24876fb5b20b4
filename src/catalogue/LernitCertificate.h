#pragma once

// LernitCertificate: what the learner earned for a Lernit or a course. Every field is read on its
// own and an unusable value reads as absent (false for `passed`); only a value that is not an
// object fails, and an enrolment row then simply has no certificate.
// Thread: a plain value.

#include "core/JsonRead.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace catalogue {

struct LernitCertificate
{
    bool passed = false;
    std::optional<qint64> quizScore; // as reported, no range imposed
    std::optional<QString> hash; // the verification code, exactly as sent; never empty
    std::optional<QDateTime> obtainedAt;

    static core::json::Read<LernitCertificate> fromJson(const QJsonValue &value);

    bool operator==(const LernitCertificate &) const = default;
};

} // namespace catalogue
