#pragma once

// MathTextAccessible: what assistive technologies see of a MathTextView: static text (a heading
// when the view's "accessibilityHeading" property is set) read as the view's accessible name.
// install() registers the factory once.
//
// Thread: GUI thread.

#include <QAccessibleWidget>

namespace rendering {

class MathTextAccessible : public QAccessibleWidget
{
public:
    explicit MathTextAccessible(QWidget *widget);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;

    static void install();
};

} // namespace rendering
