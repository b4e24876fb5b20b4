/*
 * Stacks a page view, a thumbnail strip and a control bar, and keeps them in step with one shared
 * document. The page view leads: bar buttons and thumbnails ask it to move or zoom, and its
 * signals then refresh the others. A search term starts a scan on the thread pool; its matches
 * come back through the future watcher and are stepped through one at a time. A new document or
 * term cancels the running scan and drops its result. Public page numbers count from 1, the page
 * view's from 0.
 */
#include "DocumentStudyViewer.h"

#include "FittingPDFView.h"
#include "PdfPageBar.h"
#include "PdfThumbnailStrip.h"
#include "study/pdf/PageTextCache.h"
#include "study/pdf/PdfSelectionText.h"
#include "study/pdf/PdfStudyTexts.h"
#include "study/pdf/PdfTextSearch.h"

#include <QFutureWatcher>
#include <QPdfDocument>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace study {

class DocumentStudyViewer::Private
{
public:
    std::shared_ptr<QPdfDocument> document;
    std::shared_ptr<PageTextCache> texts; // of `document`: searches after the first scan kept text
    FittingPDFView *page = nullptr;
    PdfThumbnailStrip *strip = nullptr;
    PdfPageBar *bar = nullptr;
    Thumbnails thumbnails = Thumbnails::Hidden;
    QString lastSearchTerm; // the trimmed term last applied
    std::vector<PdfSearchMatch> matches;
    // Stays -1 while there are no matches; a finished search with matches moves it to 0.
    int currentMatch = -1; // index into matches
    QFutureWatcher<std::vector<PdfSearchMatch>> search;
    // Set only while a search is wanted: null before one starts, after its result is taken and
    // once the term is cleared. The worker shares ownership, so resetting it here leaves the
    // running scan a valid flag.
    std::shared_ptr<std::atomic_bool> searchCancelled;
    bool searchUnderWay = false; // the watcher's finished() is still to come
};

DocumentStudyViewer::DocumentStudyViewer(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    d->page = new FittingPDFView(this);
    d->strip = new PdfThumbnailStrip(this);
    d->strip->hide();
    d->bar = new PdfPageBar(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(d->page, 1);
    column->addWidget(d->strip);
    column->addWidget(d->bar);
    setFocusProxy(d->page);

    // A click on the bar would otherwise leave the keyboard there, so each action hands the focus
    // back to the page view.
    connect(d->bar, &PdfPageBar::previousRequested, d->page, [this] {
        d->page->previousPage();
        d->page->setFocus(Qt::OtherFocusReason);
    });
    connect(d->bar, &PdfPageBar::nextRequested, d->page, [this] {
        d->page->nextPage();
        d->page->setFocus(Qt::OtherFocusReason);
    });
    // Builds one slot per zoom action from a member function pointer, so that the three
    // connections share the focus step.
    const auto zoomAndKeepKeys = [this](void (FittingPDFView::*zoom)()) {
        return [this, zoom] {
            (d->page->*zoom)();
            d->page->setFocus(Qt::OtherFocusReason);
        };
    };
    connect(d->bar, &PdfPageBar::zoomInRequested, d->page, zoomAndKeepKeys(&FittingPDFView::zoomIn));
    connect(d->bar, &PdfPageBar::zoomOutRequested, d->page, zoomAndKeepKeys(&FittingPDFView::zoomOut));
    connect(d->bar, &PdfPageBar::fitRequested, d->page, zoomAndKeepKeys(&FittingPDFView::fitPage));
    connect(d->page, &FittingPDFView::scaleChanged, this, [this] { showZoom(); });
    connect(d->strip, &PdfThumbnailStrip::pageRequested, d->page, &FittingPDFView::goToPageIndex);
    // Index 2 of a 12-page document reaches the bar, the accessible description and the signal as
    // page 3 of 12, while the strip takes the index as it is. Highlights are rebuilt here because
    // they cover the current page alone.
    connect(d->page, &FittingPDFView::currentPageChanged, this, [this](int index) {
        d->bar->setPage(index + 1, pageCount());
        d->page->setAccessibleDescription(pdf_texts::pageIndicator(index + 1, pageCount()));
        d->strip->setCurrentPageIndex(index);
        showHighlights();
        showZoom();
        Q_EMIT pageChanged(index + 1, pageCount());
    });
    connect(d->page, &FittingPDFView::selectionChanged, this, [this](const QString &raw, int index) {
        // Cleaning can leave nothing, for example from a selection of spaces; the signal then
        // carries page 0, just as for no selection.
        const QString text = index >= 0 ? cleanedSelectionText(raw) : QString();
        Q_EMIT selectionChanged(text, text.isEmpty() ? 0 : index + 1);
    });
    connect(&d->search, &QFutureWatcher<std::vector<PdfSearchMatch>>::finished, this, [this] { searchFinished(); });
}

DocumentStudyViewer::~DocumentStudyViewer()
{
    // A running search stops at its next page; waiting for it means the document is never
    // released on a worker thread.
    if (d->searchCancelled)
        d->searchCancelled->store(true);
    // Cut first, so that a late finished() cannot call searchFinished() on a viewer being
    // destroyed.
    d->search.disconnect(this);
    d->search.waitForFinished();
}

void DocumentStudyViewer::setDocument(std::shared_ptr<QPdfDocument> document, std::optional<int> startPage)
{
    // Setting the same document again changes nothing, and its startPage is ignored too.
    if (document == d->document)
        return;
    d->document = std::move(document);
    // The cache belongs to one document and is replaced with it; a scan still running keeps the
    // old cache, and through it the old document, alive.
    d->texts = d->document ? std::make_shared<PageTextCache>(d->document) : nullptr;
    d->strip->setDocument(d->document);
    d->bar->setPage(0, 0);
    const int count = pageCount();
    // Page from 1; none, 0 or less opens page 1, past the end the last page.
    const int index = count > 0 ? std::clamp(startPage.value_or(1), 1, count) - 1 : -1;
    // With 12 pages, a startPage of 20 gives index 11 and one of 0 gives index 0; an absent or
    // empty document gives -1.
    d->page->setDocument(d->document, index);
    // The current term is searched afresh in the new document.
    const QString term = d->lastSearchTerm;
    // Without this, setSearchTerm() would see an unchanged term, return early and keep the old
    // document's matches.
    d->lastSearchTerm.clear();
    setSearchTerm(term);
    // With an empty term setSearchTerm() returns before its own signal, so the new document is
    // announced here; with a term, listeners hear the signal twice.
    Q_EMIT searchChanged();
}

const std::shared_ptr<QPdfDocument> &DocumentStudyViewer::document() const
{
    return d->document;
}

void DocumentStudyViewer::setThumbnails(Thumbnails thumbnails)
{
    d->thumbnails = thumbnails;
    d->strip->setVisible(thumbnails == Thumbnails::Shown);
}

DocumentStudyViewer::Thumbnails DocumentStudyViewer::thumbnails() const
{
    return d->thumbnails;
}

void DocumentStudyViewer::setPageControlsOffset(int points)
{
    d->bar->setCenterOffset(points);
}

void DocumentStudyViewer::goToPage(int page)
{
    // Pages outside the document are ignored here, not clamped as startPage is.
    if (page < 1 || page > pageCount())
        return;
    d->page->goToPageIndex(page - 1);
}

int DocumentStudyViewer::currentPage() const
{
    return d->page->currentPageIndex() + 1;
}

int DocumentStudyViewer::pageCount() const
{
    return d->document ? d->document->pageCount() : 0;
}

void DocumentStudyViewer::setSearchTerm(const QString &term)
{
    const QString trimmed = term.trimmed();
    // Compared after trimming, so typing a space after the term neither restarts the search nor
    // loses the current match.
    if (trimmed == d->lastSearchTerm)
        return;
    d->lastSearchTerm = trimmed;
    d->matches.clear();
    d->currentMatch = -1;
    if (d->searchCancelled)
        d->searchCancelled->store(true);
    d->searchCancelled.reset();
    if (d->document && !trimmed.isEmpty()) {
        d->searchCancelled = std::make_shared<std::atomic_bool>(false);
        d->searchUnderWay = true;
        // The watcher now follows the new future and no longer reports the previous one, so
        // searchUnderWay speaks for the latest scan.
        d->search.setFuture(QtConcurrent::run(findInDocument, d->texts, trimmed, d->searchCancelled));
    }
    showHighlights();
    Q_EMIT searchChanged();
}

void DocumentStudyViewer::searchFinished()
{
    // Cleared ahead of the early returns: when the term is emptied during a scan, the watcher
    // still follows that scan, and isSearching() stays true until it ends here.
    d->searchUnderWay = false;
    // Only the search of the term and document shown now counts; an older one was cancelled.
    const std::shared_ptr<std::atomic_bool> cancelled = d->searchCancelled;
    if (!cancelled || cancelled->load() || !d->search.future().isValid())
        return;
    std::vector<PdfSearchMatch> matches = d->search.result();
    if (cancelled != d->searchCancelled)
        return;
    // The result is taken; a later change of term has no scan left to cancel.
    d->searchCancelled.reset();
    d->matches = std::move(matches);
    if (!d->matches.empty()) {
        // showMatch() draws the highlights and emits searchChanged() itself, hence the return.
        showMatch(0); // the first match is shown
        return;
    }
    showHighlights();
    Q_EMIT searchChanged();
}

bool DocumentStudyViewer::isSearching() const
{
    return d->searchUnderWay;
}

bool DocumentStudyViewer::isBusy() const
{
    return isSearching() || d->page->isRendering() || d->strip->isRendering();
}

QString DocumentStudyViewer::searchTerm() const
{
    return d->lastSearchTerm;
}

int DocumentStudyViewer::searchMatchCount() const
{
    return int(d->matches.size());
}

int DocumentStudyViewer::currentSearchMatch() const
{
    // Counts from 1; the internal -1 becomes 0 for no match.
    return d->currentMatch + 1;
}

QString DocumentStudyViewer::searchPositionText() const
{
    const int count = searchMatchCount();
    if (count == 0 || d->currentMatch < 0)
        return {};
    return pdf_texts::matchPosition(d->currentMatch + 1, count);
}

bool DocumentStudyViewer::hasNextMatch() const
{
    // Stepping does not wrap around: with 5 matches, index 4 has no next one. Without matches, -1
    // + 1 < 0 is false as well.
    return d->currentMatch + 1 < searchMatchCount();
}

bool DocumentStudyViewer::hasPreviousMatch() const
{
    return d->currentMatch > 0;
}

void DocumentStudyViewer::showNextMatch()
{
    if (hasNextMatch())
        showMatch(d->currentMatch + 1);
}

void DocumentStudyViewer::showPreviousMatch()
{
    if (hasPreviousMatch())
        showMatch(d->currentMatch - 1);
}

void DocumentStudyViewer::showMatch(int index)
{
    if (index < 0 || index >= searchMatchCount())
        return;
    // Set before the page moves, because showHighlights() reads it while the page change is
    // handled.
    d->currentMatch = index;
    const PdfSearchMatch &match = d->matches[size_t(index)];
    if (match.page != d->page->currentPageIndex())
        d->page->goToPageIndex(match.page); // refreshes the highlights
    else
        showHighlights();
    // A match without rectangles still counts and still opens its page; there is just no spot to
    // bring into view.
    if (!match.rectangles.isEmpty())
        d->page->revealPageRect(match.rectangles.constFirst());
    Q_EMIT searchChanged();
}

void DocumentStudyViewer::showZoom()
{
    // The scale is a factor and the bar takes whole percent: 1.254 becomes 125.
    d->bar->setZoom(qRound(d->page->scale() * 100), d->page->canZoomIn(), d->page->canZoomOut());
}

// Collects the rectangles of the matches on the page shown and singles out the current match. With
// matches on page indices 0, 2 and 2, the third one current and index 2 shown, the last two supply
// the rectangles and the third one's first rectangle is the current one. If the current match lies
// on another page, `current` stays empty.
void DocumentStudyViewer::showHighlights()
{
    const int page = d->page->currentPageIndex();
    QList<QRectF> rectangles;
    std::optional<QRectF> current;
    for (size_t index = 0; index < d->matches.size(); ++index) {
        const PdfSearchMatch &match = d->matches[index];
        if (match.page != page)
            continue;
        rectangles += match.rectangles;
        if (int(index) == d->currentMatch && !match.rectangles.isEmpty())
            current = match.rectangles.constFirst();
    }
    d->page->setHighlights(rectangles, current);
}

double DocumentStudyViewer::scale() const
{
    return d->page->scale();
}

double DocumentStudyViewer::fittedScale() const
{
    return d->page->fittedScale();
}

} // namespace study
