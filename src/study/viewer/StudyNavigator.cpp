#include "StudyNavigator.h"

#include "LernitComponentViewer.h"

namespace study {

QWidget *StudyNavigator::componentViewer(const ComponentViewerRequest &request, Stores stores)
{
    // The navigator outlives every screen, so the panels the viewer asks for later may reach it.
    return new LernitComponentViewer(request.component, request.localURL, request.context, std::nullopt, stores, *this);
}

} // namespace study
