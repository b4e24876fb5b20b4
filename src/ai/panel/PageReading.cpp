#include "ai/panel/PageReading.h"

#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TextRecognizer.h"
#include "study/viewer/AIStudyContext.h"

#include <QPdfDocument>

#include <memory>

namespace ai::panel {

QCoro::Task<PageReading> readPageOnDevice(QPointer<study::AIStudyContext> study, int page)
{
    if (!study)
        co_return PageReading {};
    const std::shared_ptr<QPdfDocument> document = study->document();
    if (!document || page < 1 || page > document->pageCount())
        co_return PageReading {};
    // The extractor's page dictionaries give the media box itself; without them QtPdf's page size
    // stands in for it.
    std::shared_ptr<grounding::SourceExtractor> extractor = grounding::extractorOf(*study);
    if (extractor && extractor->document() != document)
        extractor.reset();
    const std::optional<grounding::SourceExtractor::PageImage> image = co_await grounding::SourceExtractor::pageJPEG(
        document, extractor ? extractor->structure() : nullptr, page, pageReadingMaxBytes, pageReadingLongSide);
    if (!image)
        co_return PageReading {};
    const std::optional<QString> text = co_await grounding::TextRecognizer::recognizeText(image->jpeg);
    if (!text || text->trimmed().isEmpty())
        co_return PageReading {PageReading::Outcome::NothingRecognised, QString()};
    // Kept only for the deck it was read from: the viewer may have opened another meanwhile.
    if (extractor && study && grounding::extractorOf(*study) == extractor)
        extractor->storeRecognizedText(*text, page);
    co_return PageReading {PageReading::Outcome::Read, *text};
}

} // namespace ai::panel
