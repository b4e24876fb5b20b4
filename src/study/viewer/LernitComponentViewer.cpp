#include "LernitComponentViewer.h"

#include "AIStudyContext.h"
#include "AskAIHost.h"
#include "DocumentPane.h"
#include "StudyBar.h"
#include "StudyContextHeader.h"
#include "StudyRecords.h"
#include "StudySurfaceHost.h"
#include "StudyViewerTexts.h"
#include "core/DetachedTasks.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/pdf/views/DocumentStudyViewer.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SchemeBackground.h"
#include "ui/views/SymbolButton.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace study {

struct LernitComponentViewer::Private
{
    explicit Private(StudyEnvironment environment) : env(environment), records(environment) { }

    StudyEnvironment env;
    StudyRecords records;
    AskAIHost *askAI = nullptr;

    catalogue::LernitComponent component;
    std::optional<ComponentStudyContext> context;
    std::optional<learning::LearningAnchor> initialAnchor;
    catalogue::LernitComponent current;
    std::optional<QUrl> currentLocalURL;
    bool didPrepare = false;
    QString searchTerm;
    bool showsSearchField = false;
    DocumentStudyLoader *documentLoader = nullptr;
    AIStudyContext *aiStudy = nullptr;
    std::optional<qint64> navigationPage;
    quint64 navigationToken = 0;

    bool shownOnce = false;

    ui::SymbolButton *doneButton = nullptr;
    ui::ClampedText *titleLabel = nullptr;
    ui::SymbolButton *bookmarkButton = nullptr;
    ui::SymbolButton *askAIButton = nullptr;
    ui::SymbolButton *searchButton = nullptr;
    StudyContextHeader *header = nullptr;
    StudySurfaceHost *surfaceHost = nullptr;
    DocumentStudyViewer *pageView = nullptr;
    StudyBar *studyBar = nullptr;
};

LernitComponentViewer::LernitComponentViewer(catalogue::LernitComponent component, std::optional<QUrl> localURL,
    std::optional<ComponentStudyContext> context, std::optional<learning::LearningAnchor> initialAnchor,
    StudyEnvironment environment, AskAIPanelFactory askAIPanelFactory, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>(environment))
{
    setObjectName(QStringLiteral("component-viewer"));
    d->component = component;
    d->current = component;
    d->currentLocalURL = std::move(localURL);
    d->context = std::move(context);
    d->initialAnchor = std::move(initialAnchor);
    d->documentLoader = new DocumentStudyLoader(d->env.downloads.documentFetch(), this);
    d->aiStudy = new AIStudyContext(d->context.value_or(ComponentStudyContext {}), component, this);
    d->askAI = new AskAIHost(this, std::move(askAIPanelFactory), d->aiStudy, &d->env.learning, d->context.has_value());
    connect(d->askAI, &AskAIHost::showsAIChanged, this, &LernitComponentViewer::refreshControls);
    connect(d->askAI, &AskAIHost::sheetHeightChanged, this, &LernitComponentViewer::stateChanged);
    buildLayout();

    connect(d->documentLoader, &DocumentStudyLoader::stateChanged, this, &LernitComponentViewer::documentStateChanged);
    connect(d->documentLoader, &DocumentStudyLoader::contentFingerprintChanged, this, [this] {
        const DocumentStudyLoader::State &state = d->documentLoader->state();
        if (state.phase == DocumentStudyLoader::Phase::Ready && state.document)
            d->aiStudy->setDocument(state.document, d->documentLoader->contentFingerprint());
    });
    connect(&d->env.positions, &learning::LearningPositionStore::positionsChanged, this,
        &LernitComponentViewer::refreshControls);
    connect(&d->env.bookmarks, &learning::AnchoredBookmarkStore::bookmarksChanged, this,
        &LernitComponentViewer::refreshControls);
    connect(
        d->aiStudy, &AIStudyContext::navigationRequestChanged, this, &LernitComponentViewer::followNavigationRequest);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            flushPositions();
    });
    showSurface();
    refreshControls();
}

LernitComponentViewer::~LernitComponentViewer()
{
    d->surfaceHost->closeSurface();
    // Closing the viewer writes what the throttle still holds.
    d->records.flush();
}

void LernitComponentViewer::buildLayout()
{
    ui::fillWithSchemeColor(this, ui::NamedColor::VCanvas);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("component-toolbar"));
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->setSpacing(4);
    d->doneButton = new ui::SymbolButton(
        ui::SymbolButton::Content::TextOnly, {}, texts::done(), ui::NamedColor::VAccentText, toolbar);
    d->doneButton->setObjectName(QStringLiteral("component-viewer-done"));
    d->doneButton->setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    connect(d->doneButton, &QAbstractButton::clicked, this, &LernitComponentViewer::done);
    bar->addWidget(d->doneButton);
    d->titleLabel = new ui::ClampedText({}, toolbar);
    d->titleLabel->setObjectName(QStringLiteral("component-viewer-title"));
    d->titleLabel->setRole(ui::ClampedText::Role::Heading);
    d->titleLabel->setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    d->titleLabel->setMaximumLines(1);
    d->titleLabel->setAlignment(Qt::AlignHCenter);
    d->titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(d->titleLabel, 1, Qt::AlignVCenter);
    d->bookmarkButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("bookmark"),
        texts::bookmarkThisPlace(), ui::NamedColor::VInkSecondary, toolbar);
    d->bookmarkButton->setObjectName(QStringLiteral("component-bookmark-button"));
    connect(d->bookmarkButton, &QAbstractButton::clicked, this, &LernitComponentViewer::toggleBookmark);
    bar->addWidget(d->bookmarkButton);
    d->askAIButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolAndText, QStringLiteral("sparkles"),
        texts::askAI(), ui::NamedColor::VInkSecondary, toolbar);
    d->askAIButton->setObjectName(QStringLiteral("component-ask-ai"));
    connect(d->askAIButton, &QAbstractButton::clicked, this, [this] { setShowsAI(!showsAI()); });
    bar->addWidget(d->askAIButton);
    d->searchButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("magnifyingglass"),
        texts::searchThisDocument(), ui::NamedColor::VAccentText, toolbar);
    d->searchButton->setObjectName(QStringLiteral("component-search-button"));
    connect(d->searchButton, &QAbstractButton::clicked, this, [this] {
        d->showsSearchField = !d->showsSearchField;
        refreshControls();
    });
    bar->addWidget(d->searchButton);
    root->addWidget(toolbar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    d->header = new StudyContextHeader(this);
    column->addWidget(d->header);
    d->surfaceHost = new StudySurfaceHost(this);
    connect(
        d->surfaceHost, &StudySurfaceHost::videoPositionReported, this, &LernitComponentViewer::recordVideoPosition);
    connect(d->surfaceHost, &StudySurfaceHost::documentRetryRequested, this, &LernitComponentViewer::retryDocument);
    column->addWidget(d->surfaceHost, 1);
    body->addLayout(column, 1);
    body->addWidget(d->askAI->divider());
    body->addWidget(d->askAI->sideHost());
    root->addLayout(body, 1);

    d->studyBar = new StudyBar(this);
    connect(d->studyBar, &StudyBar::previousClicked, this, [this] { stepTo(previousComponent()); });
    connect(d->studyBar, &StudyBar::nextClicked, this, [this] { stepTo(nextComponent()); });
    connect(d->studyBar, &StudyBar::completionClicked, this, &LernitComponentViewer::setCompleted);
    connect(d->studyBar, &StudyBar::searchTermEdited, this, [this](const QString &term) {
        d->searchTerm = term;
        applySearchTerm();
    });
    connect(d->studyBar, &StudyBar::searchSubmitted, this, [this] {
        if (d->pageView)
            d->pageView->showNextMatch();
    });
    root->addWidget(d->studyBar);
}

void LernitComponentViewer::setInitialAISheetHeight(AskAISheetHeight sheetHeight)
{
    d->askAI->setInitialSheetHeight(sheetHeight);
}
const catalogue::LernitComponent &LernitComponentViewer::component() const
{
    return d->component;
}
const std::optional<ComponentStudyContext> &LernitComponentViewer::context() const
{
    return d->context;
}
const catalogue::LernitComponent &LernitComponentViewer::current() const
{
    return d->current;
}
const std::optional<QUrl> &LernitComponentViewer::currentLocalURL() const
{
    return d->currentLocalURL;
}
const std::optional<learning::LearningAnchor> &LernitComponentViewer::initialAnchor() const
{
    return d->initialAnchor;
}
AIStudyContext *LernitComponentViewer::aiStudy() const
{
    return d->aiStudy;
}

DocumentStudyLoader *LernitComponentViewer::documentLoader() const
{
    return d->documentLoader;
}

std::optional<learning::ComponentLearningPosition> LernitComponentViewer::savedPosition() const
{
    return d->records.savedPosition(d->context, d->current);
}

std::optional<qsizetype> LernitComponentViewer::currentIndex() const
{
    if (!d->context)
        return std::nullopt;
    const QList<catalogue::LernitComponent> &list = d->context->orderedComponents;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == d->current.id)
            return i;
    }
    return std::nullopt;
}

std::optional<catalogue::LernitComponent> LernitComponentViewer::previousComponent() const
{
    const std::optional<qsizetype> index = currentIndex();
    if (!index || *index == 0)
        return std::nullopt;
    return d->context->orderedComponents.at(*index - 1);
}

std::optional<catalogue::LernitComponent> LernitComponentViewer::nextComponent() const
{
    const std::optional<qsizetype> index = currentIndex();
    if (!index || *index + 1 >= d->context->orderedComponents.size())
        return std::nullopt;
    return d->context->orderedComponents.at(*index + 1);
}

learning::LearningAnchor LernitComponentViewer::currentAnchor() const
{
    return d->records.currentAnchor(d->context, d->current);
}

bool LernitComponentViewer::isBookmarkSet() const
{
    return d->records.isBookmarkSet(d->context, d->current);
}
bool LernitComponentViewer::isCompletionShown() const
{
    return d->records.isCompletionShown(d->context, d->current);
}
bool LernitComponentViewer::showsAI() const
{
    return d->askAI->showsAI();
}

void LernitComponentViewer::setShowsAI(bool shows)
{
    d->askAI->setShowsAI(shows);
}

AskAISheetHeight LernitComponentViewer::aiSheetHeight() const
{
    return d->askAI->sheetHeight();
}

void LernitComponentViewer::setAISheetHeight(AskAISheetHeight sheetHeight)
{
    d->askAI->setSheetHeight(sheetHeight);
}

std::optional<qint64> LernitComponentViewer::navigationPage() const
{
    return d->navigationPage;
}
quint64 LernitComponentViewer::navigationToken() const
{
    return d->navigationToken;
}
int LernitComponentViewer::viewerWidth() const
{
    return d->askAI->viewerWidth();
}
const QString &LernitComponentViewer::searchTerm() const
{
    return d->searchTerm;
}
bool LernitComponentViewer::showsSearchField() const
{
    return d->showsSearchField;
}

void LernitComponentViewer::toggleBookmark()
{
    d->records.toggleBookmark(d->context, d->current);
    refreshControls();
}

void LernitComponentViewer::setCompleted(bool shownCompletion)
{
    d->records.setCompleted(d->context, d->current, shownCompletion);
    refreshControls();
}

void LernitComponentViewer::stepTo(std::optional<catalogue::LernitComponent> target)
{
    switchComponent(std::move(target));
}

void LernitComponentViewer::switchComponent(std::optional<catalogue::LernitComponent> target)
{
    if (!target || !d->context)
        return;
    flushPositions();
    resetDocument();
    d->searchTerm.clear();
    d->showsSearchField = false;
    d->initialAnchor.reset();
    d->didPrepare = false;
    d->currentLocalURL.reset();
    if (const std::optional<learning::DownloadedComponentRecord> record
        = d->env.downloads.record(d->context->lernitID, target->id))
        d->currentLocalURL = d->env.downloads.localURL(*record);
    d->current = *target;
    d->aiStudy->setComponent(*target);
    d->navigationPage.reset();
    d->studyBar->setSearchTerm({});
    showSurface();
    refreshControls();
    startPreparation();
}

void LernitComponentViewer::flushPositions()
{
    d->records.flush();
}

void LernitComponentViewer::retryDocument()
{
    resetDocument();
    startPreparation();
}

void LernitComponentViewer::done()
{
    flushPositions();
    Q_EMIT dismissRequested();
    close();
}

void LernitComponentViewer::recordVideoPosition(
    const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, bool paused)
{
    d->records.recordVideoPosition(d->context, component, seconds, duration,
        paused ? StudyRecords::Report::Pause : StudyRecords::Report::Progress);
}

void LernitComponentViewer::pageChanged(qint64 page, qint64 pageCount)
{
    d->aiStudy->setCurrentPage(page);
    d->aiStudy->setPageCount(pageCount);
    d->records.recordDocumentPage(d->context, d->current, page, pageCount);
}

void LernitComponentViewer::selectionChanged(const std::optional<QString> &text, std::optional<qint64> page)
{
    if (text && page)
        d->aiStudy->setSelection(StudySelection {*text, *page});
    else
        d->aiStudy->setSelection(std::nullopt);
}

void LernitComponentViewer::followNavigationRequest()
{
    const std::optional<StudyNavigationRequest> request = d->aiStudy->navigationRequest();
    if (!request || request->place != StudyNavigationRequest::Place::Page || request->componentID != d->current.id)
        return;
    d->navigationPage = request->page;
    ++d->navigationToken;
    d->aiStudy->setNavigationRequest(std::nullopt);
    applyNavigation();
    Q_EMIT stateChanged();
}

void LernitComponentViewer::showSurface()
{
    if (d->surfaceHost->showComponent(d->current, d->currentLocalURL, videoStartAt())
        == StudySurfaceChoice::Kind::Document)
        showDocumentState();
}

std::optional<double> LernitComponentViewer::videoStartAt() const
{
    if (d->initialAnchor && d->initialAnchor->kind() == learning::LearningAnchor::Kind::VideoTimestamp
        && d->initialAnchor->componentID() == d->current.id)
        return d->initialAnchor->seconds();
    if (const std::optional<learning::ComponentLearningPosition> saved = savedPosition())
        return saved->videoResumeSeconds;
    return std::nullopt;
}

void LernitComponentViewer::resetDocument()
{
    // The loader tells its return to Idle, which takes the document from the study context.
    d->documentLoader->reset();
}

void LernitComponentViewer::documentStateChanged()
{
    const DocumentStudyLoader::State &state = d->documentLoader->state();
    if (state.phase == DocumentStudyLoader::Phase::Ready && state.document)
        d->aiStudy->setDocument(state.document, d->documentLoader->contentFingerprint());
    else
        d->aiStudy->setDocument(nullptr, std::nullopt);
    showDocumentState();
    refreshControls();
}

void LernitComponentViewer::showDocumentState()
{
    DocumentPane *pane = d->surfaceHost->documentPane();
    if (!pane)
        return;
    const DocumentStudyLoader::State &state = d->documentLoader->state();
    switch (state.phase) {
    case DocumentStudyLoader::Phase::Idle:
    case DocumentStudyLoader::Phase::Loading:
        pane->showLoading();
        return;
    case DocumentStudyLoader::Phase::Failed:
        pane->showFailure(state.message);
        return;
    case DocumentStudyLoader::Phase::Ready:
        break;
    }
    if (!d->pageView) {
        d->pageView = new DocumentStudyViewer(pane);
        d->pageView->setObjectName(QStringLiteral("component-pdf-viewer"));
        connect(d->pageView, &DocumentStudyViewer::pageChanged, this, [this](int page, int pageCount) {
            // A page of a document that is no longer the loaded one belongs to nobody.
            if (d->pageView->document() == d->documentLoader->state().document)
                pageChanged(page, pageCount);
        });
        connect(d->pageView, &DocumentStudyViewer::selectionChanged, this, [this](const QString &text, int page) {
            if (text.isEmpty() || page < 1)
                selectionChanged(std::nullopt, std::nullopt);
            else
                selectionChanged(text, page);
        });
        pane->installEventFilter(this);
    }
    d->pageView->setSearchTerm(d->searchTerm);
    d->pageView->setPageControlsOffset(0);
    updateThumbnails();
    d->pageView->setDocument(state.document, documentStartPage());
    pane->showDocument(d->pageView);
}

std::optional<int> LernitComponentViewer::documentStartPage() const
{
    if (d->initialAnchor && d->initialAnchor->kind() == learning::LearningAnchor::Kind::DocumentPage
        && d->initialAnchor->componentID() == d->current.id)
        return int(d->initialAnchor->page());
    if (const std::optional<learning::ComponentLearningPosition> saved = savedPosition(); saved && saved->documentPage)
        return int(*saved->documentPage);
    return std::nullopt;
}

void LernitComponentViewer::updateThumbnails()
{
    const DocumentPane *documentPane = d->surfaceHost->documentPane();
    if (!d->pageView || !documentPane)
        return;
    // A desktop window is always of the regular size class.
    const QSize pane = documentPane->size();
    const bool shown = pane.width() >= 680 && pane.height() >= 400;
    d->pageView->setThumbnails(
        shown ? DocumentStudyViewer::Thumbnails::Shown : DocumentStudyViewer::Thumbnails::Hidden);
}

bool LernitComponentViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->surfaceHost->documentPane() && event->type() == QEvent::Resize)
        updateThumbnails();
    return QWidget::eventFilter(watched, event);
}

void LernitComponentViewer::applySearchTerm()
{
    if (d->pageView)
        d->pageView->setSearchTerm(d->searchTerm);
    Q_EMIT stateChanged();
}

void LernitComponentViewer::applyNavigation()
{
    if (d->pageView && d->navigationPage)
        d->pageView->goToPage(int(*d->navigationPage));
}

void LernitComponentViewer::startPreparation()
{
    if (!d->context)
        return;
    if (!d->didPrepare || !savedPosition())
        d->records.recordOpened(*d->context, d->current);
    d->didPrepare = true;
    refreshControls();
    if (!d->current.isPDF())
        return;
    loadDocument();
}

void LernitComponentViewer::loadDocument()
{
    const std::optional<QUrl> remote = d->current.downloadURL ? d->current.downloadURL : d->current.streamURL;
    d->documentLoader->load(d->currentLocalURL, remote);
}

void LernitComponentViewer::refreshControls()
{
    const bool hasContext = d->context.has_value();
    d->titleLabel->setText(d->current.displayTitle());
    setWindowTitle(d->current.displayTitle());

    d->header->setVisible(hasContext);
    d->studyBar->setVisible(hasContext);
    d->bookmarkButton->setVisible(hasContext);
    d->askAIButton->setVisible(hasContext && d->askAI->isAvailable());
    if (hasContext) {
        const std::optional<qsizetype> index = currentIndex();
        const qsizetype count = d->context->orderedComponents.size();
        d->header->setContent(d->current.symbolName(),
            texts::headerTitle(d->context->lernitTitle, d->context->courseTitle.value_or(QString())),
            index && count > 1 ? texts::positionOf(*index + 1, count) : QString());

        const bool set = isBookmarkSet();
        d->bookmarkButton->setSymbol(set ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
        d->bookmarkButton->setColor(set ? ui::NamedColor::VAccentText : ui::NamedColor::VInkSecondary);
        d->bookmarkButton->setAccessibleName(set ? texts::removeBookmark() : texts::bookmarkThisPlace());
        d->bookmarkButton->setAccessibleDescription(currentAnchor().title());

        d->studyBar->setComplete(isCompletionShown());
        d->studyBar->setStepsEnabled(previousComponent().has_value(), nextComponent().has_value());
        d->studyBar->setSearchFieldShown(d->showsSearchField && d->current.isPDF());
        d->studyBar->setSearchTerm(d->searchTerm);
    }
    const bool showsAI = this->showsAI();
    d->askAIButton->setColor(showsAI ? ui::NamedColor::VAccentText : ui::NamedColor::VInkSecondary);
    d->askAIButton->setAccessibleDescription(showsAI ? texts::askAIOpen() : texts::askAIClosed());
    d->searchButton->setVisible(
        d->current.isPDF() && d->documentLoader->state().phase == DocumentStudyLoader::Phase::Ready);
    Q_EMIT stateChanged();
}

void LernitComponentViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!d->shownOnce) {
        d->shownOnce = true;
        startPreparation();
    }
}

void LernitComponentViewer::hideEvent(QHideEvent *event)
{
    flushPositions();
    QWidget::hideEvent(event);
}

void LernitComponentViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->askAI->viewerResized(event->size());
}

} // namespace study
