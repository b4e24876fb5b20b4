/*
 * Chooses the deck pages worth sending with a question and turns a page into a marked source for
 * the request. selectPages ranks the extracts, fits them into a token budget and returns copies in
 * page order. makePagePart adds one page to the shared BuildState: its text as a chunk, plus a
 * rendered image when one is asked for or the text is poor, provided the model takes images. It
 * suspends while rendering, so the shown document and the image allowance are checked again
 * afterwards.
 */
#include "ContextBuilder.h"
#include "ai/grounding/LocalRetriever.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TokenEstimate.h"
#include "study/viewer/AIStudyContext.h"

#include <QPdfDocument>

#include <algorithm>

namespace ai::grounding::ContextBuilder {

namespace {

// Points into the given list, so the result holds only while that list lives unchanged. A page
// that occurs twice yields the same first extract each time, which lets selectPages spot repeats
// by comparing pointers.
const PageExtract *firstExtractOfPage(const QList<PageExtract> &extracts, int page)
{
    const auto found = std::find_if(
        extracts.cbegin(), extracts.cend(), [page](const PageExtract &e) { return e.pageIndex == page; });
    return found == extracts.cend() ? nullptr : &*found;
}

QString pageTitle(const Deck &deck, const PageExtract &extract)
{
    // Title "Anatomy", page 3, 40 pages and label "iii" give "Anatomy, page 3 of 40 (printed slide
    // label: iii)"; a missing count or label just drops its part.
    QString title = deck.title + QStringLiteral(", page ") + QString::number(extract.pageIndex);
    if (deck.pageCount)
        title += QStringLiteral(" of ") + QString::number(*deck.pageCount);
    if (extract.printedLabel)
        title += QStringLiteral(" (printed slide label: ") + *extract.printedLabel + QLatin1Char(')');
    return title;
}

// Its text layer gave little or nothing and it has not been recognised on the device.
bool isPoor(const PageExtract &extract)
{
    return extract.quality != ExtractionQuality::Good && extract.method != ExtractionMethod::Ocr;
}

bool mayAddImage(const AIModelCapabilities &capabilities, const BuildState &state)
{
    // Image support must be a definite yes, and a model that states no limit gets
    // defaultImagesPerRequest.
    return capabilities.imageInput == Tri::yes
        && state.imagesSent < capabilities.maxImagesPerRequest.value_or(defaultImagesPerRequest);
}

} // namespace

QList<PageExtract> selectPages(
    QStringView query, const QList<PageExtract> &extracts, std::optional<int> currentPage, qint64 budget)
{
    LocalRetriever retriever;
    retriever.init(extracts);
    const QList<LocalRetriever::Scored> ranked = retriever.rank(query, currentPage);

    QList<const PageExtract *> chosen;
    qint64 used = 0;
    if (currentPage) {
        if (const PageExtract *current = firstExtractOfPage(extracts, *currentPage)) {
            // The current page goes in first, whatever its score or size, so it takes one of the
            // maximumSelectedPages places and a long one may leave the others no room.
            chosen << current;
            used = estimateTokens(current->text);
        }
    }
    for (const LocalRetriever::Scored &candidate : ranked) {
        if (!(candidate.score > candidateScoreFloor))
            continue;
        if (chosen.size() >= maximumSelectedPages)
            break;
        const PageExtract *extract = firstExtractOfPage(extracts, candidate.page);
        if (!extract || chosen.contains(extract))
            continue;
        // An overflowing page is passed over: a later, shorter one may still fit.
        const qint64 cost = qint64(estimateTokens(extract->text)) + pageOverheadTokens;
        if (used + cost > budget)
            continue;
        chosen << extract;
        used += cost;
    }
    // Pages are picked by relevance but returned in reading order: 5, 9, 3 become 3, 5, 9.
    std::stable_sort(chosen.begin(), chosen.end(),
        [](const PageExtract *a, const PageExtract *b) { return a->pageIndex < b->pageIndex; });

    QList<PageExtract> result;
    result.reserve(chosen.size());
    for (const PageExtract *extract : chosen)
        result << *extract;
    return result;
}

// The other arguments are taken by value so that they live across the render, but state is a
// reference and must outlive the task. Calls for one page must not overlap on the same state: the
// marker is looked up before the render and the chunk added after it.
QCoro::Task<> makePagePart(
    PageExtract extract, PageImage image, Deck deck, AIModelCapabilities capabilities, BuildState &state)
{
    if (!deck.context)
        co_return;
    const int page = extract.pageIndex;
    const QString marker = QStringLiteral("p") + QString::number(page);
    if (std::any_of(state.chunks.cbegin(), state.chunks.cend(),
            [&marker](const SourceChunk &chunk) { return chunk.marker == marker; }))
        co_return;

    SourceChunk chunk = SourceChunk::make(marker, sourceRef(*deck.context, SourceLocator::page(page)),
        pageTitle(deck, extract), extract.text, extract.method, extract.quality);
    chunk.printedLabel = extract.printedLabel;

    const bool poor = isPoor(extract);
    std::optional<AIContentPart> imagePart;
    if ((image == PageImage::Always || poor) && mayAddImage(capabilities, state)) {
        // Held across the render: the context may switch documents meanwhile.
        const std::shared_ptr<QPdfDocument> document = deck.context->document();
        if (document && page >= 1 && page <= document->pageCount()) {
            std::shared_ptr<PdfStructure> structure;
            // The structure goes along only when it belongs to the very document being rendered;
            // otherwise the pointer stays null.
            if (deck.extractor && deck.extractor->document() == document)
                structure = deck.extractor->structure();
            const std::optional<SourceExtractor::PageImage> jpeg = co_await SourceExtractor::pageJPEG(
                document, std::move(structure), page, imageMaxBytes, imageLongSide);
            // The reference was taken from the document shown before the render; a page of a
            // document no longer shown would be cited in the wrong one.
            if (!deck.context || deck.context->document() != document)
                co_return;
            // The allowance may have been used up during the render, so it is tested again before
            // the image is taken.
            if (jpeg && mayAddImage(capabilities, state)) {
                chunk.imageSent = ImageDescriptor {jpeg->width, jpeg->height, jpeg->jpeg.size()};
                imagePart = AIContentPart::image(jpeg->jpeg, QStringLiteral("image/jpeg"));
            }
        }
    }

    if (imagePart) {
        ++state.imagesSent;
        state.imageParts << std::move(*imagePart);
        state.needsImageConsent = true;
        state.budget -= imageTokens;
    } else if (poor) {
        state.unreadablePages << page;
    }
    // The text is charged even beside an image, since the chunk still carries it. This has to
    // precede the move, which may leave chunk.text empty.
    state.budget -= qint64(estimateTokens(chunk.text)) + pageOverheadTokens;
    state.chunks << std::move(chunk);
}

} // namespace ai::grounding::ContextBuilder
