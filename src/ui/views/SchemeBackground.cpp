/*
 * Sets one palette role from the theme, then leaves a small event filter on the widget that sets
 * it again whenever the application palette changes.
 */
#include "SchemeBackground.h"

#include "ui/VarnelTheme.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

void applySchemeColor(QWidget *widget, NamedColor color, QPalette::ColorRole role)
{
    // Starts from the widget's current palette so that its other roles keep their values.
    QPalette palette = widget->palette();
    palette.setColor(role, VarnelTheme::color(color));
    widget->setPalette(palette);
}

class SchemeColorFollower : public QObject
{
public:
    SchemeColorFollower(QWidget *widget, NamedColor color, QPalette::ColorRole role)
        : QObject(widget), m_color(color), m_role(role)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Application palette changes reach every widget; the theme's scheme is set before them.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == parent())
            applySchemeColor(static_cast<QWidget *>(watched), m_color, m_role);
        // Only observes: the widget must still handle the event itself.
        return false;
    }

private:
    NamedColor m_color;
    QPalette::ColorRole m_role;
};

} // namespace

// Call once for each widget and role, since every call adds another follower that sets its own
// colour.
void fillWithSchemeColor(QWidget *widget, NamedColor color, QPalette::ColorRole role)
{
    // Without this a plain child widget does not paint its palette background.
    widget->setAutoFillBackground(true);
    applySchemeColor(widget, color, role);
    new SchemeColorFollower(widget, color, role);
}

} // namespace ui
