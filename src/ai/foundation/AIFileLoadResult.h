#pragma once

// AIFileLoadResult<T>: the outcome of loading one schema-versioned AI file (see AIFileStore::load).
// Thread: value type, any thread.

#include <QString>

#include <optional>

namespace ai {

template <class T> struct AIFileLoadResult
{
    enum class Case {
        loaded, // header and body decoded, version supported: `content`
        newerSchema, // the file's version is above the supported one: `found`; the file is untouched
        quarantined, // the file did not decode and was moved aside: `filename` (no folder)
        unreadable, // reading or moving aside failed: `message`
        missing, // no file at the path
    };

    Case outcome = Case::missing;
    std::optional<T> content;
    qint64 found = 0;
    QString filename;
    QString message;

    static AIFileLoadResult loaded(T value) { return {Case::loaded, std::move(value), 0, {}, {}}; }
    static AIFileLoadResult newerSchema(qint64 found) { return {Case::newerSchema, std::nullopt, found, {}, {}}; }
    static AIFileLoadResult quarantined(QString name)
    {
        return {Case::quarantined, std::nullopt, 0, std::move(name), {}};
    }
    static AIFileLoadResult unreadable(QString message)
    {
        return {Case::unreadable, std::nullopt, 0, {}, std::move(message)};
    }
    static AIFileLoadResult missing() { return {}; }

    // The same outcome for another content type (a header-only outcome carried on).
    template <class U> AIFileLoadResult<U> without() const
    {
        return {typename AIFileLoadResult<U>::Case(int(outcome)), std::nullopt, found, filename, message};
    }
};

} // namespace ai
