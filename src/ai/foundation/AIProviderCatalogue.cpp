/*
 * Decodes a list of provider presets and offers lookup by id. loadBundled reads the resource and
 * passes its bytes through fromBytes to decode; decode reports errors, and fromBytes turns any of
 * them into an empty catalogue.
 */
#include "AIProviderCatalogue.h"

#include "core/JsonRead.h"

#include <QFile>

namespace ai {

namespace {

// The resource is ours and small; anything larger is not the presets file.
constexpr qint64 kMaximumPresetsSize = 4 * 1024 * 1024;

} // namespace

core::Result<AIProviderCatalogue, core::DecodeError> AIProviderCatalogue::decode(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(auto object, core::json::parseObject(bytes));
    AIProviderCatalogue catalogue;
    CORE_TRY_ASSIGN(auto version, core::json::requiredInteger(object, u"catalogueVersion"));
    CORE_TRY_ASSIGN(auto verified, core::json::requiredString(object, u"verifiedOn"));
    CORE_TRY_ASSIGN(auto presets, core::json::requiredArray(object, u"presets"));
    auto list = core::json::readArray<AIProviderPreset>(
        presets, [](const QJsonValue &value) -> core::Result<AIProviderPreset, core::DecodeError> {
            CORE_TRY_ASSIGN(auto preset, core::json::asObject(value));
            return AIProviderPreset::fromJson(preset);
        });
    if (!list)
        return core::fail(list.error().within(QStringLiteral("presets")));
    catalogue.catalogueVersion = version;
    catalogue.verifiedOn = verified;
    catalogue.presets = std::move(list).value();
    return catalogue;
}

AIProviderCatalogue AIProviderCatalogue::fromBytes(const QByteArray &bytes)
{
    auto decoded = decode(bytes);
    return decoded ? std::move(decoded).value() : AIProviderCatalogue();
}

const AIProviderCatalogue &AIProviderCatalogue::loadBundled()
{
    // The result is kept for the life of the process, including an empty one after a failed open,
    // so the file is not tried again.
    static const AIProviderCatalogue catalogue = [] {
        QFile file(QStringLiteral(":/ai/AIProviderPresets.json"));
        // The size is checked before readAll so that an oversized file is not loaded into memory;
        // exactly 4,194,304 bytes still passes.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumPresetsSize)
            return AIProviderCatalogue();
        return fromBytes(file.readAll());
    }();
    return catalogue;
}

std::optional<AIProviderPreset> AIProviderCatalogue::preset(const QString &id) const
{
    // The caller gets a copy of the preset, or nullopt when no id matches, which is also the
    // answer from an empty catalogue.
    for (const AIProviderPreset &p : presets)
        if (p.id == id)
            return p;
    return std::nullopt;
}

} // namespace ai
