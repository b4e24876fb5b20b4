#pragma once

// DecodeError: why a JSON value could not be read into a record. Readers report the first
// problem they meet; callers map it to their own user-facing error (e.g. "could not be decoded").

#include <QString>
#include <QStringList>

namespace core {

struct DecodeError
{
    enum class Kind {
        NotJson,       // the bytes are not a JSON document
        KeyNotFound,   // a required key is absent
        ValueNotFound, // a required value is null
        TypeMismatch,  // a value has the wrong JSON type
        DataCorrupted, // the value has the right type but an unusable content
    };

    Kind kind = Kind::DataCorrupted;
    QStringList path; // keys and array indices leading to the value, outermost first
    QString description;

    static DecodeError notJson(const QString &description);
    static DecodeError keyNotFound(const QString &key, const QString &description = {});
    static DecodeError valueNotFound(const QString &key);
    static DecodeError typeMismatch(const QString &key, const QString &expected);
    static DecodeError dataCorrupted(const QString &key, const QString &description);

    // Prefixes the path with an enclosing key or index while the error travels outwards.
    DecodeError within(const QString &key) const;
    DecodeError within(qsizetype index) const;

    // A developer-readable one-liner ("data[3].id: expected a whole number"); not a user text.
    QString toString() const;

    bool operator==(const DecodeError &) const = default;
};

} // namespace core
