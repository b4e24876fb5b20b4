#pragma once

// The failure of adding an AI block to a typed note (or of taking it back): the learning store
// refuses writes, the note would grow past its limit, or the store failed while writing.
// message() is the sentence shown to the learner. A value type.

#include "learning/LearningPersistenceError.h"

#include <QString>

#include <optional>

namespace notes {

struct AppendError
{
    enum class Kind {
        StoreBlocked, // detail: the store's own sentence
        TooLong,
        StoreFailed, // storeError: what the store reported
    };

    Kind kind = Kind::TooLong;
    QString detail;
    std::optional<learning::LearningPersistenceError> storeError;

    static AppendError storeBlocked(const QString &message) { return {Kind::StoreBlocked, message, std::nullopt}; }
    static AppendError tooLong() { return {Kind::TooLong, {}, std::nullopt}; }
    static AppendError storeFailed(const learning::LearningPersistenceError &error)
    {
        return {Kind::StoreFailed, {}, error};
    }

    QString message() const;
    bool operator==(const AppendError &) const = default;
};

} // namespace notes
