#include "LearningDashboardView.h"

#include "app/AppStores.h"
#include "app/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace screens {

LearningDashboardView::LearningDashboardView(app::AppStores &stores, QWidget *parent)
    : app::ScreenPlaceholder(tr("Learning"), tr("Your study progress and what to continue will appear here."), parent),
      m_router(stores.router())
{
    setObjectName(QStringLiteral("learning-dashboard-view"));
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    for (const app::AppRouter::LibrarySection section : app::AppRouter::allLibrarySections) {
        const QString raw = app::AppRouter::rawValue(section);
        auto *button = new QPushButton(raw, this);
        button->setObjectName(QStringLiteral("learning-open-library-") + raw.toLower());
        button->setStyle(app::VarnelSecondaryButtonStyle::shared());
        connect(button, &QPushButton::clicked, this, [this, section] { openLibrarySection(section); });
        links->addWidget(button);
    }
    content()->addLayout(links);
}

void LearningDashboardView::openLibrarySection(app::AppRouter::LibrarySection section)
{
    m_router.setPendingLibrarySection(section);
    m_router.setTab(app::AppRouter::Tab::Library);
}

} // namespace screens
