#include "StudyNavigator.h"

#include "LernitComponentViewer.h"

namespace study {

QWidget *StudyNavigator::componentViewer(const ComponentViewerRequest &request, Stores stores)
{
    return new LernitComponentViewer(
        request.component, request.localURL, request.context, std::nullopt, stores, askAIPanelFactory());
}

AskAIPanelFactory StudyNavigator::askAIPanelFactory()
{
    if (!canAskAI())
        return {};
    // The navigator outlives every screen, so the panels the viewer builds later may reach it.
    return [this](const AskAIPanelRequest &request, QWidget *parent) { return askAIPanel(request, parent); };
}

} // namespace study
