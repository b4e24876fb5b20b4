#pragma once

// NavigationStack: the pages of one section, the root at the bottom and pushed pages (a detail
// page, a course) above it; only the top one is shown. A screen pushes through the stack it is in
// (NavigationStack::of). The root view starts a new stack whenever the section changes, so what
// was pushed in the old section is dropped.
//
// Thread: GUI thread. Ownership: owns its pages.

#include <QStackedWidget>

namespace ui {

class NavigationStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit NavigationStack(QWidget *root, QWidget *parent = nullptr);

    // The stack that holds `widget` (or one of its parents); null when there is none.
    static NavigationStack *of(QWidget *widget);

    QWidget *root() const { return widget(0); }
    QWidget *top() const { return currentWidget(); }
    int depth() const { return count(); }

    void push(QWidget *page);
    // Drops the top page; the root stays.
    void pop();
    void popToRoot();

Q_SIGNALS:
    void depthChanged(int depth);
};

} // namespace ui
