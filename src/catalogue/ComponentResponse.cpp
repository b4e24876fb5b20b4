#include "ComponentResponse.h"

#include "ListEnvelope.h"

namespace catalogue {

core::json::Read<ComponentResponse> ComponentResponse::fromJson(const QJsonValue &reply)
{
    core::json::Read<QList<LernitComponent>> components = detail::readListEnvelope<LernitComponent>(
        reply, {{u"data"}, {u"components"}, {u"data", u"components"}}, &LernitComponent::fromJson);
    if (!components)
        return components.failure();
    return ComponentResponse {std::move(components).value()};
}

} // namespace catalogue
