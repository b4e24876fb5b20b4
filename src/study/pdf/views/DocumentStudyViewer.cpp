#include "DocumentStudyViewer.h"

#include "study/pdf/PdfStudyTexts.h"

#include <QPdfDocument>

namespace study {

class DocumentStudyViewer::Private
{
public:
    std::shared_ptr<QPdfDocument> document;
    Thumbnails thumbnails = Thumbnails::Hidden;
    int page = 0;
    int pageControlsOffset = 0;
    QString searchTerm;
};

DocumentStudyViewer::DocumentStudyViewer(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>()) { }

DocumentStudyViewer::~DocumentStudyViewer() = default;

void DocumentStudyViewer::setDocument(std::shared_ptr<QPdfDocument> document, std::optional<int> startPage)
{
    if (document == d->document)
        return;
    d->document = std::move(document);
    d->page = 0;
    if (pageCount() > 0) {
        d->page = std::clamp(startPage.value_or(1), 1, pageCount());
        emit pageChanged(d->page, pageCount());
    }
}

const std::shared_ptr<QPdfDocument> &DocumentStudyViewer::document() const
{
    return d->document;
}

void DocumentStudyViewer::setThumbnails(Thumbnails thumbnails)
{
    d->thumbnails = thumbnails;
}

DocumentStudyViewer::Thumbnails DocumentStudyViewer::thumbnails() const
{
    return d->thumbnails;
}

void DocumentStudyViewer::setPageControlsOffset(int points)
{
    d->pageControlsOffset = points;
}

void DocumentStudyViewer::goToPage(int page)
{
    if (page < 1 || page > pageCount())
        return;
    d->page = page;
    emit pageChanged(page, pageCount());
}

int DocumentStudyViewer::currentPage() const
{
    return d->page;
}

int DocumentStudyViewer::pageCount() const
{
    return d->document ? d->document->pageCount() : 0;
}

void DocumentStudyViewer::setSearchTerm(const QString &term)
{
    d->searchTerm = term.trimmed();
}

QString DocumentStudyViewer::searchTerm() const
{
    return d->searchTerm;
}

int DocumentStudyViewer::searchMatchCount() const
{
    return 0;
}

int DocumentStudyViewer::currentSearchMatch() const
{
    return 0;
}

QString DocumentStudyViewer::searchPositionText() const
{
    return {};
}

void DocumentStudyViewer::showNextMatch() { }

void DocumentStudyViewer::showPreviousMatch() { }

bool DocumentStudyViewer::hasNextMatch() const
{
    return false;
}

bool DocumentStudyViewer::hasPreviousMatch() const
{
    return false;
}

double DocumentStudyViewer::scale() const
{
    return 1.0;
}

double DocumentStudyViewer::fittedScale() const
{
    return 1.0;
}

} // namespace study
