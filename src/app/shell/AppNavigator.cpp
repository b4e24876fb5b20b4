/*
 * Answers the study screens' navigation requests by building pages, panels and dialogs over the
 * app's stores. Widgets are made anew for each request and handed to the caller. Two helpers are
 * kept between calls: the note editor factory, made in the constructor, and the deck-summary
 * adapter, made with the first Ask-AI panel and shared by later ones.
 */
#include "AppNavigator.h"

#include "AccountDestinations.h"
#include "ai/panel/AskAIPanel.h"
#include "app/AppStores.h"
#include "app/AskAIPanelParts.h"
#include "app/RunnerDeckSummaries.h"
#include "app/DocumentExtractorFactory.h"
#include "app/NoteEditorFactory.h"
#include "screens/AccountView.h"
#include "study/detail/LernitDetailView.h"

#include <QBoxLayout>
#include <QDialog>

namespace app {

AppNavigator::AppNavigator(AppStores &stores, std::function<void()> toggleSidebar)
    : m_stores(stores), m_toggleSidebar(std::move(toggleSidebar)),
      m_noteEditor(makeStudyNoteEditorFactory(stores.settings()))
{ }

// Defined here because the header only forward-declares RunnerDeckSummaries, and unique_ptr needs
// the complete type to delete it.
AppNavigator::~AppNavigator() = default;

QWidget *AppNavigator::lernitPage(const screens::LernitPageRequest &request)
{
    // Stays empty when the page is opened outside a course.
    std::optional<study::LernitCourseContext> context;
    if (request.course)
        context = study::LernitCourseContext {request.course->id, request.course->title};
    // Designated initializers must follow the order in which study::Stores declares its fields, so
    // a new store goes in at its declared place.
    const study::Stores stores {
        .catalog = m_stores.catalog(),
        .offline = m_stores.offlineLibrary(),
        .learning = m_stores.learning(),
        .authentication = m_stores.authentication(),
        .downloads = m_stores.componentDownloads(),
        .positions = m_stores.positions(),
        .bookmarks = m_stores.anchoredBookmarks(),
        .covers = m_stores.covers(),
    };
    return new study::LernitDetailView(
        stores, *this, request.lernit, request.backButtonLabel, context, request.resumeComponentID);
}

// Does not wait for the sheet: show() returns at once, and the returned pointer dangles once the
// sheet has closed and deleted itself.
QDialog *AppNavigator::presentAccount(QWidget *presenter)
{
    auto *sheet = new QDialog(presenter);
    sheet->setObjectName(QStringLiteral("account-sheet"));
    sheet->setWindowTitle(QObject::tr("Varnel account"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before show(); changing it on a visible window has no effect until it
    // is hidden and shown again.
    sheet->setModal(true);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *account
        = new screens::AccountView(&m_stores.authentication(), &m_stores.settings(), accountViewDestinations(m_stores));
    // The account view is made without a parent; adding it to the layout makes it a child of the
    // sheet, so both are deleted together.
    layout->addWidget(account);
    QObject::connect(account, &screens::AccountView::doneRequested, sheet, &QDialog::close);
    sheet->resize(720, 640);
    sheet->show();
    return sheet;
}

bool AppNavigator::hasSidebar() const
{
    return true;
}

void AppNavigator::toggleSidebar()
{
    // An empty std::function would throw here, and hasSidebar() promises a sidebar
    // unconditionally, so the constructor must be given a real callback.
    m_toggleSidebar();
}

bool AppNavigator::canPresentAccount() const
{
    return true;
}

bool AppNavigator::canOpenNotes() const
{
    return true;
}

QWidget *AppNavigator::noteEditor(study::StudyNoteEditorRequest request, QWidget *parent)
{
    // The factory uses the parent only to find the window to cover. The editor does not become its
    // child, so deleting the parent leaves the editor open.
    return m_noteEditor(std::move(request), parent);
}

bool AppNavigator::canAskAI() const
{
    return true;
}

QWidget *AppNavigator::askAIPanel(const study::AskAIPanelRequest &request, QWidget *parent)
{
    ai::panel::AskAIPanel::Inputs inputs;
    inputs.study = request.studyContext;
    inputs.learningStore = request.learningStore;
    inputs.services = &m_stores.aiServices();
    // One adapter serves all panels, which get a plain pointer to it, so the navigator must
    // outlive them. It is made without a QObject parent because the unique_ptr already owns it.
    if (!m_deckSummaries)
        m_deckSummaries = std::make_unique<RunnerDeckSummaries>(m_stores.aiServices());
    inputs.extensions.summaries = m_deckSummaries.get();
    inputs.extensions.bodies = messageBodies(m_stores.aiServices());
    inputs.onCitationOpened = request.onCitationOpened;
    inputs.onClose = request.onClose;
    return new ai::panel::AskAIPanel(std::move(inputs), parent);
}

study::DocumentExtractorFactory AppNavigator::documentExtractors()
{
    // The factory refers to the AI services and not to this navigator, so it can still be called
    // after the navigator is gone.
    return makeDocumentExtractorFactory(m_stores.aiServices());
}

} // namespace app
