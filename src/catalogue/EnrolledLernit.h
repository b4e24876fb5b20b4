#pragma once

// EnrolledLernit: one row of the learner's enrolled Lernits: the Lernit object itself with a
// "certificate" member beside its fields. The row fails only when the Lernit does; an unusable
// certificate reads as none. Thread: a plain value.

#include "Lernit.h"
#include "LernitCertificate.h"
#include "core/JsonRead.h"

#include <QJsonValue>

#include <optional>

namespace catalogue {

struct EnrolledLernit
{
    Lernit lernit;
    std::optional<LernitCertificate> certificate;

    qint64 id() const { return lernit.id(); }

    static core::json::Read<EnrolledLernit> fromJson(const QJsonValue &row);

    bool operator==(const EnrolledLernit &) const = default;
};

} // namespace catalogue
