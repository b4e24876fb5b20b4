#pragma once

// AppNavigator: the app's one Navigator. A Lernit page is the study screens' Lernit page over the
// app's stores, with the note editor and the Ask-AI panel; the account sheet is the account screen
// in a modal window ("account-sheet"); the sidebar is the one of the window it was made for.
//
// Thread: GUI thread. Ownership: each root view owns one; the stores must outlive it.

#include "screens/Navigator.h"

#include <functional>

namespace app {

class AppStores;

class AppNavigator final : public screens::Navigator
{
public:
    // `toggleSidebar` shows or hides the window's sidebar.
    AppNavigator(AppStores &stores, std::function<void()> toggleSidebar);

    QWidget *lernitPage(const screens::LernitPageRequest &request) override;
    QDialog *presentAccount(QWidget *presenter) override;
    bool hasSidebar() const override;
    void toggleSidebar() override;

private:
    AppStores &m_stores;
    std::function<void()> m_toggleSidebar;
};

} // namespace app
