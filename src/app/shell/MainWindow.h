#pragma once

// MainWindow: one app window: the root view, the menu bar and, each time the window appears, the
// start-up task (restore the session, then point the AI data at the signed-in account). Its AI
// account scope sync follows later changes of the signed-in user.
//
// Menus, in order: "File" ("About Varnel", which opens the About sheet, a separator, Quit),
// "Catalogue" ("Refresh Catalogue" with Ctrl+R, a separator, "Open <web host>"), "Help" ("Varnel
// Help & Support", "Privacy Policy", "Built by <maker>"). "Refresh Catalogue" starts one task that
// refreshes the catalogue, the courses and the featured picks in that order; it is always enabled
// and shows nothing of its own. Ctrl+1 to Ctrl+5 pick the five sections in the sidebar's order.
//
// Thread: GUI thread. The stores are not owned and must outlive the window.

#include <QMainWindow>

namespace app {

class AIAccountScopeSync;
class AppStores;
class RootView;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppStores &stores, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void addSectionShortcuts();

    AppStores &m_stores;
    RootView *m_root;
    AIAccountScopeSync *m_scopeSync;
};

} // namespace app
