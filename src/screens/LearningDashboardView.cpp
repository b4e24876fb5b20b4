/*
 * Turns the router's list of Library sections into one row of buttons, so a section added to that
 * list gets its button here too. A click goes through openLibrarySection(), which only changes the
 * shared router and builds no page itself.
 */
#include "LearningDashboardView.h"

#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace screens {

LearningDashboardView::LearningDashboardView(ui::AppRouter &router, QWidget *parent)
    : ui::ScreenPlaceholder(tr("Learning"), tr("Your study progress and what to continue will appear here."), parent),
      m_router(router)
{
    setObjectName(QStringLiteral("learning-dashboard-view"));
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    for (const ui::AppRouter::LibrarySection section : ui::AppRouter::allLibrarySections) {
        const QString raw = ui::AppRouter::rawValue(section);
        auto *button = new QPushButton(raw, this);
        button->setObjectName(QStringLiteral("learning-open-library-") + raw.toLower());
        button->setStyle(ui::VarnelSecondaryButtonStyle::shared());
        // The section is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(button, &QPushButton::clicked, this, [this, section] { openLibrarySection(section); });
        links->addWidget(button);
    }
    content()->addLayout(links);
}

void LearningDashboardView::openLibrarySection(ui::AppRouter::LibrarySection section)
{
    // Set before the tab, so whatever reacts to the tab change already finds the section waiting.
    m_router.setPendingLibrarySection(section);
    m_router.setTab(ui::AppRouter::Tab::Library);
}

} // namespace screens
