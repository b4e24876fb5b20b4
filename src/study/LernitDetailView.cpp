/*
 * Fills a placeholder screen with one Lernit's title, instructor, description and web button,
 * leaving out whatever the Lernit lacks. All of it is built once in the constructor; afterwards
 * only clicks act, either popping the navigation stack or handing an address to m_opener.
 */
#include "LernitDetailView.h"

#include "ExternalWebPageOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace study {

LernitDetailView::LernitDetailView(const catalogue::Lernit &lernit, const QString &backButtonLabel,
    std::optional<LernitCourseContext> courseContext, std::optional<qint64> resumeComponentID, QWidget *parent)
    : ui::ScreenPlaceholder(lernit.displayTitle(),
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
        // Looked up at the click because the view is usually placed in a stack after construction;
        // outside a stack the button does nothing.
        if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
            stack->pop();
    });
    // Index 0 puts the button above everything else in the outer layout.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->insertWidget(0, back, 0, Qt::AlignLeft);

    if (!lernit.displayDescription().isEmpty()) {
        auto *description = new ui::ClampedText(lernit.displayDescription(), this);
        description->setFont(ui::VarnelTheme::font(ui::TextStyle::Body));
        description->setColor(ui::NamedColor::VInkSecondary);
        content()->addWidget(description);
    }
    if (const std::optional<QUrl> web = lernit.webURL()) {
        auto *open = new QPushButton(tr("Open on the Web"), this);
        open->setObjectName(QStringLiteral("lernit-detail-open-web"));
        open->setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("safari"));
        open->setStyle(ui::VarnelSecondaryButtonStyle::shared());
        open->setMaximumWidth(320);
        // The handler needs its own copy, since `web` ends with this block.
        const QUrl url = *web;
        connect(open, &QPushButton::clicked, this, [this, url] { m_opener->setDestination(WebPageDestination {url}); });
        content()->addWidget(open);
    }
}

} // namespace study
