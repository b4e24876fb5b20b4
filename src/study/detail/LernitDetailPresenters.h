#pragma once

// LernitDetailPresenters: what the Lernit page presents that lives above it or beside it, filled
// in by the app: the note editor (through its factory), the account sheet and the study viewer.
// Every member may be empty: an empty note-editor factory offers no note editing (the note
// buttons then do nothing), an empty presentAccount leaves the sign-in buttons without effect,
// an empty askAIPanel gives the study viewer no Ask-AI side, and an empty componentViewer means
// the study viewer itself (LernitComponentViewer); tests put a stand-in there.
//
// Thread: GUI thread.

#include "catalogue/LernitComponent.h"
#include "study/common/ComponentStudyContext.h"
#include "study/common/StudyEnvironment.h"
#include "study/common/StudyNoteEditorRequest.h"
#include "study/viewer/AskAIPanelFactory.h"

#include <QDialog>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace study {

struct ComponentViewerRequest
{
    catalogue::LernitComponent component;
    std::optional<QUrl> localURL; // the downloaded file, when it is still there
    ComponentStudyContext context;
};

// Builds the study viewer for a component; the page shows it as a full-window cover, which is
// deleted when it closes (QWidget::close) once the learner is done.
using ComponentViewerFactory
    = std::function<QWidget *(const ComponentViewerRequest &request, StudyEnvironment environment)>;

struct LernitDetailPresenters
{
    StudyNoteEditorFactory noteEditor;
    // Presents the account sheet over `presenter` and returns it (see screens::Navigator).
    std::function<QDialog *(QWidget *presenter)> presentAccount;
    AskAIPanelFactory askAIPanel;
    ComponentViewerFactory componentViewer;
};

} // namespace study
