#pragma once

// ComponentResponse: the components of one Lernit as the learner API replies with them. Accepted
// shapes, first that reads wins: the bare array; {"data": [...]}; {"components": [...]};
// {"data": {"components": [...]}}. An object with none of these gives an empty list; a reply
// whose only array holds a component that does not read fails with that component's error.
// Thread: a plain value.

#include "LernitComponent.h"
#include "core/JsonRead.h"

#include <QJsonValue>
#include <QList>

namespace catalogue {

struct ComponentResponse
{
    QList<LernitComponent> components; // in reply order

    static core::json::Read<ComponentResponse> fromJson(const QJsonValue &reply);

    bool operator==(const ComponentResponse &) const = default;
};

} // namespace catalogue
