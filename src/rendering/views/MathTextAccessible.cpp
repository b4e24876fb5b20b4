/*
 * Supplies Qt's accessibility layer with an interface for MathTextView objects, reading the role
 * and the name from the widget at each query, so later changes to either need no extra bookkeeping
 * here.
 */
#include "rendering/views/MathTextAccessible.h"

#include "rendering/views/MathTextView.h"

namespace rendering {

MathTextAccessible::MathTextAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) { }

QAccessible::Role MathTextAccessible::role() const
{
    return widget()->property("accessibilityHeading").toBool() ? QAccessible::Heading : QAccessible::StaticText;
}

QString MathTextAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(type);
}

void MathTextAccessible::install()
{
    // The initialiser of a function-local static runs on the first call only, so each view's
    // constructor can call install without adding the factory again.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            if (auto *view = qobject_cast<MathTextView *>(object))
                return new MathTextAccessible(view);
            // Null tells Qt that this factory does not handle the object, and it goes on to the
            // other factories.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace rendering
