#pragma once

// AskAIPanelRequest: what the study viewer hands its navigator (StudyNavigator::askAIPanel) for an
// Ask-AI panel, which the AI libraries above the viewer build.
//
// Thread: GUI thread. The viewer asks for one panel for the side and one for the sheet, each with
// its own callbacks. The study context and the learning store outlive the panel.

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

} // namespace study
