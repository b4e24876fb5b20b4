/*
 * Draws one answer option as a clickable plate and reports its state to assistive technologies.
 * The mark drives the symbol and the accessible value, while the selection drives the plate's
 * fill; the caller sets the two separately, and a change of either repaints the row. The height
 * follows from the width through the layout, since the text wraps, with minimumHeight as the
 * floor. The focus handlers keep a flag that paintEvent turns into a ring.
 */
#include "PracticeOptionRow.h"

#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QPainter>

#include <algorithm>

namespace ai::summaries::views {

namespace option_row_detail {

// Answers name and value queries from the row at the moment they are asked, so there is no copy to
// keep in step with setMark. Other kinds of text fall through to QAccessibleWidget.
class OptionRowAccessible : public QAccessibleWidget
{
public:
    explicit OptionRowAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) { }

    QString text(QAccessible::Text kind) const override
    {
        // The cast relies on accessibleFactory, which makes this interface only for objects
        // matched by the row's class name.
        auto *row = static_cast<PracticeOptionRow *>(widget());
        if (kind == QAccessible::Value)
            return row->accessibilityValue();
        if (kind == QAccessible::Name)
            return row->label();
        return QAccessibleWidget::text(kind);
    }
};

// A null result tells Qt that this factory does not serve the object, and the search for an
// interface goes on.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // The name is compared with its namespaces, as the meta-object reports it. Renaming the class
    // or moving it to another namespace means changing this string too, or the rows lose their
    // value text.
    if (className == QLatin1String("ai::summaries::views::PracticeOptionRow") && object && object->isWidgetType())
        return new OptionRowAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

constexpr int padding = 10;
constexpr int symbolPoints = 20;

} // namespace option_row_detail

using namespace option_row_detail;

PracticeOptionRow::PracticeOptionRow(const QString &label, QWidget *parent)
    : ui::ReturnClickButton(parent),
      m_symbol(new ui::SymbolView(QStringLiteral("circle"), symbolPoints, ui::NamedColor::VAccentText, this)),
      m_text(new ui::ClampedText(label, this))
{
    // A function-local static runs its initialiser once, so the first row constructed installs the
    // factory for all later ones.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(label);
    m_text->setFont(ui::VarnelTheme::font(ui::TextStyle::Body));
    m_text->setColor(ui::NamedColor::VInk);
    // Mouse events over the text and the symbol go to the row itself, so the whole plate acts as
    // one button.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    // The symbol sits on the first line of text: its box is as tall as that line.
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    // Vertically the hint is a lower bound: the row may grow when its text wraps but is not
    // squeezed below it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The layout's own minimum would win over the hint: the row's least height is set outright.
    setMinimumHeight(minimumHeight);
}

QString PracticeOptionRow::label() const
{
    return m_text->text();
}

void PracticeOptionRow::setMark(Mark mark)
{
    // PracticeView sets the marks again at every refresh. Stopping here keeps an unchanged row
    // from repainting and from announcing a value change that did not happen.
    if (mark == m_mark)
        return;
    m_mark = mark;
    switch (mark) {
    case Mark::Correct:
        m_symbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_symbol->setColor(ui::NamedColor::VSuccess);
        break;
    case Mark::Selected:
        m_symbol->setSymbol(QStringLiteral("largecircle.fill.circle"));
        m_symbol->setColor(ui::NamedColor::VAccentText);
        break;
    case Mark::None:
        m_symbol->setSymbol(QStringLiteral("circle"));
        m_symbol->setColor(ui::NamedColor::VAccentText);
        break;
    }
    update();
    // Sent after m_mark is stored, because accessibilityValue is worked out from it.
    QAccessibleValueChangeEvent event(this, accessibilityValue());
    QAccessible::updateAccessibility(&event);
}

// Touches the plate's colour alone. A chosen option that is also the correct one keeps its accent
// plate under the check symbol.
void PracticeOptionRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QString PracticeOptionRow::accessibilityValue() const
{
    switch (m_mark) {
    case Mark::Correct:
        return tr("Correct answer");
    case Mark::Selected:
        return tr("Selected");
    case Mark::None:
        break;
    }
    return QString();
}

QSize PracticeOptionRow::sizeHint() const
{
    const QSize hint = layout()->sizeHint();
    return {hint.width(), std::max(minimumHeight, heightForWidth(hint.width()))};
}

QSize PracticeOptionRow::minimumSizeHint() const
{
    // The width is 90: 20 for the symbol, 10 each for the two side margins and the gap, and 40
    // left for text.
    return {symbolPoints + 3 * padding + 40, minimumHeight};
}

int PracticeOptionRow::heightForWidth(int width) const
{
    // The layout's figure includes its margins. Content that needs 38 still gives 44, and content
    // that needs 62 gives 62.
    return std::max(minimumHeight, layout()->totalHeightForWidth(width));
}

void PracticeOptionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ui::NamedColor fill = m_selected ? ui::NamedColor::VAccentSoft : ui::NamedColor::VSurfaceMuted;
    painter.setBrush(ui::VarnelTheme::color(fill));
    painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()), 10));
    if (isDown())
        painter.fillPath(ui::RoundedSurface::outline(QRectF(rect()), 10), QColor(0, 0, 0, 20));
    if (m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccentText), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 2 spreads one unit to each side of its path. Moving the path in by 1
        // keeps the ring inside the widget, and radius 9 instead of 10 keeps it parallel to the
        // plate's corner.
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 9));
    }
}

void PracticeOptionRow::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // A click, a plain setFocus() or the window becoming active again counts as other than
    // keyboard focus and leaves the ring off.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    ui::ReturnClickButton::focusInEvent(event);
    update();
}

void PracticeOptionRow::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    ui::ReturnClickButton::focusOutEvent(event);
    update();
}

} // namespace ai::summaries::views
