/*
 * Shows the question in a bubble at the right edge and, below it, a button describing the sources
 * sent along. update() feeds both: a new text is measured once by BubbleRow, which then derives
 * width, height and position from that measure on each layout. The button's click is passed on as
 * sourcesRequested().
 */
#include "ai/panel/UserBubble.h"

#include "ai/panel/MessageTexts.h"
#include "ai/panel/SelectableText.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ReturnClickButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QPainter>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

// The plain "paperclip and description" button; its children only draw.
class SourcesButton : public ui::ReturnClickButton
{
public:
    explicit SourcesButton(QWidget *parent) : ui::ReturnClickButton(parent)
    {
        setObjectName(QStringLiteral("ai-sources"));
        setAccessibleDescription(texts::sourcesHint());
        setToolTip(texts::sourcesHint());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(44);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(4);
        const QFont caption = VarnelTheme::font(TextStyle::Caption);
        auto *clip = new ui::SymbolView(
            QStringLiteral("paperclip"), QFontMetrics(caption).height() - 2, NamedColor::VInkSecondary, this);
        row->addWidget(clip, 0, Qt::AlignVCenter);
        m_label = ui::makeText({}, caption, NamedColor::VInkSecondary, 2, this);
        row->addWidget(m_label, 1, Qt::AlignVCenter);
        // The symbol and label cover much of the button; letting mouse events pass through them
        // leaves hover and clicks to the button.
        for (QWidget *child : {static_cast<QWidget *>(clip), static_cast<QWidget *>(m_label)})
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setDescription(const QString &text)
    {
        m_label->setText(text);
        // The label does the drawing. The button's own text is set too but not painted, because
        // paintEvent() does not call the base class.
        setText(text);
        setAccessibleName(text);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        const Qt::FocusReason reason = event->reason();
        // Remembers how focus arrived, so the ring appears for Tab, Backtab and shortcuts, and not
        // after a mouse click.
        m_keyboardFocus
            = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        ui::ReturnClickButton::focusInEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus() || !m_keyboardFocus)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(VarnelTheme::color(NamedColor::VAccent), 2.0));
        // Inset by 1, half the pen width of 2, so that the stroke is not cut off at the widget's
        // edge.
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 8));
    }

private:
    ui::ClampedText *m_label;
    bool m_keyboardFocus = false;
};

} // namespace

// The bubble at the trailing edge: as wide as its longest line needs, at most the width the row
// leaves after the leading margin, and as tall as its wrapped text at that width.
class BubbleRow : public QWidget
{
public:
    // Takes the bubble over as a child and positions it by hand in place(); no layout manages it.
    BubbleRow(ui::RoundedSurface *bubble, SelectableText *text, QWidget *parent)
        : QWidget(parent), m_bubble(bubble), m_text(text)
    {
        m_bubble->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Must follow each change of the text, since the layout methods work from the stored
    // m_naturalWidth and do not measure the lines again.
    void textChanged()
    {
        // The longest line, capped: a megabyte of question costs one pass here, not one per layout.
        const QFontMetrics metrics(m_text->font());
        m_naturalWidth = 0;
        for (const QStringView line : QStringView(m_text->text()).split(u'\n')) {
            m_naturalWidth = std::max(m_naturalWidth, metrics.horizontalAdvance(line.left(2000).toString()) + 1);
            if (m_naturalWidth > 4000)
                break;
        }
        updateGeometry();
        // Called directly because a new text may leave the row's size unchanged, and then no
        // resize event would move the bubble.
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Uses the same text width as place(), so the height reported to the layout fits the
        // bubble placed there.
        const int textWidth = textWidthFor(width);
        return m_text->heightForWidth(textWidth) + 2 * kVertical;
    }
    QSize sizeHint() const override
    {
        const int width = m_naturalWidth + 2 * kHorizontal + kLeading;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {kLeading + 2 * kHorizontal + 40, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    static constexpr int kLeading = 32;
    // These two paddings have to match the margins of the layout inside the bubble, which
    // UserBubble sets to 12 and 9; otherwise the text would wrap at another width than the one
    // measured.
    static constexpr int kHorizontal = 12;
    static constexpr int kVertical = 9;

    int textWidthFor(int width) const
    {
        // In a row of 400 the text may take 400 - 32 - 24 = 344: a natural width of 100 stays 100,
        // and 500 is cut to 344 and wraps. The floor of 20 keeps the width positive in a very
        // narrow row.
        return std::max(20, std::min(m_naturalWidth, width - kLeading - 2 * kHorizontal));
    }

    void place()
    {
        const int textWidth = textWidthFor(width());
        const int bubbleWidth = textWidth + 2 * kHorizontal;
        // Aligned to the right edge: in a row of 400, a text of 100 gives a bubble of 124 at x
        // 276, and a text of 344 gives one of 368 at x 32, the leading margin.
        m_bubble->setGeometry(width() - bubbleWidth, 0, bubbleWidth, m_text->heightForWidth(textWidth) + 2 * kVertical);
    }

    ui::RoundedSurface *m_bubble;
    SelectableText *m_text;
    int m_naturalWidth = 0;
};

UserBubble::UserBubble(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-user-bubble"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *bubble = new ui::RoundedSurface(NamedColor::VAccentSoft, 14, this);
    auto *inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(12, 9, 12, 9);
    m_text = new SelectableText({}, VarnelTheme::font(TextStyle::Body), NamedColor::VInk, bubble);
    m_text->setObjectName(QStringLiteral("ai-user-text"));
    inside->addWidget(m_text);
    m_row = new BubbleRow(bubble, m_text, this);
    column->addWidget(m_row);
    auto *sources = new SourcesButton(this);
    // Kept as a plain QWidget because SourcesButton is local to this file; the static_cast in
    // update() relies on this being the one assignment.
    m_sources = sources;
    connect(sources, &SourcesButton::clicked, this, &UserBubble::sourcesRequested);
    column->addWidget(sources, 0, Qt::AlignRight);
}

// This name hides QWidget::update(), so a repaint request on a UserBubble has to be qualified.
void UserBubble::update(const QString &text, const std::optional<grounding::SourcePack> &pack)
{
    // An unchanged text is left alone, which spares measuring it and laying it out again.
    if (m_text->text() != text) {
        m_text->setText(text);
        m_row->textChanged();
    }
    // A pack without chunks counts as no sources. The button is then hidden and keeps its previous
    // description unseen.
    const bool hasSources = pack && !pack->chunks.isEmpty();
    if (hasSources)
        static_cast<SourcesButton *>(m_sources)->setDescription(pack->scopeDescription);
    m_sources->setVisible(hasSources);
}

} // namespace ai::panel
