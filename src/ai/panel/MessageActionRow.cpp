/*
 * Lays out an answer's action buttons and usage line by hand, without a QLayout. update() decides
 * which buttons are visible, items() collects what is not hidden, and fitsInRow() chooses between
 * row and column for both heightForWidth() and place(). Whatever changes an item's visibility or
 * text must therefore call updateGeometry() for the parent's layout and place() for the items
 * themselves.
 */
#include "ai/panel/MessageActionRow.h"

#include "ai/panel/MessageButton.h"
#include "ai/panel/MessageTexts.h"
#include "ai/panel/UsageLabel.h"
#include "notes/StudyNoteAppender.h"
#include "ui/VarnelTheme.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ai::panel {

using conversations::AIMessageState;

namespace {

constexpr int kRowSpacing = 14;
constexpr int kColumnSpacing = 8;

QFont actionFont()
{
    return ui::VarnelTheme::font(14, QFont::DemiBold);
}

} // namespace

MessageActionRow::MessageActionRow(QWidget *parent)
    : QWidget(parent), m_copy(new MessageButton(QStringLiteral("doc.on.doc"), texts::copy(), actionFont(),
                           ui::NamedColor::VAccentText, this)),
      m_save(new MessageButton(
          QStringLiteral("square.and.pencil"), texts::saveToNotes(), actionFont(), ui::NamedColor::VAccentText, this)),
      m_retry(new MessageButton(
          QStringLiteral("arrow.clockwise"), texts::retry(), actionFont(), ui::NamedColor::VAccentText, this)),
      m_continue(new MessageButton(
          QStringLiteral("arrow.forward"), texts::continueAnswer(), actionFont(), ui::NamedColor::VAccentText, this)),
      m_usage(new UsageLabel(this))
{
    setObjectName(QStringLiteral("ai-actions"));
    m_copy->setObjectName(QStringLiteral("ai-copy"));
    m_save->setObjectName(QStringLiteral("ai-save-to-notes"));
    m_retry->setObjectName(QStringLiteral("ai-retry"));
    m_retry->setAccessibleDescription(texts::retryHint());
    m_retry->setToolTip(texts::retryHint());
    m_continue->setObjectName(QStringLiteral("ai-continue"));
    connect(m_copy, &MessageButton::clicked, this, &MessageActionRow::copy);
    connect(m_save, &MessageButton::clicked, this, &MessageActionRow::saveToNotesRequested);
    connect(m_retry, &MessageButton::clicked, this, &MessageActionRow::retryRequested);
    connect(m_continue, &MessageButton::clicked, this, &MessageActionRow::continueRequested);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Keeps the text for a later copy() and chooses the buttons from the text and the state. It hides
// QWidget::update(), so a plain repaint request on this type needs the base class named.
void MessageActionRow::update(const QString &text, AIMessageState state, const std::optional<AIUsage> &usage)
{
    m_text = text;
    const bool hasText = !text.isEmpty();
    m_copy->setVisible(hasText);
    m_save->setVisible(hasText);
    m_retry->setVisible(state == AIMessageState::Failed || state == AIMessageState::Interrupted
        || state == AIMessageState::StoppedByUser);
    m_continue->setVisible(state == AIMessageState::Truncated);
    m_usage->setUsage(usage);
    updateGeometry();
    // Needed besides updateGeometry(): when the row's size stays the same, no resize event comes
    // to move the items.
    place();
}

void MessageActionRow::copy()
{
    QGuiApplication::clipboard()->setText(notes::StudyNoteAppender::noteText(m_text));
    // Only the first copy changes the button and, with its new label, possibly the layout. The
    // clipboard is written and copied() emitted on each call.
    if (!m_copied) {
        m_copied = true;
        m_copy->setContent(QStringLiteral("checkmark"), texts::copied());
        updateGeometry();
        place();
    }
    Q_EMIT copied();
}

QList<QWidget *> MessageActionRow::items() const
{
    QList<QWidget *> shown;
    for (QWidget *item : {static_cast<QWidget *>(m_copy), static_cast<QWidget *>(m_save),
             static_cast<QWidget *>(m_retry), static_cast<QWidget *>(m_continue), static_cast<QWidget *>(m_usage)}) {
        // isHidden() reports only an item's own hidden state, while isVisible() would be false for
        // all items until the window is shown and the row would measure as empty.
        if (!item->isHidden())
            shown.append(item);
    }
    return shown;
}

bool MessageActionRow::fitsInRow(int width) const
{
    const QList<QWidget *> shown = items();
    int total = 0;
    for (QWidget *item : shown)
        total += item->sizeHint().width();
    // Gaps stand only between items: widths 60, 110 and 70 need 240 + 2 * 14 = 268, so 268 fits
    // and 267 does not. The lower bound of 0 avoids a negative gap when nothing is shown.
    total += std::max<qsizetype>(0, shown.size() - 1) * kRowSpacing;
    return total <= width;
}

// Must measure as place() positions, in both arrangements; if the two differ, the last items are
// cut off or a blank strip remains.
int MessageActionRow::heightForWidth(int width) const
{
    const QList<QWidget *> shown = items();
    if (shown.isEmpty())
        return 0;
    if (fitsInRow(width)) {
        int height = 0;
        for (QWidget *item : shown)
            height = std::max(height, item->sizeHint().height());
        return height;
    }
    // Three items in a column have two gaps, so the sum starts at 16.
    int height = (int(shown.size()) - 1) * kColumnSpacing;
    for (QWidget *item : shown)
        height += item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return height;
}

// Asks for the full one-row width, so heightForWidth() takes its row branch here and returns the
// tallest item's height.
QSize MessageActionRow::sizeHint() const
{
    const QList<QWidget *> shown = items();
    int width = std::max<qsizetype>(0, shown.size() - 1) * kRowSpacing;
    for (QWidget *item : shown)
        width += item->sizeHint().width();
    return {width, heightForWidth(width)};
}

// Reports the widest single item, at most 120, rather than the row's width, so that a parent can
// make the row narrow enough to turn into a column.
QSize MessageActionRow::minimumSizeHint() const
{
    int width = 0;
    for (QWidget *item : items())
        width = std::max(width, item->minimumSizeHint().width());
    return {std::min(width, 120), 0};
}

void MessageActionRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MessageActionRow::place()
{
    const QList<QWidget *> shown = items();
    if (fitsInRow(width())) {
        int rowHeight = 0;
        for (QWidget *item : shown)
            rowHeight = std::max(rowHeight, item->sizeHint().height());
        int x = 0;
        for (QWidget *item : shown) {
            const QSize size = item->sizeHint();
            // Centres each item on the tallest: a height of 20 in a row of 44 starts at y = 12.
            item->setGeometry(x, (rowHeight - size.height()) / 2, size.width(), size.height());
            x += size.width() + kRowSpacing;
        }
        return;
    }
    int y = 0;
    for (QWidget *item : shown) {
        // An item whose height depends on its width gets the full width, the same width its height
        // is computed for; the others keep their preferred width, cut to the row's.
        const int itemWidth = item->hasHeightForWidth() ? width() : std::min(width(), item->sizeHint().width());
        const int itemHeight = item->hasHeightForWidth() ? item->heightForWidth(width()) : item->sizeHint().height();
        item->setGeometry(0, y, itemWidth, itemHeight);
        y += itemHeight + kColumnSpacing;
    }
}

} // namespace ai::panel
