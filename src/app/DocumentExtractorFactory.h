#pragma once

// The page extractor the study context gives each open deck: the app fills the study screens'
// DocumentExtractorFactory with the AI assistant's SourceExtractor, so no study library includes
// the AI libraries above it. Extracts are cached under the AI caches root of `services` (read at
// each call, so a root moved by tests is followed); a deck the study loader opened also gets its
// page dictionaries read from the very file it was opened from, which stays readable after a
// downloaded copy's path is gone.
//
// Thread: GUI thread. Ownership: the factory holds the services weakly; once they are gone it
// makes no extractor.

#include "study/viewer/DocumentExtractor.h"

namespace ai {
class AIServices;
}

namespace app {

study::DocumentExtractorFactory makeDocumentExtractorFactory(ai::AIServices &services);

} // namespace app
