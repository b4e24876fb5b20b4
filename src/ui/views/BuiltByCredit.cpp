/*
 * Measures and paints one or two short texts as a single button, and opens the maker's address
 * when clicked. sizeHint() and paintEvent() both take their parts, fonts and arrangement from
 * texts(), fontOf() and stacked(), so the space asked for matches what is drawn; a change to the
 * spacing must be made in both.
 */
#include "BuiltByCredit.h"

#include "ui/AppLinks.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"

#include <QPainter>

namespace ui {

namespace {

constexpr int kPadding = 8;
constexpr int kMinimumHeight = 44;
constexpr int kGap = 4;

} // namespace

// The text size is read once, here; a credit already built keeps its arrangement if the size
// changes later.
BuiltByCredit::BuiltByCredit(Form form, QWidget *parent) : BuiltByCredit(form, currentDynamicTypeSize(), parent) { }

BuiltByCredit::BuiltByCredit(Form form, DynamicTypeSize textSize, QWidget *parent)
    : ReturnClickButton(parent), m_form(form), m_textSize(textSize)
{
    setObjectName(QStringLiteral("built-by-credit"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Built by %1").arg(makerName()));
    setAccessibleDescription(tr("Opens %1").arg(makerURL().host()));
    setToolTip(makerURL().toString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [] { openExternalUrl(makerURL()); });
}

QStringList BuiltByCredit::texts() const
{
    if (m_form == Form::Compact)
        return {tr("by %1").arg(makerName())};
    return {tr("BUILT BY"), makerNameCapitalized()};
}

bool BuiltByCredit::stacked() const
{
    return m_form == Form::Full && isAccessibilitySize(m_textSize);
}

QFont BuiltByCredit::fontOf(int index) const
{
    if (m_form == Form::Compact || index == 0)
        return VarnelTheme::font(12, QFont::Medium);
    QFont name = VarnelTheme::font(13, QFont::Bold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return name;
}

QSize BuiltByCredit::sizeHint() const
{
    const QStringList parts = texts();
    int width = 0;
    int height = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QFontMetrics metrics(fontOf(i));
        const int w = metrics.horizontalAdvance(parts[i]);
        if (stacked()) {
            width = std::max(width, w);
            height += metrics.height();
        } else {
            width += w + (i > 0 ? kGap : 0);
            height = std::max(height, metrics.height());
        }
    }
    return {width + 2 * kPadding, std::max(kMinimumHeight, height + 2 * kPadding)};
}

void BuiltByCredit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList parts = texts();
    const QRect content = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Set before the branch below, so the pressed fade covers both arrangements.
    if (isDown())
        painter.setOpacity(0.6);
    if (stacked()) {
        int total = 0;
        for (int i = 0; i < parts.size(); ++i)
            total += QFontMetrics(fontOf(i)).height();
        int y = content.center().y() - total / 2;
        for (int i = 0; i < parts.size(); ++i) {
            const QFontMetrics metrics(fontOf(i));
            painter.setFont(fontOf(i));
            painter.setPen(VarnelTheme::color(i == 0 ? NamedColor::VInkTertiary : NamedColor::VInkSecondary));
            painter.drawText(QRect(content.left(), y, content.width(), metrics.height()), Qt::AlignRight, parts[i]);
            y += metrics.height();
        }
        return;
    }
    int x = content.left();
    for (int i = 0; i < parts.size(); ++i) {
        const QFontMetrics metrics(fontOf(i));
        painter.setFont(fontOf(i));
        const bool name = m_form == Form::Full && i == 1;
        painter.setPen(VarnelTheme::color(name ? NamedColor::VInkSecondary : NamedColor::VInkTertiary));
        const int w = metrics.horizontalAdvance(parts[i]);
        // The rectangle is one pixel wider than the measured text, but x moves on by the measured
        // width and the gap, so the next part stays where sizeHint() counted it.
        painter.drawText(QRect(x, content.top(), w + 1, content.height()), Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
        x += w + kGap;
    }
}

} // namespace ui
