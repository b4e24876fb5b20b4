#pragma once

// StudyNavigator: the Navigator of the study screens. Besides what every screen opens (the Lernit
// page, the account sheet, the sidebar) a study screen opens the note editor and the Ask-AI panel,
// which live above it, and the study viewer. The app implements it once; a screen asks the
// capability queries before it offers a control the navigator cannot serve.
//
// Thread: GUI thread. Ownership: the app owns its navigator; it outlives every screen given it.

#include "screens/Navigator.h"
#include "study/common/StudyEnvironment.h"
#include "study/common/StudyNoteEditorRequest.h"
#include "study/viewer/AskAIPanelRequest.h"
#include "study/viewer/ComponentViewerRequest.h"
#include "study/viewer/DocumentExtractor.h"

namespace study {

class StudyNavigator : public screens::Navigator
{
public:
    // Whether presentAccount shows a sheet; without one, no "Sign in" is offered.
    virtual bool canPresentAccount() const = 0;

    // Whether noteEditor opens an editor; without one, note controls do nothing.
    virtual bool canOpenNotes() const = 0;
    // A parentless top-level cover that deletes itself when it closes; the caller shows it. Null
    // opens nothing.
    virtual QWidget *noteEditor(StudyNoteEditorRequest request, QWidget *parent) = 0;

    // Whether askAIPanel builds a panel; without one, the study viewer shows no Ask-AI control.
    virtual bool canAskAI() const = 0;
    // A panel for `parent`, which owns it. Null shows none.
    virtual QWidget *askAIPanel(const AskAIPanelRequest &request, QWidget *parent) = 0;
    // What makes the page extractor of each document the viewer opens (the study context keeps
    // it); none by default, and then the context holds no extractor.
    virtual DocumentExtractorFactory documentExtractors() { return {}; }

    // Builds the study viewer for a component over `stores`; the caller shows it as a full-window
    // cover, deleted when it closes. Null opens nothing. By default the study viewer itself
    // (LernitComponentViewer), which asks this navigator for its Ask-AI panel.
    virtual QWidget *componentViewer(const ComponentViewerRequest &request, Stores stores);

protected:
    StudyNavigator() = default;
    StudyNavigator(const StudyNavigator &) = default;
    StudyNavigator &operator=(const StudyNavigator &) = default;
};

} // namespace study
