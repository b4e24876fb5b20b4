#pragma once

// Reading the JSON form of a value with cases: an object with exactly one member named after the
// case, holding an object with the payload ({"page":{"_0":3}}, {"note":{}}). Members that name no
// case are passed over; none or several case members fail with the one fixed description below.
// Thread: pure functions, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ai::grounding {

struct CaseObject
{
    qsizetype caseIndex = 0; // index into the names given to readCaseObject
    QJsonObject payload;
};

inline QString invalidCaseCountDescription()
{
    return QStringLiteral("Invalid number of keys found, expected one.");
}

core::Result<CaseObject, core::DecodeError> readCaseObject(const QJsonObject &object, const QStringList &caseNames);

} // namespace ai::grounding
