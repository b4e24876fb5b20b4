/*
 * Wraps, measures and paints a text. heightForWidth() counts the lines of visibleLines() and
 * paintEvent() draws the same lines, so the height asked for fits what is shown. wrapLines() does
 * the costly layout and visibleLines() keeps its last two results. Whatever alters the wrapping or
 * the height must go through textChanged(), which drops those results; colour and alignment only
 * repaint.
 */
#include "ClampedText.h"

#include "ui/VarnelTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ui {

namespace {

// Tells assistive technologies what a text is: a header or static text, named by its text.
class ClampedTextAccessible : public QAccessibleWidget
{
public:
    explicit ClampedTextAccessible(ClampedText *text) : QAccessibleWidget(text, QAccessible::StaticText) { }

    // Asks the widget each time, so a setRole() made after this interface was created is still
    // reported.
    QAccessible::Role role() const override
    {
        return static_cast<ClampedText *>(widget())->role() == ClampedText::Role::Heading ? QAccessible::Heading
                                                                                          : QAccessible::StaticText;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<ClampedText *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// Qt offers each factory the class name of an object; null lets it try others. The name is matched
// as a string with its namespace, so renaming or moving the class means changing it here too.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ui::ClampedText") && object && object->isWidgetType())
        return new ClampedTextAccessible(static_cast<ClampedText *>(object));
    return nullptr;
}

} // namespace

ClampedText::ClampedText(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    // A function-local static is initialised once, so the first text created installs the factory
    // for all of them.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // The height follows the width through heightForWidth; the vertical policy lets layouts give
    // it that height (a fixed policy would cap it at the one-line hint).
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Clicks go through to the widget behind, so a text lying on a button does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
}

void ClampedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    textChanged();
}

void ClampedText::setColor(NamedColor color)
{
    m_color = color;
    update();
}

// A negative count becomes 0, which means no limit.
void ClampedText::setMaximumLines(int lines)
{
    m_maximumLines = std::max(0, lines);
    textChanged();
}

void ClampedText::setLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    textChanged();
}

void ClampedText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ClampedText::setRole(Role role)
{
    m_role = role;
}

// The two slots are filled in turn. Asking for widths 300, 200 and 300 wraps twice, the third
// answer coming from the first slot; asking for 250 next replaces the result for 300, the older of
// the two.
QStringList ClampedText::visibleLines(int width) const
{
    for (const WrappedLines &wrapped : m_wrapped) {
        if (wrapped.width == width)
            return wrapped.lines;
    }
    WrappedLines &slot = m_wrapped[m_nextWrapped];
    m_nextWrapped = (m_nextWrapped + 1) % 2;
    slot.lines = wrapLines(width);
    slot.width = width;
    return slot.lines;
}

// Each paragraph is laid out by itself, but the line limit counts across all of them. With a limit
// of 2, "a", "b" and "c" on separate lines come out as "a" and "b…".
QStringList ClampedText::wrapLines(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetricsF metrics(font());
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const QString &paragraph = paragraphs[index];
        QTextLayout layout(paragraph, font());
        QTextOption option;
        // Breaks between words where possible, and inside a word too long for the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (m_maximumLines > 0 && lines.size() == m_maximumLines - 1) {
                // The last line allowed takes the rest of the text, cut with an ellipsis.
                QString rest = paragraph.mid(line.textStart());
                // More paragraphs follow and will be dropped, so the ellipsis is needed even when
                // the rest of this one fits.
                if (index + 1 < paragraphs.size())
                    rest += QChar(0x2026);
                lines << metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
                layout.endLayout();
                return lines;
            }
            // Trimming removes the space at which the line was broken, which would otherwise put
            // centred lines off centre.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    const int count = int(visibleLines(width).size());
    if (count == 0)
        return 0;
    const QFontMetricsF metrics(font());
    return int(std::ceil(count * metrics.height() + (count - 1) * m_lineSpacing));
}

QSize ClampedText::sizeHint() const
{
    if (m_naturalWidth < 0) {
        const QFontMetricsF metrics(font());
        qreal natural = 0;
        for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
            natural = std::max(natural, metrics.horizontalAdvance(paragraph));
        // The extra pixel leaves room for rounding, so the widest paragraph does not wrap at its
        // own natural width. A negative value means not measured yet.
        m_naturalWidth = int(std::ceil(natural)) + 1;
    }
    return {m_naturalWidth, heightForWidth(m_naturalWidth)};
}

QSize ClampedText::minimumSizeHint() const
{
    // Layouts take the minimum height from here whatever the width: one line. The wrapped height
    // comes from heightForWidth at the width actually given.
    const QSize hint = sizeHint();
    // The width is capped at 60 so that layouts may squeeze a long text and let it wrap; a shorter
    // text keeps its full width.
    return {std::min(hint.width(), 60), hint.height()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(VarnelTheme::color(m_color));
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString &line : visibleLines(width())) {
        const QRectF rect(0, y, width(), metrics.height());
        painter.drawText(rect, int(m_alignment | Qt::AlignTop) | Qt::TextSingleLine, line);
        // The step must match the sum in heightForWidth(), or the last lines would fall outside
        // the widget.
        y += metrics.height() + m_lineSpacing;
    }
}

// Wrapped lines and natural width were measured in the old font, so setFont() has to clear them as
// a new text does.
void ClampedText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        textChanged();
    QWidget::changeEvent(event);
}

void ClampedText::textChanged()
{
    for (WrappedLines &wrapped : m_wrapped)
        wrapped = WrappedLines();
    m_naturalWidth = -1;
    updateGeometry();
    update();
}

} // namespace ui
