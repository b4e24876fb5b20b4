#include "AzureSettings.h"

#include "core/JsonRead.h"

namespace ai {

QJsonObject AzureSettings::toJson() const
{
    return {{QStringLiteral("useV1Path"), useV1Path}, {QStringLiteral("deployment"), deployment},
        {QStringLiteral("apiVersion"), apiVersion}};
}

core::Result<AzureSettings, core::DecodeError> AzureSettings::fromJson(const QJsonObject &o)
{
    auto v1 = core::json::requiredBool(o, u"useV1Path");
    if (!v1)
        return v1.failure();
    auto deployment = core::json::requiredString(o, u"deployment");
    if (!deployment)
        return deployment.failure();
    auto version = core::json::requiredString(o, u"apiVersion");
    if (!version)
        return version.failure();
    return AzureSettings {*v1, *deployment, *version};
}

} // namespace ai
