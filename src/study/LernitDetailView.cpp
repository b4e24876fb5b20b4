#include "LernitDetailView.h"

#include "ExternalWebPageOpener.h"
#include "app/VarnelTheme.h"
#include "app/views/ClampedText.h"
#include "app/views/NavigationStack.h"
#include "app/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace study {

LernitDetailView::LernitDetailView(app::AppStores &, const catalogue::Lernit &lernit, const QString &backButtonLabel,
    std::optional<LernitCourseContext> courseContext, std::optional<qint64> resumeComponentID, QWidget *parent)
    : app::ScreenPlaceholder(lernit.displayTitle(),
        lernit.hasInstructorName() ? tr("by %1").arg(lernit.instructorDisplayName()) : QString(), parent),
      m_lernit(lernit), m_courseContext(std::move(courseContext)), m_resumeComponentID(resumeComponentID),
      m_opener(new ExternalWebPageOpener(this))
{
    setObjectName(QStringLiteral("lernit-detail-") + QString::number(lernit.id()));
    auto *back = new QPushButton(QStringLiteral("‹ ") + backButtonLabel, this);
    back->setObjectName(QStringLiteral("lernit-detail-back-button"));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, [this] {
        if (app::NavigationStack *stack = app::NavigationStack::of(this))
            stack->pop();
    });
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->insertWidget(0, back, 0, Qt::AlignLeft);

    if (!lernit.displayDescription().isEmpty()) {
        auto *description = new app::ClampedText(lernit.displayDescription(), this);
        description->setFont(app::VarnelTheme::font(app::TextStyle::Body));
        description->setColor(app::NamedColor::VInkSecondary);
        content()->addWidget(description);
    }
    if (const std::optional<QUrl> web = lernit.webURL()) {
        auto *open = new QPushButton(tr("Open on the Web"), this);
        open->setObjectName(QStringLiteral("lernit-detail-open-web"));
        open->setProperty(app::VarnelButtonStyle::symbolProperty, QStringLiteral("safari"));
        open->setStyle(app::VarnelSecondaryButtonStyle::shared());
        open->setMaximumWidth(320);
        const QUrl url = *web;
        connect(open, &QPushButton::clicked, this, [this, url] { m_opener->setDestination(WebPageDestination {url}); });
        content()->addWidget(open);
    }
}

} // namespace study
