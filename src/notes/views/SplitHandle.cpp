/*
 * Turns pointer, keyboard and assistive input into one stored number, the text pane's share of the
 * desk. Each input path ends in storeFraction(), which only writes the app setting. Repainting and
 * the even-split cue follow from the settings' changed signal, so a share chosen in the split menu
 * takes the same route. The owner must call setDesk() whenever the geometry changes, because a
 * drag is measured against those values.
 */
#include "notes/views/SplitHandle.h"

#include "notes/NoteSplit.h"
#include "ui/AppSettings.h"
#include "ui/VarnelTheme.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace notes {

namespace split_handle_detail {

// The handle as assistive technologies see it: an adjustable element whose value is the split in
// words, with increase and decrease actions that step it as the arrow keys do.
class SplitHandleAccessible : public QAccessibleWidget
{
public:
    explicit SplitHandleAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Slider) { }

    QString text(QAccessible::Text kind) const override
    {
        // Only the value is replaced by the split in words. Name, description and the other texts
        // come from the widget's own accessible properties.
        if (kind == QAccessible::Value)
            return split::splitAccessibilityValue(handle()->storedFraction());
        return QAccessibleWidget::text(kind);
    }
    // This list replaces the base class's actions, so increase and decrease are the only two
    // offered.
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        return name == increaseAction() ? SplitHandle::tr("Make the text pane wider")
                                        : SplitHandle::tr("Make the text pane narrower");
    }
    // Takes the same steps as the arrow keys, starting from the share stored now. Other action
    // names do nothing.
    void doAction(const QString &name) override
    {
        SplitHandle *divider = handle();
        if (name == increaseAction())
            divider->storeFraction(split::adjustedFraction(divider->storedFraction(), SplitStep::Increment));
        else if (name == decreaseAction())
            divider->storeFraction(split::adjustedFraction(divider->storedFraction(), SplitStep::Decrement));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The cast holds because the factory creates this interface only for objects that matched the
    // SplitHandle class name.
    SplitHandle *handle() const { return static_cast<SplitHandle *>(widget()); }
};

// Qt calls this with an object's class name. Returning null leaves the object to other factories.
// The string must equal the qualified meta-object name, so renaming the class or its namespace
// without changing it here would silently lose the custom interface.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("notes::SplitHandle") && object && object->isWidgetType())
        return new SplitHandleAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace split_handle_detail

SplitHandle::SplitHandle(ui::AppSettings *settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    // A static local is initialised once per process, so the factory is installed with the first
    // handle and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&split_handle_detail::accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("study-note-split-resize-handle"));
    setAccessibleName(tr("Resize text and handwriting panes"));
    setAccessibleDescription(
        tr("Use the arrow keys to make the text pane wider or narrower. Double-click for an even split."));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SplitHCursor);
    setFixedWidth(int(split::handleWidth));
    // Records the starting state without a signal, so opening a note with an even split does not
    // give the cue.
    m_even = split::isEven(split::effectiveFraction(storedFraction()));
    connect(m_settings, &ui::AppSettings::changed, this, [this](const QString &key) {
        if (key == split::splitFractionKey)
            settingChanged();
    });
}

// Read from the settings on each call. No copy is kept, so the handle, the menu and the layout
// cannot disagree about the share.
double SplitHandle::storedFraction() const
{
    return split::storedFraction(m_settings->value(split::splitFractionKey));
}

void SplitHandle::storeFraction(double fraction)
{
    m_settings->setValue(split::splitFractionKey, fraction);
}

// Emits evenChanged only when the state flips. Several drag steps that all count as even give one
// signal on entry, and another follows when the split leaves the middle.
void SplitHandle::settingChanged()
{
    const bool even = split::isEven(split::effectiveFraction(storedFraction()));
    if (even != m_even) {
        m_even = even;
        Q_EMIT evenChanged(even);
    }
    update();
}

// Drawn from back to front: divider, shadow while dragging, grip, dots, focus ring. At a width of
// 24 and a height of 500 the centre is x 12, the line spans 11.5 to 12.5, and the resting grip
// covers x 9 to 15 and y 218 to 282.
void SplitHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centerX = width() / 2.0;
    painter.fillRect(QRectF(centerX - 0.5, 0, 1, height()), ui::VarnelTheme::color(ui::NamedColor::VDivider));
    const QSizeF grip = m_resizing ? QSizeF(8, 84) : QSizeF(6, 64);
    const QRectF gripRect(QPointF(centerX - grip.width() / 2, (height() - grip.height()) / 2), grip);
    if (m_resizing) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 46));
        painter.drawRoundedRect(gripRect.translated(0, 1).adjusted(-1, -1, 1, 1), 5, 5);
    }
    QColor accent = ui::VarnelTheme::color(ui::NamedColor::VAccent);
    accent.setAlphaF(m_resizing ? 1.0f : 0.7f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(gripRect, grip.width() / 2, grip.width() / 2);
    QColor dot = ui::VarnelTheme::color(ui::NamedColor::VOnBrand);
    dot.setAlphaF(0.85f);
    painter.setBrush(dot);
    // Three dots of 2 by 2 with centres 5 apart, the middle one on the grip's centre.
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QRectF(centerX - 1, height() / 2.0 + i * 5 - 1, 2, 2));
    if (hasFocus()) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(gripRect.adjusted(-3, -3, 3, 3), 6, 6);
    }
}

// The handle moves while it is dragged, so a local x alone says little. Mapped to the parent it
// gives the place on the desk: a handle at 400 pressed at local 12, with the desk starting at 0,
// gives 412.
void SplitHandle::dragTo(const QPointF &local)
{
    // In the desk's coordinates x = 0 is the leading edge of the text pane.
    const qreal x = mapToParent(local).x() - m_deskLeft;
    storeFraction(split::draggedFraction(x, m_deskWidth));
}

// Only the left button starts a drag. setResizing() comes first, so listeners hear of the drag
// before the first new share is stored.
void SplitHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setResizing(true);
    dragTo(event->position());
}

void SplitHandle::mouseMoveEvent(QMouseEvent *event)
{
    // Without this check a move with another button held would shift the split.
    if (m_resizing)
        dragTo(event->position());
}

void SplitHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setResizing(false);
}

// Qt delivers an ordinary press first, so the split has already jumped to the pointer when this
// stores the middle. No drag is started here, so moves during the second press leave the even
// split alone.
void SplitHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        storeFraction(0.5);
}

void SplitHandle::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        storeFraction(split::adjustedFraction(storedFraction(), SplitStep::Increment));
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        storeFraction(split::adjustedFraction(storedFraction(), SplitStep::Decrement));
        break;
    default:
        // Unused keys go to the base class, which ignores them. That lets Escape or the save
        // shortcut travel up to the note editor while the handle has the focus.
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void SplitHandle::setResizing(bool resizing)
{
    // Emits once per start and once per end. The release after a double click finds no drag
    // running and stops here.
    if (m_resizing == resizing)
        return;
    m_resizing = resizing;
    update();
    Q_EMIT resizingChanged(resizing);
}

} // namespace notes
