#pragma once

// The failure of a note PDF export; message() is the sentence the editor's export alert shows.
// A value type.

#include <QString>

namespace notes {

struct StudyNoteExportError
{
    enum class Kind {
        WriteFailed, // detail: the system's reason
        Empty,
        LayoutFailed, // some text could not be placed on a page
    };

    Kind kind = Kind::Empty;
    QString detail;

    static StudyNoteExportError writeFailed(const QString &reason) { return {Kind::WriteFailed, reason}; }
    static StudyNoteExportError empty() { return {Kind::Empty, {}}; }
    static StudyNoteExportError layoutFailed() { return {Kind::LayoutFailed, {}}; }

    QString message() const;
    bool operator==(const StudyNoteExportError &) const = default;
};

} // namespace notes
