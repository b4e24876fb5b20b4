#pragma once

// ComponentViewerRequest: what a screen hands the study viewer it opens for one component: the
// component, its downloaded file (when it is still there) and the Lernit it is studied in.
//
// Thread: GUI thread. A plain value.

#include "catalogue/LernitComponent.h"
#include "study/common/ComponentStudyContext.h"

#include <QUrl>

#include <optional>

namespace study {

struct ComponentViewerRequest
{
    catalogue::LernitComponent component;
    std::optional<QUrl> localURL; // the downloaded file, when it is still there
    ComponentStudyContext context;
};

} // namespace study
