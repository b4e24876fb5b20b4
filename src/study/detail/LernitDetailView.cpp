/*
 * Builds the Lernit page from its sections and keeps them in step with the model and the shared
 * stores. Clicks go to the model; changes in the model or a store come back as signals that are
 * gathered into one queued refresh, which reads everything afresh. Errors, the removal question
 * and the component viewer are instead handled directly when the model signals them. The sections
 * are made once and moved between a one-column and a two-column arrangement as the width changes,
 * while the cover image is made anew. Showing and hiding the page start and end the model's
 * appearance work.
 */
#include "LernitDetailView.h"

#include "BrevixSection.h"
#include "LernitAboutSection.h"
#include "LernitContentSection.h"
#include "LernitDetailModel.h"
#include "LernitDetailTexts.h"
#include "LernitHeaderView.h"
#include "LernitStudyRules.h"
#include "LernitStudySection.h"
#include "PrimaryStudyArea.h"
#include "SavedDetailsToggle.h"
#include "account/AuthenticationStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "screens/CertificateCard.h"
#include "screens/QuizAvailableCard.h"
#include "study/viewer/FullWindowCover.h"
#include "ui/DynamicTypeSize.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/LernitImage.h"
#include "ui/views/PageBar.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/ShareSheet.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/TextLinkButton.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

namespace study {

using ui::NamedColor;

namespace {

constexpr int wideSideColumn = 360;
constexpr int wideMainColumn = 650;
// The side column, the gap and the main column need 360 + 28 + 650 = 1038, so they fit within this
// maximum with 42 to spare.
constexpr int wideMaximum = 1080;
constexpr int singleMaximum = 680;
constexpr int wideSpacing = 28;

// Sets the margins to zero explicitly because a new layout otherwise takes them from the style,
// which would add to the page's own padding.
QVBoxLayout *plainColumn(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

// The order matters: the sections must exist before arrange() places them, and arrange() must have
// made the cover and the host before the first refresh() fills them. The model is a child of the
// page and is built first because several sections take a reference to it.
LernitDetailView::LernitDetailView(Stores stores, StudyNavigator &navigator, const catalogue::Lernit &lernit,
    const QString &backButtonLabel, std::optional<LernitCourseContext> courseContext,
    std::optional<qint64> resumeComponentID, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_backButtonLabel(backButtonLabel), m_navigator(navigator),
      m_model(new LernitDetailModel(stores, lernit, std::move(courseContext), resumeComponentID, this))
{
    setObjectName(QStringLiteral("lernit-detail-") + QString::number(lernit.id()));
    auto *layout = plainColumn(this, 0);
    buildBar();
    layout->addWidget(m_bar);
    ui::addDivider(layout, this);
    // The extra 64 is the wide side padding, 32 on both sides, so the content itself can still
    // reach 1080.
    m_scroll = new ui::ScreenScrollArea(wideMaximum + 64, this);
    m_scroll->setObjectName(QStringLiteral("lernit-scroll"));
    m_scroll->setAccessibleName(lernit.title());
    // The threshold lies two viewport heights before the end: with a maximum of 3000 and a
    // viewport 800 high, rows are asked for from 1400 onwards.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Near the end of the made rows: make the next batch before the learner gets there.
        if (value >= m_scroll->verticalScrollBar()->maximum() - 2 * m_scroll->viewport()->height())
            m_content->showMoreRows();
    });
    layout->addWidget(m_scroll, 1);

    QWidget *column = m_scroll->columnWidget();
    m_header = new LernitHeaderView(column);
    m_studyArea = new PrimaryStudyArea(*m_model, column);
    connect(m_studyArea, &PrimaryStudyArea::noteRequested, this, &LernitDetailView::presentNoteEditor);
    // The slot keeps its place in the page while refreshCertificate() swaps the card inside it, so
    // a change of card needs no new arrangement.
    m_certificateSlot = new QWidget(column);
    m_certificateSlot->setObjectName(QStringLiteral("lernit-certificate-slot"));
    plainColumn(m_certificateSlot, 0);
    m_about = new LernitAboutSection(column);
    m_brevixes = new BrevixSection(column);
    connect(m_brevixes, &BrevixSection::brevixOpened, this, [this](const QUrl &url) { m_model->openWebPage(url); });
    m_divider = new ui::RoundedSurface(NamedColor::VDivider, 0, column);
    m_divider->setFixedHeight(1);
    m_content = new LernitContentSection(*m_model, column);
    connect(m_content, &LernitContentSection::signInRequested, this, &LernitDetailView::presentAccount);
    m_study = new LernitStudySection(*m_model, column);
    connect(m_study, &LernitStudySection::noteRequested, this, &LernitDetailView::presentNoteEditor);
    m_savedToggle = new SavedDetailsToggle(column);
    connect(m_savedToggle, &QAbstractButton::clicked, this, [this] { m_model->toggleSavedDetails(); });

    // These two can arrive in bursts and share the queued refresh; the three below open or close
    // something and run directly.
    connect(m_model, &LernitDetailModel::detailChanged, this, &LernitDetailView::scheduleRefresh);
    connect(m_model, &LernitDetailModel::componentsChanged, this, &LernitDetailView::scheduleRefresh);
    connect(m_model, &LernitDetailModel::errorMessageChanged, this, &LernitDetailView::showErrorAlert);
    connect(m_model, &LernitDetailModel::selectedComponentChanged, this, &LernitDetailView::presentComponentViewer);
    connect(m_model, &LernitDetailModel::removeConfirmationRequested, this, &LernitDetailView::confirmRemoval);
    connectStores();
    arrange();
    refresh();
}

LernitDetailView::~LernitDetailView()
{
    // A cover lives in the window, not in the page: it goes with the page that presented it.
    delete m_viewerCover.data();
}

ui::AlertDialog *LernitDetailView::errorAlert() const
{
    return m_alert;
}

ui::AlertDialog *LernitDetailView::removeConfirmation() const
{
    return m_removeConfirmation;
}

// Must run before the bar is added to the layout, since it makes it. The share button gets its
// fixed texts here; the bookmark's symbol, colour and label depend on state and are set by
// refresh().
void LernitDetailView::buildBar()
{
    m_bar = new ui::PageBar(LernitDetailTexts::pageTitle(), m_backButtonLabel, QStringLiteral("lernit"), this);
    m_bar->backButton()->setAccessibleName(m_backButtonLabel);
    m_bookmark = new ui::SymbolButton(QStringLiteral("bookmark"), 20, NamedColor::VInkSecondary, QSize(40, 40), m_bar);
    m_bookmark->setObjectName(QStringLiteral("lernit-bookmark-button"));
    connect(m_bookmark, &QAbstractButton::clicked, this, [this] { m_model->toggleBookmark(); });
    m_bar->addTrailing(m_bookmark);
    m_share = new ui::SymbolButton(
        QStringLiteral("square.and.arrow.up"), 20, NamedColor::VAccentText, QSize(40, 40), m_bar);
    m_share->setObjectName(QStringLiteral("lernit-share-button"));
    m_share->setAccessibleName(LernitDetailTexts::shareLabel());
    m_share->setToolTip(LernitDetailTexts::shareLabel());
    connect(m_share, &QAbstractButton::clicked, this, &LernitDetailView::share);
    m_bar->addTrailing(m_share);
}

void LernitDetailView::connectStores()
{
    const StudyEnvironment &env = m_model->environment();
    // One handler serves all the stores because refresh() reads the whole state and need not know
    // which signal came. Passing the page as context ends the connections with it, which matters
    // as the stores outlive the page.
    const auto later = [this] { scheduleRefresh(); };
    connect(&env.offline, &learning::OfflineLibrary::recordsChanged, this, later);
    connect(&env.offline, &learning::OfflineLibrary::downloadingIDsChanged, this, later);
    connect(&env.offline, &learning::OfflineLibrary::coverIDsChanged, this, later);
    connect(&env.offline, &learning::OfflineLibrary::failedCoverIDsChanged, this, later);
    connect(&env.learning, &learning::LearningStore::recordsChanged, this, later);
    connect(&env.positions, &learning::LearningPositionStore::positionsChanged, this, later);
    connect(&env.downloads, &learning::ComponentDownloadStore::recordsChanged, this, later);
    connect(&env.downloads, &learning::ComponentDownloadStore::downloadingIDsChanged, this, later);
    connect(&env.authentication, &account::AuthenticationStore::phaseChanged, this, later);
    connect(&env.authentication, &account::AuthenticationStore::enrolmentsChanged, this, later);
}

void LernitDetailView::scheduleRefresh()
{
    // Gathers a burst into one pass: three store signals in a row queue a single refresh. Because
    // the call is queued on the page, it is dropped if the page is deleted first.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &LernitDetailView::refresh, Qt::QueuedConnection);
}

void LernitDetailView::refresh()
{
    // Cleared before the work, so that a change signalled during this pass queues another one
    // instead of being lost.
    m_refreshPending = false;
    // The fetched details once they are there, otherwise the Lernit the page was opened with, so
    // the page has content from the first pass on.
    const catalogue::Lernit &lernit = m_model->displayedLernit();
    m_bookmark->setSymbol(m_model->isBookmarked() ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
    m_bookmark->setColor(m_model->isBookmarked() ? NamedColor::VAccentText : NamedColor::VInkSecondary);
    m_bookmark->setAccessibleName(LernitDetailTexts::bookmarkLabel(m_model->isBookmarked()));
    m_bookmark->setToolTip(m_bookmark->accessibleName());
    // Without a web address there is nothing to share, and share() checks the same condition
    // again.
    m_share->setVisible(lernit.webURL().has_value());

    m_header->setLernit(lernit, m_model->didAttemptDetail());
    m_studyArea->refresh();
    refreshCertificate();
    m_about->setDescription(lernit.displayDescription());
    m_about->setVisible(!lernit.displayDescription().isEmpty());
    m_brevixes->setURLs(lernit.brevixURLs());
    m_brevixes->setVisible(!lernit.brevixURLs().isEmpty());
    m_content->refresh();
    m_study->refresh();
    m_savedToggle->setState(m_model->isSaved(), m_model->isDownloadingCover(), m_model->coverDownloadFailed());
    refreshCover();
}

void LernitDetailView::refreshCertificate()
{
    const account::AuthenticationStore &authentication = m_model->environment().authentication;
    const qint64 id = m_model->displayedLernit().id();
    const std::optional<catalogue::LernitCertificate> certificate = authentication.certificateForLernit(id);
    const std::optional<QUrl> quizURL = authentication.quizURLForLernit(id);
    const LernitStudyRules::CertificateBlock block
        = LernitStudyRules::certificateBlock(certificate, quizURL, m_model->isEnrolled());
    // Rebuilt only when what it shows changed.
    QString key = QString::number(int(block));
    if (certificate)
        key += QStringLiteral("|%1|%2|%3|%4")
                   .arg(certificate->passed)
                   .arg(certificate->quizScore.value_or(-1))
                   .arg(certificate->hash.value_or(QString()))
                   .arg(certificate->obtainedAt.value_or(QDateTime()).toString(Qt::ISODate));
    key += QLatin1Char('|') + quizURL.value_or(QUrl()).toString();
    // A key holds at least the block number and a bar, so it differs from an empty one and the
    // first pass gets beyond this test.
    if (key == m_certificateKey)
        return;
    m_certificateKey = key;
    QLayout *slot = m_certificateSlot->layout();
    // A layout item does not own its widget, so the card and the item are deleted separately.
    while (QLayoutItem *item = slot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The card keeps this callback; the guarded pointer turns a call after the model's end into
    // nothing.
    const QPointer<LernitDetailModel> model(m_model);
    const auto open = [model](const QUrl &url) {
        if (model)
            model->openWebPage(url);
    };
    QWidget *card = nullptr;
    // The dereferences below are unchecked: certificateBlock() must choose a certificate block
    // only with a certificate, and the invitation only with a quiz address.
    switch (block) {
    case LernitStudyRules::CertificateBlock::Certificate:
    case LernitStudyRules::CertificateBlock::CertificateWithQuiz:
        card = new screens::CertificateCard(*certificate, screens::CertificateCard::Scope::lernit(),
            block == LernitStudyRules::CertificateBlock::CertificateWithQuiz ? quizURL : std::nullopt, open,
            m_certificateSlot);
        card->setObjectName(QStringLiteral("lernit-certificate"));
        break;
    case LernitStudyRules::CertificateBlock::QuizInvitation:
        card = new screens::QuizAvailableCard(
            screens::QuizAvailableCard::Level::lernit(), [open, url = *quizURL] { open(url); }, m_certificateSlot);
        card->setObjectName(QStringLiteral("lernit-quiz"));
        break;
    case LernitStudyRules::CertificateBlock::None:
        break;
    }
    if (card)
        slot->addWidget(card);
    // Hiding the empty slot also removes the spacing the column would give it.
    m_certificateSlot->setVisible(card != nullptr);
}

void LernitDetailView::refreshCover()
{
    const StudyEnvironment &env = m_model->environment();
    const catalogue::Lernit &lernit = m_model->displayedLernit();
    // The local file is asked for only when the library lists a cover for this id; otherwise the
    // image is given no local address.
    const std::optional<QUrl> local = env.offline.coverIDs().contains(lernit.id())
        ? std::optional<QUrl>(env.offline.coverURL(lernit.id()))
        : std::nullopt;
    // With the same image address the existing widget stays and just its local file is exchanged,
    // for instance when a cover download ends. A new address needs a new widget.
    if (m_cover && m_coverImageURL == lernit.imageURL()) {
        if (local != m_coverLocalURL) {
            m_coverLocalURL = local;
            m_cover->setLocalURL(local);
        }
        return;
    }
    m_coverLocalURL = local;
    m_coverImageURL = lernit.imageURL();
    auto *cover = new ui::LernitImage(lernit, local, m_coverHeight, 18, 40, m_scroll->columnWidget(), &env.covers);
    cover->setObjectName(QStringLiteral("lernit-cover"));
    if (m_cover) {
        // replaceWidget() puts the new cover in the old one's position, whichever column holds it,
        // and hands back the old layout item, which the caller must delete. The old widget is not
        // part of that item and is deleted on its own.
        delete m_cover->parentWidget()->layout()->replaceWidget(m_cover, cover);
        delete m_cover;
    }
    m_cover = cover;
}

// Chooses between one and two columns and rebuilds the host when the choice or the cover height
// changes. Called on construction, on each resize and on showing, so it must stay cheap when
// nothing has changed.
void LernitDetailView::arrange()
{
    const bool usesWide = LernitStudyRules::usesWideLayout(true, ui::currentDynamicTypeSize());
    // Before the first layout the viewport may have no width yet; the page's own width serves
    // until then.
    const int available = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width();
    // Compares what is left after the padding: a viewport of 1000 offers 936.
    const bool wideFits = usesWide && available - 2 * 32 >= LernitStudyRules::wideLayoutMinimumWidth;
    const Arrangement arrangement = wideFits ? Arrangement::Wide : Arrangement::SingleColumn;
    const int coverHeight = wideFits ? 228 : (usesWide ? 220 : 168);
    m_sidePadding = usesWide ? 32 : 20;
    m_scroll->setMargins(12, m_sidePadding, 32);
    // These two values settle all that follows. The padding changes between 20 and 32 only with
    // usesWide, and in one column that also moves the cover height between 168 and 220, so no
    // change of padding slips past.
    if (m_arrangedAs == arrangement && coverHeight == m_coverHeight)
        return;
    m_arrangedAs = arrangement;
    m_arrangement = arrangement;
    m_coverHeight = coverHeight;
    // The padding lies inside the column, so it is added to the limit: 1080 + 64 = 1144 for two
    // columns, 680 + 64 = 744 or 680 + 40 = 720 for one.
    m_scroll->columnWidget()->setMaximumWidth((wideFits ? wideMaximum : singleMaximum) + 2 * m_sidePadding);

    // The cover's height is fixed when it is made: a new arrangement gets a new one.
    delete m_cover;
    // With the pointer cleared, refreshCover() neither reuses nor replaces a cover; it makes one
    // at the new height and leaves placing it to the code below.
    m_cover = nullptr;
    m_coverImageURL.reset();
    refreshCover();

    QWidget *host = new QWidget(m_scroll->columnWidget());
    host->setObjectName(QStringLiteral("lernit-page-content"));
    if (wideFits) {
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(wideSpacing);
        auto *side = new QWidget(host);
        side->setObjectName(QStringLiteral("lernit-side-column"));
        side->setFixedWidth(wideSideColumn);
        auto *sideColumn = plainColumn(side, 16);
        sideColumn->addWidget(m_cover);
        sideColumn->addWidget(m_studyArea);
        sideColumn->addWidget(m_savedToggle);
        sideColumn->addStretch(1);
        row->addWidget(side, 0, Qt::AlignTop);
        auto *main = new QWidget(host);
        main->setObjectName(QStringLiteral("lernit-main-column"));
        main->setMaximumWidth(wideMainColumn);
        auto *mainColumn = plainColumn(main, 18);
        // The list needs one element type, hence the casts. Adding a section to the new layout
        // also moves it out of the old host.
        for (QWidget *section : {static_cast<QWidget *>(m_header), m_certificateSlot, static_cast<QWidget *>(m_about),
                 static_cast<QWidget *>(m_brevixes), m_divider, static_cast<QWidget *>(m_content),
                 static_cast<QWidget *>(m_study)})
            mainColumn->addWidget(section);
        mainColumn->addStretch(1);
        row->addWidget(main, 1, Qt::AlignTop);
    } else {
        // In one column the cover and study area join the reading order, and the saved-details
        // toggle goes to the very end.
        auto *column = plainColumn(host, 16);
        for (QWidget *section : {static_cast<QWidget *>(m_cover), static_cast<QWidget *>(m_header),
                 static_cast<QWidget *>(m_studyArea), m_certificateSlot, static_cast<QWidget *>(m_about),
                 static_cast<QWidget *>(m_brevixes), m_divider, static_cast<QWidget *>(m_content),
                 static_cast<QWidget *>(m_study), static_cast<QWidget *>(m_savedToggle)})
            column->addWidget(section);
    }
    // Must come after the sections have moved: the old host deletes whatever is still its child.
    // The stretch is added once, with the first host, and later hosts take that one's place.
    if (m_host) {
        delete m_scroll->column()->replaceWidget(m_host, host);
        delete m_host;
    } else {
        m_scroll->column()->addWidget(host);
        m_scroll->column()->addStretch(1);
    }
    m_host = host;
    host->show();
}

void LernitDetailView::resizeEvent(QResizeEvent *event)
{
    ui::RoundedSurface::resizeEvent(event);
    // Dragging the window edge usually ends at the early return in arrange(); the page is rebuilt
    // when the width crosses the threshold.
    arrange();
}

void LernitDetailView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // A spontaneous event comes from the window system, such as a window restored after being
    // minimised, and does not count as a new appearance. hideEvent() makes the same distinction,
    // which keeps prepare() and disappear() paired.
    if (event->spontaneous())
        return;
    arrange();
    m_model->prepare();
}

void LernitDetailView::hideEvent(QHideEvent *event)
{
    ui::RoundedSurface::hideEvent(event);
    if (!event->spontaneous())
        m_model->disappear();
}

void LernitDetailView::showErrorAlert()
{
    // The model's message governs the alert: clearing it closes the alert, and finishing the alert
    // clears it.
    if (!m_model->errorMessage()) {
        if (m_alert)
            m_alert->close();
        return;
    }
    const QString message = *m_model->errorMessage();
    if (!m_alert) {
        m_alert = ui::AlertDialog::alert(this, QStringLiteral("lernit-error-alert"), LernitDetailTexts::alertTitle(),
            QString(), LernitDetailTexts::ok());
        const QPointer<LernitDetailModel> model(m_model);
        // Connected once, when the alert is made; a further error while the alert exists changes
        // its text without adding a second handler.
        connect(m_alert, &QDialog::finished, this, [model] {
            if (model)
                model->setErrorMessage(std::nullopt);
        });
    }
    m_alert->setMessage(message.isEmpty() ? LernitDetailTexts::alertFallbackMessage() : message);
    m_alert->open();
}

void LernitDetailView::confirmRemoval()
{
    // While a confirmation exists, another request is ignored, so questions do not pile up.
    if (m_removeConfirmation)
        return;
    auto *dialog = ui::AlertDialog::confirmation(this, QStringLiteral("lernit-remove-confirmation"),
        LernitDetailTexts::removeTitle(), LernitDetailTexts::removeMessage(), LernitDetailTexts::removeButton(),
        ui::AlertDialog::Confirm::Destructive, LernitDetailTexts::cancel());
    dialog->confirmButton()->setObjectName(QStringLiteral("lernit-remove-confirm-button"));
    dialog->dismissButton()->setObjectName(QStringLiteral("lernit-remove-cancel-button"));
    const QPointer<LernitDetailModel> model(m_model);
    // Only confirming is connected to the model, so cancelling leaves the saved details as they
    // are.
    connect(dialog, &ui::AlertDialog::confirmed, this, [model] {
        if (model)
            model->removeSavedDetails();
    });
    m_removeConfirmation = dialog;
    dialog->open();
}

void LernitDetailView::presentNoteEditor()
{
    if (!m_navigator.canOpenNotes())
        return;
    // The page keeps to one editor: a second request, from either note button, brings the open one
    // forward and does not build a new request.
    if (m_noteEditor) {
        m_noteEditor->raise();
        m_noteEditor->activateWindow();
        return;
    }
    QWidget *editor = m_navigator.noteEditor(m_model->noteEditorRequest(), window());
    if (!editor)
        return;
    m_noteEditor = editor;
    editor->show();
}

void LernitDetailView::presentAccount()
{
    // The page passes itself as presenter; where no account sheet can be presented, the request
    // has no effect.
    if (m_navigator.canPresentAccount())
        m_navigator.presentAccount(this);
}

// Makes the screen follow the model's selection: a selected component opens a cover, no selection
// removes it. A change of selection while a cover is up leaves that cover in place.
void LernitDetailView::presentComponentViewer()
{
    const std::optional<catalogue::LernitComponent> &component = m_model->selectedComponent();
    if (!component) {
        QWidget *cover = m_viewerCover.data();
        // Cleared before the delete, because destroyed calls closeComponent() and may lead back
        // here; that inner call then finds no cover to delete again.
        m_viewerCover.clear();
        delete cover;
        return;
    }
    if (m_viewerCover)
        return;
    const ComponentViewerRequest request {*component, m_model->localURL(*component), m_model->studyContext()};
    QWidget *viewer = m_navigator.componentViewer(request, m_model->environment());
    if (!viewer) {
        // Drops the selection when no viewer could be made, so the model does not go on holding a
        // component that is not on screen.
        m_model->closeComponent();
        return;
    }
    presentFullWindowCover(viewer, this);
    m_viewerCover = viewer;
    const QPointer<LernitDetailModel> model(m_model);
    // Catches the learner closing the cover, which deletes it without the model being asked.
    // Reporting it back clears the selection, so that the component can be opened again.
    connect(viewer, &QObject::destroyed, this, [this, model] {
        m_viewerCover.clear(); // it is being destroyed already
        if (model)
            model->closeComponent();
    });
}

void LernitDetailView::share()
{
    const std::optional<QUrl> url = m_model->displayedLernit().webURL();
    if (!url)
        return;
    auto *sheet = new ui::ShareSheet(QVariantList {*url}, {}, window());
    sheet->setObjectName(QStringLiteral("lernit-share-sheet"));
    sheet->setWindowTitle(m_model->displayedLernit().displayTitle());
    // The sheet belongs to the window and deletes itself on closing, so the page keeps no pointer
    // to it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
}

} // namespace study
