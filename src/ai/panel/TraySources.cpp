/*
 * Derives the list of sources from the followed or pinned page and the extras, and estimates its
 * size in tokens. PageTexts wraps the document's extractor in a function, so the cost helpers need
 * only a page count and a text per page. Sums are capped at kMost as they grow.
 */
#include "ai/panel/TraySources.h"

#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/TokenEstimate.h"
#include "learning/LearningStore.h"
#include "study/viewer/AIStudyContext.h"

#include <limits>

namespace ai::panel {

using grounding::SourceAttachment;

namespace {

constexpr qint64 kPageOverhead = 30;
constexpr qint64 kPageImage = 1000;
// A quarter of the qint64 range, so that two capped values can be added without overflow before
// the sum is capped again.
constexpr qint64 kMost = std::numeric_limits<qint64>::max() / 4;

qint64 capped(qint64 value)
{
    return std::min(value, kMost);
}

// The text function is called for pages 1..count alone. For page 12 of a 10-page document, or
// without a text function, the cost is the bare overhead of 30.
qint64 pageCost(const PageTexts &pages, qint64 page)
{
    if (page < 1 || page > pages.count || !pages.text)
        return kPageOverhead;
    return grounding::estimateTokens(pages.text(page)) + kPageOverhead;
}

qint64 rangeCost(const PageTexts &pages, qint64 first, qint64 last)
{
    if (last < first)
        return 0;
    // Only pages of the document are read; the others (a range past the end) weigh their overhead
    // alone, counted without walking them.
    const qint64 readFrom = std::max<qint64>(first, 1);
    const qint64 readTo = std::min(last, pages.count);
    qint64 total = 0;
    qint64 readPages = 0;
    for (qint64 page = readFrom; page <= readTo; ++page, ++readPages)
        total = capped(total + pageCost(pages, page));
    // first..last may span nearly the whole qint64 range: count in steps that cannot overflow.
    const qint64 span = first < 0 && last > kMost + first ? kMost : capped(last - first + 1);
    // Pages 8..12 of a 10-page document span 5; 8, 9 and 10 were read above, so 2 remain and add
    // 60. The division in the next step tests for the cap before the multiplication could
    // overflow.
    const qint64 unread = span - readPages;
    const qint64 unreadCost = unread > kMost / kPageOverhead ? kMost : unread * kPageOverhead;
    return capped(total + unreadCost);
}

} // namespace

PageTexts PageTexts::of(const study::AIStudyContext &study)
{
    // Without an extractor of this type the result has count 0 and no text function, which
    // pageCost() accepts.
    auto extractor = std::dynamic_pointer_cast<grounding::SourceExtractor>(study.extractor());
    if (!extractor)
        return {};
    PageTexts pages;
    pages.count = extractor->pageCount();
    // The function shares ownership of the extractor and keeps it alive as long as the function
    // exists. A page that yields no extract reads as empty.
    pages.text = [extractor](qint64 page) {
        const std::optional<grounding::PageExtract> extract = extractor->extract(int(page));
        return extract ? extract->text : QString();
    };
    return pages;
}

QList<SourceAttachment> TraySources::currentAttachments(std::optional<qint64> viewerPage, bool isPDF) const
{
    QList<SourceAttachment> list;
    if (followsPage || pinnedPage) {
        // The pin wins over the viewer: pinned on 3 while the viewer shows 7 gives page 3. A pin
        // also brings the page in when followsPage is false.
        const std::optional<qint64> page = pinnedPage ? pinnedPage : viewerPage;
        if (page && isPDF)
            list.append(SourceAttachment::currentPage(*page));
    }
    list.append(extras);
    return list;
}

void TraySources::removeAttachment(const SourceAttachment &attachment)
{
    if (attachment.kind() == SourceAttachment::Kind::CurrentPage) {
        followsPage = false;
        pinnedPage.reset();
        return;
    }
    // A copy of the id, because the attachment passed in may itself be an element of extras, which
    // the removal moves or destroys.
    const QString id = attachment.id();
    extras.removeIf([&id](const SourceAttachment &extra) { return extra.id() == id; });
}

void TraySources::togglePinnedPage(std::optional<qint64> viewerPage)
{
    // followsPage is left alone: unpinning returns to the viewer's page if it is followed, and
    // otherwise drops the page from the list.
    if (pinnedPage)
        pinnedPage.reset();
    else
        pinnedPage = viewerPage;
}

qint64 estimatedTokens(
    const QList<SourceAttachment> &attachments, const PageTexts &pages, const std::function<QString()> &noteText)
{
    qint64 total = 0;
    for (const SourceAttachment &attachment : attachments) {
        qint64 cost = 0;
        switch (attachment.kind()) {
        case SourceAttachment::Kind::CurrentPage:
            cost = pageCost(pages, attachment.page());
            break;
        case SourceAttachment::Kind::PageRange:
            cost = rangeCost(pages, attachment.firstPage(), attachment.lastPage());
            break;
        case SourceAttachment::Kind::Code:
            cost = grounding::estimateTokens(attachment.text());
            break;
        case SourceAttachment::Kind::PageImage:
            cost = kPageImage;
            break;
        case SourceAttachment::Kind::Note:
            // The note is fetched just when a note is attached; a missing function counts 0.
            cost = noteText ? grounding::estimateTokens(noteText()) : 0;
            break;
        case SourceAttachment::Kind::Selection:
        case SourceAttachment::Kind::WholeDeck:
        case SourceAttachment::Kind::LernitDescription:
        case SourceAttachment::Kind::AutoSelectPages:
            break;
        }
        total = capped(total + cost);
    }
    return total;
}

QString typedNoteOf(const study::AIStudyContext &study, const learning::LearningStore &store)
{
    const auto record = store.record(study.context().lernitID);
    return record ? record->typedNote : QString();
}

} // namespace ai::panel
