/*
 * Writes and reads the Azure settings under the same three keys.
 */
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
    // The defaults in the struct do not stand in for a missing key; it fails the decoding.
    CORE_TRY_ASSIGN(auto v1, core::json::requiredBool(o, u"useV1Path"));
    CORE_TRY_ASSIGN(auto deployment, core::json::requiredString(o, u"deployment"));
    CORE_TRY_ASSIGN(auto version, core::json::requiredString(o, u"apiVersion"));
    // Values follow the member order; the two strings could be swapped without a compile error.
    return AzureSettings {v1, deployment, version};
}

} // namespace ai
