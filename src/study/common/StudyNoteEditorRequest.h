#pragma once

// StudyNoteEditorRequest and StudyNoteEditorFactory: how a study screen opens the note editor
// without depending on the notes library, which sits above it. The app fills the factory in with
// the notes library's editor; a screen given an empty factory offers no note editing.
//
// Thread: GUI thread. The factory returns a parentless top-level cover that deletes itself when it
// closes; the caller shows it. onSave must not be a coroutine lambda itself: it should call a
// coroutine with its arguments by value and return that task, so the task never refers to a
// closure the editor may already have dropped.

#include "catalogue/Lernit.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace study {

struct StudyNoteEditorRequest
{
    catalogue::Lernit lernit;
    // The stored note: the editor starts from it and compares against it to tell unsaved changes.
    QString initialBodyText;
    std::optional<QByteArray> initialDrawing;
    // Saves the trimmed text and the drawing bytes (none for a drawing without strokes). Resolves
    // to the failure's localised description, or to nothing once saved.
    std::function<QCoro::Task<std::optional<QString>>(QString text, std::optional<QByteArray> drawing)> onSave;
};

using StudyNoteEditorFactory = std::function<QWidget *(StudyNoteEditorRequest request, QWidget *parent)>;

} // namespace study
