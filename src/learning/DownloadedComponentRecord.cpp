/*
 * Converts the record of one downloaded component to and from JSON. Reading checks the fields one
 * after another and gives either a complete record or an error, never a half-filled one. Both
 * directions use the same key constants, so a renamed key changes reading and writing together and
 * no longer matches records saved before.
 */
#include "DownloadedComponentRecord.h"

#include "core/Rfc3339.h"

namespace learning {

namespace download_record_detail {

const QString recordLernitIDKey = QStringLiteral("lernitID");
const QString recordLernitTitleKey = QStringLiteral("lernitTitle");
const QString recordComponentKey = QStringLiteral("component");
const QString recordLocalFilenameKey = QStringLiteral("localFilename");
const QString recordByteCountKey = QStringLiteral("byteCount");
const QString recordDownloadedAtKey = QStringLiteral("downloadedAt");

} // namespace download_record_detail

using namespace download_record_detail;

// Accepts a single path component only, so a stored name cannot lead out of its folder through "/"
// or "..". The limit counts UTF-8 bytes, not characters: 128 times "ä" is 256 bytes and is
// refused.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name.toUtf8().size() <= 255;
}

core::json::Read<DownloadedComponentRecord> DownloadedComponentRecord::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    DownloadedComponentRecord record;
    record.lernitID = CORE_TRY_VALUE(core::json::requiredInteger(object, recordLernitIDKey));
    record.lernitTitle = CORE_TRY_VALUE(core::json::requiredString(object, recordLernitTitleKey));
    // Tested first, because value() gives an undefined value for a missing key, and the error
    // would then not say that the key is absent.
    if (!object.contains(recordComponentKey))
        return core::fail(core::DecodeError::keyNotFound(recordComponentKey));
    core::json::Read<catalogue::LernitComponent> component
        = catalogue::LernitComponent::fromJson(object.value(recordComponentKey));
    if (!component)
        return core::fail(component.error().within(recordComponentKey));
    record.component = *component;
    CORE_TRY_ASSIGN(QString filename, core::json::requiredString(object, recordLocalFilenameKey));
    // Checked before the name enters the record, so a decoded record holds a plain file name.
    if (!isPlainFileName(filename))
        return core::fail(core::DecodeError::dataCorrupted(recordLocalFilenameKey, QStringLiteral("not a plain file name")));
    record.localFilename = filename;
    record.byteCount = CORE_TRY_VALUE(core::json::requiredInteger(object, recordByteCountKey));
    CORE_TRY_ASSIGN(QString date, core::json::requiredString(object, recordDownloadedAtKey));
    // Fractional seconds are forbidden here, so dates written by toJson must stay in whole seconds
    // to be readable again.
    const std::optional<QDateTime> downloadedAt = core::parseRfc3339(date, core::FractionalSeconds::Forbidden);
    if (!downloadedAt)
        return core::fail(
            core::DecodeError::dataCorrupted(recordDownloadedAtKey, QStringLiteral("not an internet date-time")));
    record.downloadedAt = *downloadedAt;
    return record;
}

QJsonObject DownloadedComponentRecord::toJson() const
{
    QJsonObject object;
    object.insert(recordLernitIDKey, QJsonValue(lernitID));
    object.insert(recordLernitTitleKey, lernitTitle);
    object.insert(recordComponentKey, component.toJson());
    object.insert(recordLocalFilenameKey, localFilename);
    object.insert(recordByteCountKey, QJsonValue(byteCount));
    object.insert(recordDownloadedAtKey, core::formatRfc3339(downloadedAt));
    return object;
}

} // namespace learning
