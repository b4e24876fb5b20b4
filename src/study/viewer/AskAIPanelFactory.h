#pragma once

// AskAIPanelFactory: how the study viewer gets the Ask-AI panel without depending on the AI
// libraries, which sit above it. The app fills the factory in; a viewer given an empty factory
// shows no Ask-AI control.
//
// Thread: GUI thread. The factory returns a widget for `parent` (which owns it); the viewer builds
// one for the side panel and one for the sheet, each with its own callbacks. The study context and
// the learning store outlive the panel.

#include <QWidget>

#include <functional>

namespace learning {
class LearningStore;
}

namespace study {

class AIStudyContext;

struct AskAIPanelRequest
{
    AIStudyContext *studyContext = nullptr;
    learning::LearningStore *learningStore = nullptr;
    // Called after the panel has asked the study context to navigate to a citation's place.
    std::function<void()> onCitationOpened;
    // The learner closed the panel.
    std::function<void()> onClose;
};

using AskAIPanelFactory = std::function<QWidget *(const AskAIPanelRequest &request, QWidget *parent)>;

} // namespace study
