/*
 * Picks the learner's sentence by kind: the stored detail, a fixed translated text, or the store
 * error's own message, empty when none is held.
 */
#include "notes/AppendError.h"

#include <QCoreApplication>

namespace notes {

QString AppendError::message() const
{
    switch (kind) {
    case Kind::StoreBlocked:
        return detail;
    case Kind::TooLong:
        return QCoreApplication::translate(
            "notes::StudyNoteAppender", "Your note is too long to add more. Copy the answer instead.");
    case Kind::StoreFailed:
        return storeError ? storeError->message() : QString();
    }
    return {};
}

} // namespace notes
