/*
 * Shows the attached sources as a scrolling row of chips, or a fallback line when there are none.
 * setSources() rebuilds the chips from scratch on each call and forwards their signals, so the
 * tray keeps no source state beyond the chips themselves. An event filter on the chips and their
 * children scrolls the row when one of them takes focus.
 */
#include "ai/panel/SourceTray.h"

#include "ai/grounding/TokenEstimate.h"
#include "ai/panel/PanelTexts.h"
#include "ai/panel/SourceChip.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

// The initializers rely on the member order in the class: m_row has to exist before m_rowLayout
// and m_estimate, which are built on it. m_row starts without a parent and is owned by the scroll
// area from setWidget() on.
SourceTray::SourceTray(QWidget *parent)
    : QWidget(parent), m_empty(ui::makeText(panelTexts::trayEmpty(), VarnelTheme::font(TextStyle::Caption),
                           NamedColor::VInkSecondary, this)),
      m_scroll(new QScrollArea(this)), m_row(new QWidget), m_rowLayout(new QHBoxLayout(m_row)),
      m_estimate(ui::makeText({}, VarnelTheme::font(TextStyle::Caption2), NamedColor::VInkTertiaryText, 1, m_row))
{
    setObjectName(QStringLiteral("ai-tray"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *title = ui::makeText(
        panelTexts::using_(), VarnelTheme::font(13, QFont::DemiBold), NamedColor::VInkSecondary, 1, this);
    title->setObjectName(QStringLiteral("ai-tray-title"));
    title->setFixedWidth(QFontMetrics(title->font()).horizontalAdvance(panelTexts::using_()) + 2);
    line->addWidget(title, 0, Qt::AlignVCenter);
    m_empty->setObjectName(QStringLiteral("ai-tray-empty"));
    line->addWidget(m_empty, 1, Qt::AlignVCenter);

    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(6);
    m_estimate->setObjectName(QStringLiteral("ai-tray-estimate"));
    // The estimate and the stretch stay in the layout for good. Chips are inserted in front of
    // them, which gives the order chips, estimate, free space.
    m_rowLayout->addWidget(m_estimate, 0, Qt::AlignVCenter);
    m_rowLayout->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("ai-tray-scroll"));
    // Its scroll bars are off and a focused chip scrolls itself into view: no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row fill a wider viewport, where the stretch takes the spare room, and still scroll
    // once the chips need more than that.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_row);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    line->addWidget(m_scroll, 1);
    // Starts in the empty state through the same path as later updates.
    setSources({}, true, false, 0);
}

void SourceTray::setSources(
    const QList<grounding::SourceAttachment> &attachments, bool followsPage, bool pinned, qint64 estimate)
{
    // followsPage is part of what the panel hands over; the chips show the list as derived from it.
    Q_UNUSED(followsPage)
    // Later, not now: the panel may answer a chip's own click with a new list.
    for (SourceChip *chip : std::as_const(m_chips)) {
        // Deletion waits for the event loop, so the old chip must leave the layout and be hidden
        // now, or it would still show beside the new ones.
        m_rowLayout->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    m_empty->setVisible(attachments.isEmpty());
    m_scroll->setVisible(!attachments.isEmpty());
    int at = 0;
    for (const grounding::SourceAttachment &attachment : attachments) {
        auto *chip = new SourceChip(attachment, pinned, m_row);
        chip->installEventFilter(this);
        // Focus events go to the focused button and not to the chip around it, so the children
        // need the filter as well.
        for (QWidget *child : chip->findChildren<QWidget *>())
            child->installEventFilter(this);
        // The lambda holds its own copy of the attachment, because the caller's list may be gone
        // by the time of the click.
        connect(chip, &SourceChip::removeRequested, this, [this, attachment] { Q_EMIT removeRequested(attachment); });
        connect(chip, &SourceChip::pinToggled, this, &SourceTray::pinToggled);
        m_rowLayout->insertWidget(at++, chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
    }
    const bool showsEstimate = !attachments.isEmpty() && estimate >= 1;
    m_estimate->setVisible(showsEstimate);
    if (showsEstimate) {
        const QString shown = grounding::formatTokenEstimate(estimate);
        m_estimate->setText(shown);
        m_estimate->setFixedWidth(QFontMetrics(m_estimate->font()).horizontalAdvance(shown) + 2);
        m_estimate->setAccessibleName(panelTexts::aboutTokens(estimate));
    }
    // The first chip's height hint stands for the whole row, with the height of the estimate's
    // font as the lower limit.
    const int chipHeight = m_chips.isEmpty() ? 0 : m_chips.first()->sizeHint().height();
    m_scroll->setFixedHeight(std::max(chipHeight, QFontMetrics(m_estimate->font()).height()));
}

// Watches without consuming: the event goes on to its widget. The margin of 8 leaves a little room
// beside the focused button.
bool SourceTray::eventFilter(QObject *watched, QEvent *event)
{
    // A chip's button reached with Tab comes into view.
    if (event->type() == QEvent::FocusIn) {
        if (auto *widget = qobject_cast<QWidget *>(watched))
            m_scroll->ensureWidgetVisible(widget, 8, 0);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ai::panel
