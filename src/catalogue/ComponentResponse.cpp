/*
 * Reads the component list from the accepted envelopes and passes a failure on; the two-key path
 * steps through two nested objects.
 */
#include "ComponentResponse.h"

#include "ListEnvelope.h"

namespace catalogue {

core::json::Read<ComponentResponse> ComponentResponse::fromJson(const QJsonValue &reply)
{
    CORE_TRY_ASSIGN(QList<LernitComponent> components,
        detail::readListEnvelope<LernitComponent>(
            reply, {{u"data"}, {u"components"}, {u"data", u"components"}}, &LernitComponent::fromJson));
    return ComponentResponse {std::move(components)};
}

} // namespace catalogue
