/*
 * Builds errors whose path starts with at most one key and grows outwards as within() puts each
 * enclosing key or index in front, until toString() joins it all into one line.
 */
#include "DecodeError.h"

namespace core {

DecodeError DecodeError::notJson(const QString &description)
{
    return {Kind::NotJson, {}, description};
}

DecodeError DecodeError::keyNotFound(const QString &key, const QString &description)
{
    return {Kind::KeyNotFound, {key},
            description.isEmpty() ? QStringLiteral("No value associated with key \"%1\".").arg(key) : description};
}

DecodeError DecodeError::valueNotFound(const QString &key)
{
    return {Kind::ValueNotFound, {key}, QStringLiteral("Expected a value but found null.")};
}

DecodeError DecodeError::typeMismatch(const QString &key, const QString &expected)
{
    return {Kind::TypeMismatch, {key}, QStringLiteral("Expected %1.").arg(expected)};
}

DecodeError DecodeError::dataCorrupted(const QString &key, const QString &description)
{
    // An empty key leaves the path empty, so toString() gives the description alone, without a
    // leading colon.
    return {Kind::DataCorrupted, key.isEmpty() ? QStringList{} : QStringList{key}, description};
}

DecodeError DecodeError::within(const QString &key) const
{
    DecodeError e = *this;
    e.path.prepend(key);
    return e;
}

DecodeError DecodeError::within(qsizetype index) const
{
    return within(QStringLiteral("[%1]").arg(index));
}

QString DecodeError::toString() const
{
    QString where;
    for (const QString &part : path) {
        // The dot goes only before a later part that doesn't start with a bracket: "data", "[3]",
        // "id" become "data[3].id".
        if (!where.isEmpty() && !part.startsWith(QLatin1Char('[')))
            where += QLatin1Char('.');
        where += part;
    }
    return where.isEmpty() ? description : where + QStringLiteral(": ") + description;
}

} // namespace core
