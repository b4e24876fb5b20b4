#include "app/NoteEditorFactory.h"

#include "notes/views/StudyNoteEditor.h"

namespace app {

study::StudyNoteEditorFactory makeStudyNoteEditorFactory(ui::AppSettings &settings)
{
    ui::AppSettings *kept = &settings;
    return [kept](study::StudyNoteEditorRequest request, QWidget *parent) -> QWidget * {
        auto *editor = new notes::StudyNoteEditor(std::move(request), kept);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        if (parent) {
            // A cover over the presenting window, kept in front of it while open.
            const QWidget *window = parent->window();
            editor->setGeometry(window->geometry());
            editor->setWindowModality(Qt::WindowModal);
        }
        return editor;
    };
}

} // namespace app
