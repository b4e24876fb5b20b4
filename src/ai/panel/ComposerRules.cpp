/*
 * Decides from the connection, the work in progress and the network state what the composer allows
 * and shows, without keeping any state.
 */
#include "ai/panel/ComposerRules.h"

namespace ai::panel {

namespace {

QString tierModelName(const std::optional<QString> &tierModel, const QString &defaultModel)
{
    // QString::trimmed removes line breaks too.
    const QString trimmed = tierModel ? tierModel->trimmed() : QString();
    // " m1 " gives "m1"; an unset or blank name gives the default, which is not trimmed.
    return trimmed.isEmpty() ? defaultModel : trimmed;
}

} // namespace

bool canSend(const SendConditions &conditions)
{
    if (!conditions.connection || conditions.busy || conditions.summaryRunning)
        return false;
    if (conditions.online)
        return true;
    return conditions.connection->endpointKind == EndpointKind::localLoopback
        || conditions.connection->endpointKind == EndpointKind::localNetwork;
}

bool showsOfflineBanner(const SendConditions &conditions)
{
    // Offline with a local connection shows no banner, in line with canSend(), which still allows
    // sending there.
    return !conditions.online && conditions.connection && conditions.connection->endpointKind == EndpointKind::cloud;
}

QString everydayModelName(const AIConnection &connection)
{
    return tierModelName(connection.everydayModel, connection.defaultModel);
}

QString complexModelName(const AIConnection &connection)
{
    return tierModelName(connection.complexModel, connection.defaultModel);
}

} // namespace ai::panel
