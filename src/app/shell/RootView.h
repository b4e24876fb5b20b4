#pragma once

// RootView: the content of every app window. It shows the welcome screen until the learner has
// finished it once (stored "varnelHasSeenWelcome") or in this launch, then the main interface: a
// sidebar with the sections Home, Learning, Explore, Courses and Library beside a detail column
// showing the selected section's screen. The selected section lives in the shared AppRouter; every
// change of section starts a fresh navigation stack at that section's root. When it is first shown
// it gives every app window its minimum size of 960 x 640.
//
// Identifiers: "root-welcome", "root-main", "sidebar", "sidebar-header", "navigation-stack".
// Thread: GUI thread. The stores are not owned and must outlive the view.

#include "ui/AppRouter.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QListWidget;
class QStackedWidget;

namespace ui {
class NavigationStack;
}

namespace app {

class AppNavigator;
class AppStores;

class RootView : public QWidget
{
    Q_OBJECT
public:
    // The sidebar's rows are the router's tabs, in the router's order.
    using Section = ui::AppRouter::Tab;
    static constexpr std::array allSections = ui::AppRouter::allTabs;

    // The row title: "Home", "Learning", "Explore", "Courses", "Library".
    static QString rawValue(Section section);
    static std::optional<Section> sectionFromRaw(const QString &raw);
    static QString symbolName(Section section);

    static inline const QString hasSeenWelcomeKey = QStringLiteral("varnelHasSeenWelcome");

    explicit RootView(AppStores &stores, QWidget *parent = nullptr);
    ~RootView() override;

    bool isShowingWelcome() const;
    // The section the sidebar shows as selected: the first whose tab is the router's.
    std::optional<Section> selection() const;
    // Selects a section (sets the router's tab); none changes nothing.
    void setSelection(std::optional<Section> section);

    QListWidget *sidebar() const { return m_sidebar; }
    ui::NavigationStack *navigationStack() const { return m_stack; }

Q_SIGNALS:
    // After the detail column started a new stack.
    void navigationStackChanged(ui::NavigationStack *stack);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateGate();
    void finishWelcome();
    QWidget *makeMain();
    QWidget *makeSidebar();
    QWidget *makeScreen(ui::AppRouter::Tab tab);
    void showTab(ui::AppRouter::Tab tab);
    void syncSidebar();
    AppStores &m_stores;
    // What this window's screens open above themselves.
    std::unique_ptr<AppNavigator> m_navigator;
    bool m_dismissedWelcomeThisLaunch = false;
    QStackedWidget *m_pages;
    QWidget *m_welcome = nullptr;
    QWidget *m_main = nullptr;
    QListWidget *m_sidebar = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QWidget *m_detail = nullptr;
    ui::NavigationStack *m_stack = nullptr;
};

// Gives every app window (one holding a RootView) the minimum size 960 x 640. Others are left.
void applyMinimumWindowSize();

} // namespace app
