#include "DocumentStudyViewer.h"

#include "FittingPdfView.h"
#include "PdfPageBar.h"
#include "PdfThumbnailStrip.h"
#include "study/pdf/PdfSelectionText.h"
#include "study/pdf/PdfStudyTexts.h"

#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>
#include <QVBoxLayout>

namespace study {

class DocumentStudyViewer::Private
{
public:
    std::shared_ptr<QPdfDocument> document;
    FittingPdfView *page = nullptr;
    PdfThumbnailStrip *strip = nullptr;
    PdfPageBar *bar = nullptr;
    QPdfSearchModel *search = nullptr;
    Thumbnails thumbnails = Thumbnails::Hidden;
    QString lastSearchTerm; // the trimmed term last applied
    int currentMatch = -1; // index into the search results
    bool jumpToFirstMatch = false;
    int knownMatchCount = 0;
};

DocumentStudyViewer::DocumentStudyViewer(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    d->page = new FittingPdfView(this);
    d->strip = new PdfThumbnailStrip(this);
    d->strip->hide();
    d->bar = new PdfPageBar(this);
    d->search = new QPdfSearchModel(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(d->page, 1);
    column->addWidget(d->strip);
    column->addWidget(d->bar);
    setFocusProxy(d->page);

    connect(d->bar, &PdfPageBar::previousRequested, d->page, [this] {
        d->page->previousPage();
        d->page->setFocus(Qt::OtherFocusReason);
    });
    connect(d->bar, &PdfPageBar::nextRequested, d->page, [this] {
        d->page->nextPage();
        d->page->setFocus(Qt::OtherFocusReason);
    });
    connect(d->strip, &PdfThumbnailStrip::pageRequested, d->page, &FittingPdfView::goToPageIndex);
    connect(d->page, &FittingPdfView::currentPageChanged, this, [this](int index) {
        d->bar->setPage(index + 1, pageCount());
        d->strip->setCurrentPageIndex(index);
        showHighlights();
        emit pageChanged(index + 1, pageCount());
    });
    connect(d->page, &FittingPdfView::selectionChanged, this, [this](const QString &raw, int index) {
        const QString text = index >= 0 ? cleanedSelectionText(raw) : QString();
        emit selectionChanged(text, text.isEmpty() ? 0 : index + 1);
    });
    // The search model adds the matches page by page as it finds them.
    connect(d->search, &QPdfSearchModel::modelReset, this, [this] { searchResultsArrived(); });
    connect(d->search, &QPdfSearchModel::rowsInserted, this, [this] { searchResultsArrived(); });
    connect(d->search, &QPdfSearchModel::rowsRemoved, this, [this] { searchResultsArrived(); });
}

DocumentStudyViewer::~DocumentStudyViewer()
{
    d->search->setDocument(nullptr);
}

void DocumentStudyViewer::setDocument(std::shared_ptr<QPdfDocument> document, std::optional<int> startPage)
{
    if (document == d->document)
        return;
    d->search->setDocument(nullptr);
    d->document = std::move(document);
    d->currentMatch = -1;
    d->knownMatchCount = 0;
    d->strip->setDocument(d->document);
    d->bar->setPage(0, 0);
    const int count = pageCount();
    // Page from 1; none, 0 or less opens page 1, past the end the last page.
    const int index = count > 0 ? std::clamp(startPage.value_or(1), 1, count) - 1 : -1;
    d->page->setDocument(d->document, index);
    d->search->setDocument(d->document.get());
    // The current term is searched afresh in the new document.
    const QString term = d->lastSearchTerm;
    d->lastSearchTerm.clear();
    setSearchTerm(term);
    emit searchChanged();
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
    if (trimmed == d->lastSearchTerm)
        return;
    d->lastSearchTerm = trimmed;
    d->currentMatch = -1;
    d->knownMatchCount = 0;
    d->jumpToFirstMatch = !trimmed.isEmpty();
    if (d->document)
        d->search->setSearchString(trimmed);
    showHighlights();
    emit searchChanged();
}

QString DocumentStudyViewer::searchTerm() const
{
    return d->lastSearchTerm;
}

int DocumentStudyViewer::searchMatchCount() const
{
    if (!d->document || d->lastSearchTerm.isEmpty())
        return 0;
    return d->search->rowCount(QModelIndex());
}

int DocumentStudyViewer::currentSearchMatch() const
{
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
    const QPdfLink match = d->search->resultAtIndex(index);
    if (!match.isValid())
        return;
    d->currentMatch = index;
    if (match.page() != d->page->currentPageIndex())
        d->page->goToPageIndex(match.page()); // refreshes the highlights
    else
        showHighlights();
    if (!match.rectangles().isEmpty())
        d->page->revealPageRect(match.rectangles().constFirst());
    emit searchChanged();
}

void DocumentStudyViewer::searchResultsArrived()
{
    const int count = searchMatchCount();
    if (count == d->knownMatchCount && !(d->jumpToFirstMatch && count > 0))
        return;
    d->knownMatchCount = count;
    if (d->currentMatch >= count)
        d->currentMatch = count - 1;
    if (d->jumpToFirstMatch && count > 0) {
        d->jumpToFirstMatch = false;
        showMatch(0);
        return;
    }
    showHighlights();
    emit searchChanged();
}

void DocumentStudyViewer::showHighlights()
{
    const int page = d->page->currentPageIndex();
    if (page < 0 || searchMatchCount() == 0) {
        d->page->setHighlights({}, std::nullopt);
        return;
    }
    QList<QRectF> rectangles;
    for (const QPdfLink &match : d->search->resultsOnPage(page))
        rectangles += match.rectangles();
    std::optional<QRectF> current;
    if (d->currentMatch >= 0) {
        const QPdfLink match = d->search->resultAtIndex(d->currentMatch);
        if (match.isValid() && match.page() == page && !match.rectangles().isEmpty())
            current = match.rectangles().constFirst();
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
