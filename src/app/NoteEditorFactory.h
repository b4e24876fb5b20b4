#pragma once

// The note editor the study screens open: the app fills their StudyNoteEditorFactory with the
// notes library's editor, so no study library includes the notes library above it.
//
// Thread: GUI thread. The editor is a parentless window over the presenting window's area that
// deletes itself when it closes; the caller shows it. The settings must outlive every editor.

#include "study/common/StudyNoteEditorRequest.h"

namespace ui {
class AppSettings;
}

namespace app {

study::StudyNoteEditorFactory makeStudyNoteEditorFactory(ui::AppSettings &settings);

} // namespace app
