/*
 * Turns the kind of a failed export into one translated sentence from the notes::StudyNotePDF
 * context; a write failure also fills in its detail, and a value outside the enum gives an empty
 * string.
 */
#include "notes/StudyNoteExportError.h"

#include <QCoreApplication>

namespace notes {

QString StudyNoteExportError::message() const
{
    switch (kind) {
    case Kind::WriteFailed:
        return QCoreApplication::translate("notes::StudyNotePDF", "The note could not be written to a file. %1")
            .arg(detail);
    case Kind::Empty:
        return QCoreApplication::translate("notes::StudyNotePDF", "This note is empty, so there is nothing to export.");
    case Kind::LayoutFailed:
        return QCoreApplication::translate(
            "notes::StudyNotePDF", "Part of the note could not be placed on a page, so no PDF was made.");
    }
    return {};
}

} // namespace notes
