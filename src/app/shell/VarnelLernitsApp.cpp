#include "VarnelLernitsApp.h"

#include "MainWindow.h"
#include "app/AppStores.h"
#include "ui/AppResources.h"
#include "ui/AppearanceController.h"
#include "ui/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QIcon>

namespace app {

VarnelLernitsApp::VarnelLernitsApp(QObject *parent)
    : QObject(parent), m_desktop(new ui::DesktopColorScheme(ui::DesktopColorScheme::PortalAccess::Query, this))
{
    ui::ensureAppResources();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/VarnelMark.svg")));
}

VarnelLernitsApp::~VarnelLernitsApp()
{
    // Windows read the stores: they go first.
    for (const QPointer<MainWindow> &window : std::as_const(m_windows))
        delete window.data();
    // It follows the settings the stores own.
    delete m_appearance;
}

AppStores &VarnelLernitsApp::stores()
{
    if (!m_stores) {
        m_stores = std::make_unique<AppStores>();
        // Before any window opens: every window starts in the stored appearance.
        m_appearance = new ui::AppearanceController(m_desktop, &m_stores->settings(), this);
    }
    return *m_stores;
}

MainWindow *VarnelLernitsApp::openWindow()
{
    auto *window = new MainWindow(stores());
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.append(window);
    window->show();
    return window;
}

void VarnelLernitsApp::showWindow()
{
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it) {
        if (MainWindow *window = it->data()) {
            // Un-minimised but never un-maximised: the learner's size stays.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
            return;
        }
    }
    openWindow();
}

} // namespace app
