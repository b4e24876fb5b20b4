#pragma once

// VarnelLernitsApp: the app itself. It builds the store bundle once, on first use, applies the
// appearance stored in the bundle's settings to every window from then on (following the
// desktop's colour scheme for "system"), and opens windows on it. Every window uses the same
// stores.
//
// Thread: GUI thread. Ownership: a QObject owning the stores and its windows' appearance control;
// windows delete themselves when closed, and those still open go when the app object does.

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace ui {
class AppearanceController;
class DesktopColorScheme;
}

namespace app {

class AppStores;
class MainWindow;

class VarnelLernitsApp : public QObject
{
    Q_OBJECT
public:
    explicit VarnelLernitsApp(QObject *parent = nullptr);
    ~VarnelLernitsApp() override;

    // Built on the first call, never replaced.
    AppStores &stores();
    MainWindow *openWindow();
    // Brings the most recently opened window forward, or opens one when none is left.
    void showWindow();

private:
    ui::DesktopColorScheme *m_desktop;
    ui::AppearanceController *m_appearance = nullptr;
    std::unique_ptr<AppStores> m_stores;
    QList<QPointer<MainWindow>> m_windows;
};

} // namespace app
