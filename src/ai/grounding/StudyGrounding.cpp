#include "StudyGrounding.h"

#include <utility>

namespace ai::grounding {

std::shared_ptr<SourceExtractor> extractorOf(const study::AIStudyContext &context)
{
    return std::dynamic_pointer_cast<SourceExtractor>(context.extractor());
}

SourceRef sourceRef(const study::AIStudyContext &context, SourceLocator locator)
{
    SourceRef ref;
    ref.courseID = context.context().courseID;
    ref.lernitID = context.context().lernitID;
    ref.componentID = context.component().id;
    ref.contentFingerprint = context.fingerprint();
    ref.serverVersion = context.component().version;
    ref.locator = std::move(locator);
    return ref;
}

} // namespace ai::grounding
