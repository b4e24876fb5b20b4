#pragma once

// LibraryPresenters: what the Library opens that lives above it, filled in by the app: the Lernit
// page it pushes ("Back to Library"), the note editor, the Ask-AI panel of the study screens it
// presents, and the account sheet (for "Sign in" in a bookmark that needs it). Every member may
// be empty: no Lernit page pushes nothing, no note editor leaves note cards without effect, no
// Ask-AI factory hides Ask AI, no account presenter hides "Sign in".
//
// Thread: GUI thread.

#include "screens/LernitPageRequest.h"
#include "study/common/StudyNoteEditorRequest.h"
#include "study/viewer/AskAIPanelFactory.h"

#include <functional>

namespace learner {

struct LibraryPresenters
{
    std::function<QWidget *(const screens::LernitPageRequest &)> lernitPage;
    study::StudyNoteEditorFactory noteEditor;
    study::AskAIPanelFactory askAIPanel;
    // Presents the account sheet over `presenter` and returns it (see screens::Navigator).
    std::function<QDialog *(QWidget *presenter)> presentAccount;
};

} // namespace learner
