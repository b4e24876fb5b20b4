/*
 * Turns Base64 members of conversation JSON into bytes and back. The two optional readers settle
 * absence first and then hand each present value to the single-value reader, so one set of rules
 * covers them all. Failures come back as a DecodeError that names the member at fault.
 */
#include "ConversationJson.h"

namespace ai::conversations::json {

Read<QByteArray> base64(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        return core::fail(core::DecodeError::typeMismatch(key, QStringLiteral("a Base64 string")));
    // Without the abort flag Qt skips characters that are not Base64 and returns the bytes of the
    // rest, so damaged text would pass as data. An empty string decodes to empty bytes, not to an
    // error.
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 would turn a character outside Latin-1 into "?", which the decoder then refuses.
    if (!decoded)
        return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("not Base64")));
    return *decoded;
}

Read<std::optional<QByteArray>> optionalBase64(const QJsonObject &object, const QString &key)
{
    if (core::json::isAbsentOrNull(object, key))
        return std::optional<QByteArray>();
    CORE_TRY_ASSIGN(auto bytes, base64(object.value(key), key));
    return std::optional<QByteArray>(std::move(bytes));
}

Read<std::optional<QList<QByteArray>>> optionalBase64Array(const QJsonObject &object, const QString &key)
{
    if (core::json::isAbsentOrNull(object, key))
        return std::optional<QList<QByteArray>>();
    if (!object.value(key).isArray())
        return core::fail(core::DecodeError::typeMismatch(key, QStringLiteral("an array")));
    // Elements are read with an empty key because they have no name of their own; within(key)
    // below adds the array's key to the error. A null element is no string, so it fails the whole
    // array.
    auto items = core::json::readArray<QByteArray>(
        object.value(key).toArray(), [](const QJsonValue &value) { return base64(value, QString()); });
    if (!items)
        return core::fail(items.error().within(key));
    return std::optional<QList<QByteArray>>(std::move(items).value());
}

QJsonArray base64Array(const QList<QByteArray> &items)
{
    QJsonArray array;
    for (const QByteArray &item : items)
        array.append(QString::fromLatin1(item.toBase64()));
    return array;
}

} // namespace ai::conversations::json
