/*
 * Gathers the sources for one question within a token budget and hands them to assemble(). build()
 * computes the budget, adds the attachments one after another, carries earlier sources into the
 * room left, and then asks for a PDF of the page chunks. The steps share one Build, whose chunk
 * list and budget earlier steps change for later ones, so they are awaited in turn and their order
 * matters. Ranges and decks are checked against the shown document after reading, since it may
 * change during the wait.
 */
#include "ContextBuilder.h"

#include "ai/grounding/ContextTexts.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TokenEstimate.h"
#include "study/viewer/AIStudyContext.h"

#include <QPdfDocument>

#include <algorithm>
#include <limits>

namespace ai::grounding::ContextBuilder {

namespace {

using contextText::localised;
using contextText::withIntegers;
using contextText::withText;

// The state of one build beside what the closing steps take.
struct Build
{
    // Refers to the by-value parameter of build(), which lives in that coroutine's frame, so the
    // reference stays valid across suspensions.
    const Request &request;
    core::CancelToken cancel;
    Gathered gathered;
};

// Saturates instead of wrapping: 5000000000 becomes 2147483647, whereas a wrapped number might
// name a real page.
int clampedPage(qint64 page)
{
    return int(std::clamp<qint64>(page, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> currentPageOf(const QPointer<study::AIStudyContext> &context)
{
    if (!context || !context->currentPage())
        return std::nullopt;
    return clampedPage(*context->currentPage());
}

// Shared ownership lets a caller keep the extractor alive while suspended, even if the context
// lets go of it.
std::shared_ptr<SourceExtractor> extractorOfContext(const QPointer<study::AIStudyContext> &context)
{
    return context ? extractorOf(*context) : nullptr;
}

// The extractor still reads the document the context shows.
bool stillShown(const QPointer<study::AIStudyContext> &context, const std::shared_ptr<SourceExtractor> &extractor)
{
    return context && extractor && context->document() == extractor->document();
}

Deck deckOf(const Build &b, std::shared_ptr<SourceExtractor> extractor)
{
    return {b.request.studyContext, std::move(extractor), b.gathered.deckTitle, b.gathered.deckPageCount};
}

// One page the learner attached, when the extractor has it.
QCoro::Task<> addSinglePage(Build &b, qint64 page, PageImage image)
{
    const std::shared_ptr<SourceExtractor> extractor = extractorOfContext(b.request.studyContext);
    // The range is tested before the narrowing to int, so that 4294967297 cannot turn into page 1.
    if (!extractor || page < 1 || page > std::numeric_limits<int>::max())
        co_return;
    std::optional<PageExtract> extract = extractor->extract(int(page));
    if (!extract)
        co_return;
    // There is no budget test here: a page the learner attached goes in even when little room is
    // left.
    co_await makePagePart(std::move(*extract), image, deckOf(b, extractor), b.request.capabilities, b.gathered.state);
}

QCoro::Task<> addPages(Build &b, QList<PageExtract> extracts, std::shared_ptr<SourceExtractor> extractor)
{
    // Awaited one at a time, so each page sees the budget, markers and image count left by the one
    // before.
    for (PageExtract &extract : extracts) {
        co_await makePagePart(std::move(extract), PageImage::WhenUnreadable, deckOf(b, extractor),
            b.request.capabilities, b.gathered.state);
    }
}

// Pages first..last of the shown deck; none when the context switched documents while they were
// read (they would be cited in the other one).
QCoro::Task<QList<PageExtract>> readPages(
    const Build &b, const std::shared_ptr<SourceExtractor> &extractor, qint64 first, qint64 last)
{
    QList<PageExtract> extracts = co_await extractor->extractPages(clampedPage(first), clampedPage(last), b.cancel);
    if (!stillShown(b.request.studyContext, extractor))
        extracts.clear();
    co_return extracts;
}

QCoro::Task<> addPageRange(Build &b, const SourceAttachment &attachment)
{
    const std::shared_ptr<SourceExtractor> extractor = extractorOfContext(b.request.studyContext);
    QList<PageExtract> extracts;
    if (extractor)
        extracts = co_await readPages(b, extractor, attachment.firstPage(), attachment.lastPage());
    // A range without pages (reversed, or wholly beyond the deck) adds only its label.
    if (!extracts.isEmpty()) {
        // Each page costs its text estimate plus 30: five pages of 200 tokens need 1150, so a
        // budget of 1000 leads to ranking, while 1150 takes them all.
        if (b.gathered.state.budget < totalTokens(extracts)) {
            const qsizetype candidates = extracts.size();
            QList<PageExtract> selected = selectPages(
                b.request.question, extracts, currentPageOf(b.request.studyContext), b.gathered.state.budget);
            const qsizetype chosen = selected.size();
            co_await addPages(b, std::move(selected), extractor);
            b.gathered.notices << withIntegers(localised("Pages %lld\u2013%lld are more than the model can read at "
                                                         "once; the most relevant %lld were attached."),
                {attachment.firstPage(), attachment.lastPage(), chosen});
            // Records how many pages were read as candidates, not how many were chosen.
            b.gathered.selection = SelectionMode::retrieved(candidates);
        } else {
            co_await addPages(b, std::move(extracts), extractor);
        }
    }
    b.gathered.labels << withIntegers(
        localised("pages %lld\u2013%lld"), {attachment.firstPage(), attachment.lastPage()});
}

QCoro::Task<> addDeckPages(Build &b, SourceAttachment::Kind kind)
{
    const std::shared_ptr<SourceExtractor> extractor = extractorOfContext(b.request.studyContext);
    if (!extractor || extractor->pageCount() < 1)
        co_return;
    QList<PageExtract> extracts = co_await readPages(b, extractor, 1, extractor->pageCount());
    // An empty list from readPages() can mean a switched document or a reading without pages. This
    // second test tells them apart: after a switch, no label, notice or selection mode may be
    // recorded either.
    if (!stillShown(b.request.studyContext, extractor))
        co_return;
    const qsizetype candidates = extracts.size();
    // Only a whole deck that fits skips the ranking; automatic selection ranks whatever the
    // budget. The selection mode stays as it was here, since nothing was retrieved.
    if (kind == SourceAttachment::Kind::WholeDeck && b.gathered.state.budget >= totalTokens(extracts)) {
        co_await addPages(b, std::move(extracts), extractor);
        b.gathered.labels << localised("the whole deck");
        co_return;
    }
    const std::optional<int> current = currentPageOf(b.request.studyContext);
    QList<PageExtract> selected = selectPages(b.request.question, extracts, current, b.gathered.state.budget);
    if (!selected.isEmpty()) {
        co_await addPages(b, std::move(selected), extractor);
    } else if (current && extractor->extract(*current)) {
        // Reached when ranking gave no page. The condition has already tried to read the current
        // page, so the notice appears only if that page can be read.
        co_await addSinglePage(b, *current, PageImage::WhenUnreadable);
        b.gathered.notices << localised(
            "No closely matching slides were found; this answer uses the current slide only.");
    }
    // The page numbers are read back from the gathered chunks, as the selected list may have been
    // moved away; the count in brackets is of the pages read.
    b.gathered.labels << withIntegers(withText(localised("auto-selected pages %@ (of %lld)"),
                                          contextText::joinedNumbers(chunkPages(b.gathered.state.chunks))),
        {candidates});
    b.gathered.selection = SelectionMode::retrieved(candidates);
}

// Sets no component or fingerprint, so carryForward() does not tie these sources to one document.
// Without a context only the locator is filled.
SourceRef lernitRef(const QPointer<study::AIStudyContext> &context, SourceLocator locator)
{
    SourceRef ref;
    if (context) {
        ref.courseID = context->context().courseID;
        ref.lernitID = context->context().lernitID;
    }
    ref.locator = std::move(locator);
    return ref;
}

void addCode(Build &b, const SourceAttachment &attachment)
{
    QList<SourceChunk> &chunks = b.gathered.state.chunks;
    // Numbers snippets after those already gathered: the first gets code1, the second code2.
    // Carried sources come later, so an earlier pack's code1 gives way to a new one.
    const qsizetype number = 1 + std::count_if(chunks.cbegin(), chunks.cend(), [](const SourceChunk &chunk) {
        return chunk.marker.startsWith(QLatin1String("code"));
    });
    chunks << SourceChunk::make(QStringLiteral("code") + QString::number(number),
        lernitRef(b.request.studyContext, SourceLocator::code(attachment.snippetID())),
        withText(localised("%@ code pasted by the learner"), attachment.language()), attachment.text(),
        ExtractionMethod::UserProvided, ExtractionQuality::Good);
    // Charged without a fit check, so a long snippet can push the budget below zero and leave no
    // room for carried sources.
    b.gathered.state.budget -= estimateTokens(attachment.text());
    b.gathered.labels << withText(localised("your %@ snippet"), attachment.language());
}

void addLernitDescription(Build &b)
{
    const QPointer<study::AIStudyContext> &context = b.request.studyContext;
    if (!context || !context->context().lernit)
        return;
    const catalogue::Lernit &lernit = *context->context().lernit;
    QStringList parts;
    // Empty fields are dropped before joining, so they leave no stray blank lines in the text.
    for (const QString &part : {lernit.displayTitle(), lernit.displaySummary(), lernit.displayDescription()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString text = parts.join(QStringLiteral("\n\n"));
    b.gathered.state.chunks << SourceChunk::make(QStringLiteral("c1"), lernitRef(context, SourceLocator::lernitText()),
        withText(localised("Lernit description: %@"), lernit.displayTitle()), text, ExtractionMethod::Catalogue,
        ExtractionQuality::Good);
    b.gathered.state.budget -= estimateTokens(text);
    b.gathered.labels << localised("the Lernit description");
}

void addNote(Build &b)
{
    const std::optional<QString> &note = b.request.noteText;
    // A note of blanks alone counts as no note and so asks for no consent.
    if (!b.request.studyContext || !note || note->trimmed().isEmpty())
        return;
    // Sent as written: the learner's own blanks are part of it.
    b.gathered.state.chunks << SourceChunk::make(QStringLiteral("note"),
        lernitRef(b.request.studyContext, SourceLocator::note()), localised("Your study note for this Lernit"), *note,
        ExtractionMethod::UserProvided, ExtractionQuality::Good);
    b.gathered.state.budget -= estimateTokens(*note);
    b.gathered.labels << localised("your note");
    b.gathered.needsNoteConsent = true;
}

QCoro::Task<> addAttachment(Build &b, const SourceAttachment &attachment)
{
    using Kind = SourceAttachment::Kind;
    switch (attachment.kind()) {
    case Kind::CurrentPage:
        co_await addSinglePage(b, attachment.page(), PageImage::WhenUnreadable);
        // The label is added whether or not the page could be read.
        b.gathered.labels << withIntegers(localised("page %lld"), {attachment.page()});
        break;
    case Kind::PageRange:
        co_await addPageRange(b, attachment);
        break;
    case Kind::Selection:
        // The whole page is the source; the passage itself is quoted in the question.
        co_await addSinglePage(b, attachment.page(), PageImage::WhenUnreadable);
        b.gathered.labels << withIntegers(localised("a selection on page %lld"), {attachment.page()});
        break;
    case Kind::Code:
        addCode(b, attachment);
        break;
    case Kind::PageImage:
        co_await addSinglePage(b, attachment.page(), PageImage::Always);
        break;
    case Kind::WholeDeck:
    case Kind::AutoSelectPages:
        co_await addDeckPages(b, attachment.kind());
        break;
    case Kind::LernitDescription:
        addLernitDescription(b);
        break;
    case Kind::Note:
        addNote(b);
        break;
    }
}

void carryForward(Build &b)
{
    if (!b.request.previousPack)
        return;
    // Stays empty without a context; sources that have both a component and a fingerprint are then
    // left out. Sources without a component, such as code and notes, pass in either case.
    const std::optional<QString> fingerprint
        = b.request.studyContext ? b.request.studyContext->fingerprint() : std::optional<QString>();
    QList<SourceChunk> &chunks = b.gathered.state.chunks;
    for (const SourceChunk &earlier : b.request.previousPack->chunks) {
        // A source gathered for this question wins over an earlier one with the same marker, so p3
        // is not sent twice.
        if (std::any_of(chunks.cbegin(), chunks.cend(),
                [&earlier](const SourceChunk &chunk) { return chunk.marker == earlier.marker; }))
            continue;
        const qint64 cost = qint64(estimateTokens(earlier.text)) + pageOverheadTokens;
        // A source that is too large is passed over without ending the loop, so smaller ones may
        // follow: with 500 left, a cost of 630 is skipped and a later 330 is taken, leaving 170.
        if (b.gathered.state.budget < cost)
            continue;
        // Sources of another document would be cited in the wrong one.
        if (earlier.ref.contentFingerprint != fingerprint && earlier.ref.componentID)
            continue;
        SourceChunk carried = earlier;
        // Only the text is carried and no image part is added, so the record of an image sent
        // earlier must not remain.
        carried.imageSent.reset();
        // The note goes to the provider again: that needs the learner's consent as much as the first time.
        if (carried.ref.locator.kind() == SourceLocator::Kind::Note)
            b.gathered.needsNoteConsent = true;
        chunks << std::move(carried);
        b.gathered.state.budget -= cost;
    }
}

// The page chunks of the shown document that one PDF of its pages can carry, with that PDF.
QCoro::Task<std::optional<PagesDocument>> pagesDocumentOf(const Build &b)
{
    const QPointer<study::AIStudyContext> &context = b.request.studyContext;
    // The PDF form needs the caller's wish, a shown document and a firm yes on PDF input; any
    // other capability value falls back to separate parts.
    if (b.request.pageForm != PageForm::PdfWhereAccepted || !context || b.request.capabilities.pdfInput != Tri::yes
        || !context->document())
        co_return std::nullopt;
    const std::shared_ptr<SourceExtractor> extractor = extractorOf(*context);
    if (!stillShown(context, extractor))
        co_return std::nullopt;
    QList<SourceChunk> shown;
    for (const SourceChunk &chunk : b.gathered.state.chunks) {
        // Component and fingerprint must both match, which keeps out code, notes and descriptions
        // as well as pages of other content.
        if (chunk.ref.componentID == context->component().id && chunk.ref.contentFingerprint == context->fingerprint())
            shown << chunk;
    }
    sortChunks(shown);
    const QList<int> pages = chunkPages(shown);
    if (pages.isEmpty())
        co_return std::nullopt;
    std::optional<PdfStructure::PageSubset> subset = co_await extractor->pagesPDF(pages);
    // Without a PDF the build still completes, with a part for each chunk.
    if (!subset)
        co_return std::nullopt;
    PagesDocument document {std::move(subset->data), {}};
    for (const SourceChunk &chunk : shown) {
        const QList<int> page = chunkPages({chunk});
        // Only chunks whose page really is in the PDF are marked as carried by it; a page missing
        // there keeps its own part.
        if (!page.isEmpty() && subset->pageNumbers.contains(page.first()))
            document.markers.insert(chunk.marker);
    }
    co_return document;
}

} // namespace

qint64 sourceBudget(
    qint64 contextWindow, qint64 maxOutputTokens, qint64 systemTokens, qint64 questionTokens, qint64 historyTokens)
{
    // A window of 32000 with 4000 for output leaves 26000; less 1500, 500 and 4000 for the texts,
    // 20000 is free. A window of 8000 would leave 2000, is raised to 4000, and with 3500 of texts
    // ends at the floor of 1000.
    const qint64 window = std::max<qint64>(4000, contextWindow - maxOutputTokens - 2000);
    return std::max<qint64>(1000, window - systemTokens - questionTokens - historyTokens);
}

QCoro::Task<Built> build(Request request, core::CancelToken cancel)
{
    // Keeps a reference to request, so request must not be moved from while b is in use.
    Build b {request, std::move(cancel), {}};
    b.gathered.state.budget = sourceBudget(request.contextWindow, request.maxOutputTokens, request.systemTokens,
        request.questionTokens, request.historyTokens);
    // A starting value: the range and deck steps replace it when they rank pages. Without
    // attachments it stays none, even if earlier sources are carried.
    b.gathered.selection = request.attachments.isEmpty() ? SelectionMode::none() : SelectionMode::explicitPages();
    if (request.studyContext) {
        b.gathered.deckTitle = request.studyContext->component().displayTitle();
        if (const std::shared_ptr<SourceExtractor> extractor = extractorOf(*request.studyContext))
            b.gathered.deckPageCount = extractor->pageCount();
    }

    for (const SourceAttachment &attachment : request.attachments)
        co_await addAttachment(b, attachment);
    // Has to follow the attachments, which have first claim on the budget and the markers.
    carryForward(b);
    if (!b.gathered.state.unreadablePages.isEmpty()) {
        b.gathered.notices << withText(localised("This model cannot see images. Page %@ has little readable text, "
                                                 "so formulas, charts and tables there may be missing from its input."),
            contextText::joinedNumbers(b.gathered.state.unreadablePages));
    }

    // Comes after the carrying, so that earlier pages of the shown document can go into the PDF
    // too.
    std::optional<PagesDocument> pagesDocument = co_await pagesDocumentOf(b);
    co_return assemble(std::move(b.gathered), request.sourceParts, pagesDocument);
}

} // namespace ai::grounding::ContextBuilder
