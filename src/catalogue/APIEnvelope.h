#pragma once

// APIEnvelope<T>: a single-object API reply that carries its value under "data". Reading needs
// the "data" member and reads it by T's own rules (T::fromJson); other members are ignored.
// Thread: a plain value.

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QJsonValue>

namespace catalogue {

template <class T> struct APIEnvelope
{
    T data;

    static core::json::Read<APIEnvelope> fromJson(const QJsonValue &value)
    {
        CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
        const QJsonValue member = object.value(u"data");
        if (member.isUndefined())
            return core::fail(core::DecodeError::keyNotFound(QStringLiteral("data")));
        if (member.isNull())
            return core::fail(core::DecodeError::valueNotFound(QStringLiteral("data")));
        core::json::Read<T> wrapped = T::fromJson(member);
        if (!wrapped)
            return core::fail(wrapped.error().within(QStringLiteral("data")));
        return APIEnvelope {std::move(wrapped).value()};
    }

    bool operator==(const APIEnvelope &) const = default;
};

} // namespace catalogue
