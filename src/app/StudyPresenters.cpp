/*
 * Wraps the making of an Ask-AI panel in a factory that unpacks the request into the panel's
 * constructor arguments.
 */
#include "StudyPresenters.h"

#include "ai/panel/AskAIPanel.h"

namespace app {

study::AskAIPanelFactory askAIPanelFactory()
{
    return [](const study::AskAIPanelRequest &request, QWidget *parent) -> QWidget * {
        return new ai::AskAIPanel(
            request.studyContext, request.learningStore, request.onCitationOpened, request.onClose, parent);
    };
}

} // namespace app
