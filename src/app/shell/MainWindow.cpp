#include "MainWindow.h"

#include "RootView.h"
#include "app/AIAccountScopeSync.h"
#include "app/AppStores.h"
#include "app/AppTasks.h"
#include "core/DetachedTasks.h"
#include "screens/AboutVarnelSheet.h"
#include "ui/AppLinks.h"
#include "ui/AppRouter.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/AlertDialog.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QShowEvent>

namespace app {

namespace {

// Menu texts mark mnemonics with "&"; a literal one is doubled.
// Outside text in a menu item: its ampersands are shown, never read as a mnemonic.
QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

MainWindow::MainWindow(AppStores &stores, QWidget *parent)
    : QMainWindow(parent), m_stores(stores), m_root(new RootView(stores, this)),
      m_scopeSync(new AIAccountScopeSync(&stores.authentication(), &stores.aiServices(), this))
{
    setObjectName(QStringLiteral("main-window"));
    setWindowTitle(QStringLiteral("Varnel"));
    setCentralWidget(m_root);
    resize(1180, 780);
    buildMenus();
    addSectionShortcuts();
    // A link that nothing could open is told over whichever window is in front by then.
    ui::setExternalUrlFailureReporter([](const QUrl &url) {
        QWidget *front = QApplication::activeWindow();
        ui::AlertDialog::addressNotOpened(url, front)->open();
    });
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menu-file"));
    // The desktop has no application menu: About sits where Quit does, and Help keeps its three links.
    QAction *about = file->addAction(tr("&About Varnel"));
    about->setObjectName(QStringLiteral("action-about"));
    connect(about, &QAction::triggered, this, [this] { screens::AboutVarnelSheet::present(this); });
    file->addSeparator();
    QAction *quit = file->addAction(tr("&Quit"), qApp, &QApplication::closeAllWindows);
    quit->setObjectName(QStringLiteral("action-quit"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu *catalogue = menuBar()->addMenu(tr("&Catalogue"));
    catalogue->setObjectName(QStringLiteral("menu-catalogue"));
    QAction *refresh = catalogue->addAction(tr("&Refresh Catalogue"));
    refresh->setObjectName(QStringLiteral("action-refresh-catalogue"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    refresh->setShortcutContext(Qt::ApplicationShortcut);
    connect(refresh, &QAction::triggered, this, [this] {
        // Not tied to the window: the refresh goes on if the window closes.
        core::startDetached(refreshEverything(&m_stores.catalog(), &m_stores.courses(), &m_stores.featured()));
    });
    catalogue->addSeparator();
    QAction *site = catalogue->addAction(tr("&Open %1").arg(menuText(ui::platformHostName())));
    site->setObjectName(QStringLiteral("action-open-platform"));
    connect(site, &QAction::triggered, this, [] { ui::openExternalUrl(ui::platformHomeURL()); });

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("menu-help"));
    const auto link = [help](const QString &text, const QString &name, const QUrl &url) {
        QAction *action = help->addAction(text);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, help, [url] { ui::openExternalUrl(url); });
    };
    link(tr("Varnel &Help && Support"), QStringLiteral("action-help-support"), ui::supportPageURL());
    link(tr("&Privacy Policy"), QStringLiteral("action-privacy-policy"), ui::privacyPageURL());
    link(tr("&Built by %1").arg(menuText(ui::makerName())), QStringLiteral("action-built-by"), ui::makerURL());
}

void MainWindow::addSectionShortcuts()
{
    // Ctrl+1 to Ctrl+5 pick the sections in the sidebar's order, from anywhere in the window.
    int number = 1;
    for (const ui::AppRouter::Tab tab : ui::AppRouter::allTabs) {
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("action-section-%1").arg(number));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, tab] { m_stores.router().setTab(tab); });
        addAction(action);
        ++number;
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // Each appearance runs the start-up task; only the first restore of a launch does any work.
    core::startDetached(runStartupTask(&m_stores.authentication(), &m_stores.aiServices()));
}

} // namespace app
