#include "BookmarkedStudyView.h"

#include <QVBoxLayout>

namespace study {

struct BookmarkedStudyView::Private
{
    Private(learning::AnchoredBookmark b, StudyEnvironment e, BookmarkedStudyPresenters p)
        : bookmark(std::move(b)), env(e), presenters(std::move(p))
    { }

    learning::AnchoredBookmark bookmark;
    StudyEnvironment env;
    BookmarkedStudyPresenters presenters;
    std::optional<catalogue::LernitComponent> component;
    QList<catalogue::LernitComponent> siblings;
    std::optional<QUrl> localURL;
    std::optional<QString> errorMessage;
};

BookmarkedStudyView::BookmarkedStudyView(learning::AnchoredBookmark bookmark, StudyEnvironment environment,
    BookmarkedStudyPresenters presenters, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>(std::move(bookmark), environment, std::move(presenters)))
{
    setObjectName(QStringLiteral("bookmarked-study-view"));
    new QVBoxLayout(this);
}

BookmarkedStudyView::~BookmarkedStudyView() = default;

const learning::AnchoredBookmark &BookmarkedStudyView::bookmark() const
{
    return d->bookmark;
}

catalogue::Lernit BookmarkedStudyView::lernit() const
{
    catalogue::Lernit::Fields fields;
    fields.id = d->bookmark.lernitID;
    fields.title = d->bookmark.lernitTitle;
    return catalogue::Lernit(fields);
}

const std::optional<catalogue::LernitComponent> &BookmarkedStudyView::component() const
{
    return d->component;
}
const QList<catalogue::LernitComponent> &BookmarkedStudyView::siblings() const
{
    return d->siblings;
}
const std::optional<QUrl> &BookmarkedStudyView::localURL() const
{
    return d->localURL;
}
const std::optional<QString> &BookmarkedStudyView::errorMessage() const
{
    return d->errorMessage;
}

QCoro::Task<> BookmarkedStudyView::open()
{
    co_return;
}

void BookmarkedStudyView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

} // namespace study
