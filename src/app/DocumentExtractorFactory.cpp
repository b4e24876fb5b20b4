/*
 * Builds the callable that turns an open PDF and its cache key into a page extractor, first
 * looking up the file behind the document so that its page structure can go along.
 */
#include "DocumentExtractorFactory.h"

#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/services/AIServices.h"
#include "study/pdf/DocumentFile.h"

#include <QPointer>

namespace app {

study::DocumentExtractorFactory makeDocumentExtractorFactory(ai::AIServices &services)
{
    // QPointer turns null when the services are destroyed, which a plain reference could not show;
    // a factory kept longer then stops at the check below.
    return [services = QPointer<ai::AIServices>(&services)](
               std::shared_ptr<QPdfDocument> document, QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        if (!services || !document)
            return nullptr;
        // A document opened elsewhere has no file to read: its pages then count as without images.
        std::shared_ptr<ai::grounding::PdfStructure> structure;
        if (const std::shared_ptr<const study::DocumentFile> file = study::DocumentFile::of(document))
            structure = ai::grounding::PdfStructure::fromDescriptor(file->descriptor());
        return ai::grounding::SourceExtractor::create(
            std::move(document), std::move(cacheKey), std::move(structure), services->cachesRoot());
    };
}

} // namespace app
