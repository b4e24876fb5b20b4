#include "AppNavigator.h"

#include "AccountDestinations.h"
#include "app/AppStores.h"
#include "app/NoteEditorFactory.h"
#include "app/StudyPresenters.h"
#include "screens/AccountView.h"
#include "study/detail/LernitDetailView.h"

#include <QBoxLayout>
#include <QDialog>

namespace app {

AppNavigator::AppNavigator(AppStores &stores, std::function<void()> toggleSidebar)
    : m_stores(stores), m_toggleSidebar(std::move(toggleSidebar))
{ }

QWidget *AppNavigator::lernitPage(const screens::LernitPageRequest &request)
{
    std::optional<study::LernitCourseContext> context;
    if (request.course)
        context = study::LernitCourseContext {request.course->id, request.course->title};
    const study::StudyEnvironment environment {m_stores.catalog(), m_stores.offlineLibrary(), m_stores.learning(),
        m_stores.authentication(), m_stores.componentDownloads(), m_stores.positions(), m_stores.anchoredBookmarks(),
        m_stores.covers()};
    study::LernitDetailPresenters presenters;
    presenters.noteEditor = makeStudyNoteEditorFactory(m_stores.settings());
    presenters.presentAccount = [this](QWidget *presenter) { return presentAccount(presenter); };
    presenters.askAIPanel = askAIPanelFactory();
    return new study::LernitDetailView(environment, request.lernit, request.backButtonLabel, context,
        request.resumeComponentID, std::move(presenters));
}

QDialog *AppNavigator::presentAccount(QWidget *presenter)
{
    auto *sheet = new QDialog(presenter);
    sheet->setObjectName(QStringLiteral("account-sheet"));
    sheet->setWindowTitle(QObject::tr("Varnel account"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setModal(true);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *account
        = new screens::AccountView(&m_stores.authentication(), &m_stores.settings(), accountViewDestinations(m_stores));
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
    m_toggleSidebar();
}

} // namespace app
