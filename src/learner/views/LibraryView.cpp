/*
 * Shows one Library section at a time under a fixed header, and opens what the learner picks
 * there: a page, a viewer over the window, or a note editor. A section arrives from the picker or
 * from the router, passes through setSelectedSection() and ends in rebuild(), which replaces the
 * whole body. Changes in the stores schedule the same rebuild. Removals take a longer path: a row
 * sets a pending item in the model, the model's signal calls showDialogs(), and the answer goes
 * back to the model.
 */
#include "LibraryView.h"

#include "LibrarySectionPicker.h"
#include "catalogue/CatalogStore.h"
#include "core/DetachedTasks.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "screens/ScreenScaffold.h"
#include "study/common/StudyEnvironment.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "study/viewer/FullWindowCover.h"
#include "ui/DynamicTypeSize.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/VarnelLogo.h"

#include <QBoxLayout>
#include <QMenu>
#include <QShowEvent>

namespace learner {

LibraryView::LibraryView(Stores stores, study::StudyNavigator &navigator, QWidget *parent)
    : ui::RoundedSurface(ui::NamedColor::VCanvas, 0, parent), m_stores(stores), m_navigator(navigator),
      m_model(
          new LibraryModel({stores.catalog, stores.offline, stores.learning, stores.downloads, stores.bookmarks}, this))
{
    setObjectName(QStringLiteral("library-view"));
    setAccessibleName(tr("Library"));
    setWindowTitle(tr("Library"));
    // The header doubles as the picker bar: the picker sits beside the section's title.
    auto *screenHeader = new ui::ScreenHeader(tr("Library"), this);
    screenHeader->setObjectName(QStringLiteral("library-section-picker"));
    screenHeader->title()->setObjectName(QStringLiteral("library-screen-title"));
    screenHeader->addLeading(new ui::VarnelLogo(ui::VarnelLogo::Form::Compact, screenHeader));
    // The same value pads the header and the scrolled column, so their edges line up.
    const int side = isRegularWidth() ? 32 : 20;
    screenHeader->setSidePadding(side);
    // The text size is read once, here: the picker keeps this form for as long as it lives.
    m_picker = new LibrarySectionPicker(ui::isAccessibilitySize(ui::currentDynamicTypeSize())
            ? LibrarySectionPicker::Form::Menu
            : LibrarySectionPicker::Form::Segmented,
        screenHeader);
    screenHeader->setAccessory(m_picker, 560);
    connect(m_picker, &LibrarySectionPicker::sectionChosen, this, &LibraryView::setSelectedSection);

    m_scroll = screens::buildScreenScaffold(this, screenHeader, QStringLiteral("library-scroll"));
    m_scroll->setMargins(18, side, 18);
    QWidget *content = m_scroll->columnWidget();
    m_column = m_scroll->column();
    m_column->setSpacing(14);
    auto *header = new QWidget(content);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    m_title = new ui::ClampedText(QString(), header);
    m_title->setObjectName(QStringLiteral("library-title"));
    m_title->setFont(ui::VarnelTheme::font(24, QFont::Bold));
    m_title->setColor(ui::NamedColor::VInk);
    m_title->setRole(ui::ClampedText::Role::Heading);
    headerLayout->addWidget(m_title);
    m_description = new ui::ClampedText(QString(), header);
    m_description->setObjectName(QStringLiteral("library-description"));
    m_description->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded));
    m_description->setColor(ui::NamedColor::VInkSecondary);
    headerLayout->addWidget(m_description);
    m_column->addWidget(header);
    // The column now holds the heading at index 0 and the stretch at index 1. rebuild() inserts
    // the first body at index 1, between them, so adding a widget above the body means changing
    // that index too.
    m_column->addStretch(1);

    // Stores ask for a rebuild through m_rebuild instead of calling rebuild() directly; rebuild()
    // reports back with done().
    const auto scheduleRebuild = [this] { m_rebuild.schedule(); };
    connect(&stores.learning, &learning::LearningStore::recordsChanged, this, scheduleRebuild);
    connect(&stores.catalog, &catalogue::CatalogStore::lernitsChanged, this, scheduleRebuild);
    connect(&stores.offline, &learning::OfflineLibrary::recordsChanged, this, scheduleRebuild);
    connect(&stores.offline, &learning::OfflineLibrary::coverIDsChanged, this, scheduleRebuild);
    connect(&stores.downloads, &learning::ComponentDownloadStore::recordsChanged, this, scheduleRebuild);
    connect(&stores.bookmarks, &learning::AnchoredBookmarkStore::bookmarksChanged, this, scheduleRebuild);
    connect(&stores.router, &ui::AppRouter::pendingLibrarySectionChanged, this, &LibraryView::takePendingSection);
    // All three signals lead to one method, which reads the model to decide what to show.
    connect(m_model, &LibraryModel::pendingRemovalChanged, this, &LibraryView::showDialogs);
    connect(m_model, &LibraryModel::pendingDownloadRemovalChanged, this, &LibraryView::showDialogs);
    connect(m_model, &LibraryModel::errorMessageChanged, this, &LibraryView::showDialogs);
    // Comes last because it uses the title, the description, the scroll area and the column made
    // above.
    rebuild();
}

LibraryView::~LibraryView()
{
    // The covers and the note editor belong to the window; they stay usable without the Library.
    if (m_contextMenu)
        m_contextMenu->close();
}

// Passes on the Library's own stores, so viewers work on the same data. Designated initializers
// must follow the order in which the struct declares its members.
study::StudyEnvironment LibraryView::studyEnvironment() const
{
    return {
        .catalog = m_stores.catalog,
        .offline = m_stores.offline,
        .learning = m_stores.learning,
        .authentication = m_stores.authentication,
        .downloads = m_stores.downloads,
        .positions = m_stores.positions,
        .bookmarks = m_stores.bookmarks,
        .covers = m_stores.covers,
    };
}

QString LibraryView::sectionDescription(ui::AppRouter::LibrarySection section)
{
    switch (section) {
    case ui::AppRouter::LibrarySection::Bookmarks:
        return tr("Bookmarked Lernits and exact places, stored on this device.");
    case ui::AppRouter::LibrarySection::Details:
        return tr("Lernit descriptions and covers kept on this device, so the page still opens offline.");
    case ui::AppRouter::LibrarySection::Files:
        return tr("Videos and documents you downloaded, playable without a connection.");
    case ui::AppRouter::LibrarySection::Notes:
        return tr("Private typed and handwritten notes on this device.");
    }
    return {};
}

// Serves both the picker and the router. The picker is set first, even for an unchanged section;
// setSection() emits nothing, so this cannot loop back. The signal comes after rebuild(), so
// listeners find the new body in place.
void LibraryView::setSelectedSection(ui::AppRouter::LibrarySection section)
{
    m_picker->setSection(section);
    if (section == m_selected)
        return;
    m_selected = section;
    rebuild();
    Q_EMIT selectedSectionChanged(section);
}

void LibraryView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimized window is
    // restored. They are not a new visit to the Library.
    if (event->spontaneous())
        return;
    // Picks up a request made while the Library was hidden, which takePendingSection() left with
    // the router.
    takePendingSection();
    // Started on each visit; the number it yields is only passed on through snapshotsRefreshed.
    core::startDetached(this, LearnerLernitSources::refreshSnapshots(m_model->sources()),
        [](LibraryView *self, int stored) { Q_EMIT self->snapshotsRefreshed(stored); });
}

void LibraryView::takePendingSection()
{
    // Only the Library on screen takes the request; one that was left (and waits to be deleted)
    // must not consume it.
    if (!isVisible() || !m_stores.router.pendingLibrarySection())
        return;
    if (const auto pending = m_stores.router.takePendingLibrarySection())
        setSelectedSection(*pending);
}

// Builds a new body for m_selected and puts it in the old one's place. No row is carried over, so
// the section methods can treat their lists as fixed snapshots.
void LibraryView::rebuild()
{
    m_rebuild.done();
    m_title->setText(ui::AppRouter::rawValue(m_selected));
    m_description->setText(sectionDescription(m_selected));
    // The old body keeps the scroll position's owner alive until the new one is in place.
    QWidget *old = m_body;
    // These grids belong to the old body; makeBody() below adds those of the new one.
    m_grids.clear();
    m_body = new QWidget(m_scroll->columnWidget());
    m_body->setObjectName(QStringLiteral("library-body"));
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(makeBody(m_body));
    if (old) {
        // replaceWidget() keeps the position in the layout and returns the old layout item, which
        // the caller owns. Deleting the item does not delete the widget.
        delete m_column->replaceWidget(old, m_body);
        old->hide();
        // Out of the screen at once (nothing finds its rows any more), deleted once control is
        // back in the event loop: the row whose click led here may still be on the stack.
        old->setParent(nullptr);
        old->deleteLater();
    } else {
        m_column->insertWidget(1, m_body);
    }
}

// Does nothing when the view is not inside a navigation stack or when the navigator returns no
// page.
void LibraryView::openLernit(const catalogue::Lernit &lernit)
{
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    if (!stack)
        return;
    if (QWidget *page = m_navigator.lernitPage({lernit, tr("Back to Library"), std::nullopt, std::nullopt}))
        stack->push(page);
}

void LibraryView::openExactPlace(const learning::AnchoredBookmark &bookmark)
{
    // One cover at a time: while m_cover is set, further clicks on places or downloads are
    // ignored.
    if (m_cover)
        return;
    auto *view = new study::BookmarkedStudyView(bookmark, studyEnvironment(), m_navigator);
    study::presentFullWindowCover(view, this);
    m_cover = view;
}

void LibraryView::openDownload(const learning::DownloadedComponentRecord &record)
{
    if (m_cover)
        return;
    study::ComponentStudyContext context;
    context.lernitID = record.lernitID;
    context.lernitTitle = record.lernitTitle;
    // The viewer gets a sequence of one component, the downloaded one, with no neighbours to step
    // to.
    context.orderedComponents = {record.component};
    context.lernit = m_stores.learning.savedLernit(record.lernitID);
    QWidget *viewer = m_navigator.componentViewer(
        {record.component, m_stores.downloads.localURL(record), context}, studyEnvironment());
    // m_cover is set only after a viewer exists, so a file that gives none does not block the next
    // click.
    if (!viewer)
        return;
    study::presentFullWindowCover(viewer, this);
    m_cover = viewer;
}

// Keeps one note editor: if it is already open it is brought to the front, and no second one is
// made.
void LibraryView::openNote(const catalogue::Lernit &lernit)
{
    if (!m_navigator.canOpenNotes())
        return;
    if (m_noteEditor) {
        m_noteEditor->raise();
        m_noteEditor->activateWindow();
        return;
    }
    // A Lernit without a record opens with empty text and no drawing.
    const std::optional<learning::LernitLearningRecord> record = m_stores.learning.record(lernit.id());
    study::StudyNoteEditorRequest request;
    request.lernit = lernit;
    request.initialBodyText = record ? record->typedNote : QString();
    // The stored bytes as they are: the editor keeps ink it cannot read and hands it back.
    request.initialDrawing = record ? record->pencilDrawingData : std::nullopt;
    // The editor is given the window as its parent and can outlive the Library, so the save
    // function captures the store and the Lernit but not this view. The guarded pointer becomes
    // null if the store goes first.
    const QPointer<learning::LearningStore> store(&m_stores.learning);
    request.onSave = [store, lernit](QString text, std::optional<QByteArray> drawing) {
        return LibraryModel::saveNote(store, lernit, std::move(text), std::move(drawing));
    };
    QWidget *editor = m_navigator.noteEditor(std::move(request), window());
    if (!editor)
        return;
    m_noteEditor = editor;
    editor->show();
}

// Shows at most one dialog, in a fixed order: error, removal of details, removal of a download. A
// signal that arrives while one is open returns at once, and nothing is lost, because each handler
// calls this method again after closing. If an error and a pending download removal are both set,
// the alert comes first and the question follows it.
void LibraryView::showDialogs()
{
    if (m_dialog)
        return;
    const QPointer<LibraryView> self(this);
    if (m_model->errorMessage()) {
        m_dialog = ui::AlertDialog::alert(
            this, QStringLiteral("library-error-alert"), LibraryModel::alertTitle(), m_model->alertMessage());
        connect(m_dialog, &ui::AlertDialog::dismissed, this, [this] {
            // Cleared before the model is touched: a signal from the model can call showDialogs()
            // at once, and it would return early if m_dialog were still set.
            m_dialog = nullptr;
            m_model->setErrorMessage(std::nullopt);
            showDialogs();
        });
        m_dialog->open();
        return;
    }
    if (m_model->pendingRemovalID()) {
        m_dialog = ui::AlertDialog::confirmation(this, QStringLiteral("library-remove-details"),
            tr("Remove saved details?"), QString(), tr("Remove Saved Details"));
        connect(m_dialog, &ui::AlertDialog::confirmed, this, [this] {
            m_dialog = nullptr;
            // If the removal leaves an error message in the model, the call below shows it as the
            // next dialog.
            m_model->confirmSavedDetailsRemoval();
            showDialogs();
        });
        connect(m_dialog, &ui::AlertDialog::dismissed, this, [this] {
            m_dialog = nullptr;
            // Cancelling must clear the pending ID, or the call below would ask the same question
            // again.
            m_model->setPendingRemovalID(std::nullopt);
            showDialogs();
        });
        m_dialog->open();
        return;
    }
    if (m_model->pendingDownloadRemoval()) {
        m_dialog = ui::AlertDialog::confirmation(this, QStringLiteral("library-remove-download"),
            tr("Remove downloaded file?"), QString(), tr("Remove Download"));
        connect(m_dialog, &ui::AlertDialog::confirmed, this, [this] {
            m_dialog = nullptr;
            m_model->confirmDownloadRemoval();
            showDialogs();
        });
        connect(m_dialog, &ui::AlertDialog::dismissed, this, [this] {
            m_dialog = nullptr;
            // As above: the pending record has to go before showDialogs() looks for the next thing
            // to show.
            m_model->setPendingDownloadRemoval(std::nullopt);
            showDialogs();
        });
        m_dialog->open();
    }
}

void LibraryView::addContextMenu(QWidget *target, const QString &text, std::function<void()> action)
{
    // Without this policy the widget does not emit customContextMenuRequested.
    target->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(target, &QWidget::customContextMenuRequested, this,
        [this, target, text, action = std::move(action)](
            const QPoint &position) { showContextMenu(target, position, text, action); });
}

void LibraryView::showContextMenu(
    QWidget *target, const QPoint &position, const QString &text, std::function<void()> action)
{
    // Closes a menu that is still open, so two are not shown together.
    if (m_contextMenu)
        m_contextMenu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("library-context-menu"));
    // popup() returns while the menu is still open, so the menu is created on the heap and deletes
    // itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(QIcon(QPixmap::fromImage(ui::symbolImage(QStringLiteral("trash"), 16,
                                          ui::VarnelTheme::color(ui::NamedColor::VCoral), devicePixelRatioF()))),
        text);
    remove->setObjectName(QStringLiteral("library-context-remove"));
    // The action is captured by value, because the parameter is gone by the time the learner
    // chooses the entry.
    connect(remove, &QAction::triggered, this, [action] { action(); });
    m_contextMenu = menu;
    // popup, not exec: no nested event loop.
    menu->popup(target->mapToGlobal(position));
}

} // namespace learner
