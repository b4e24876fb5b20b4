#include "FullWindowCover.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace study {

namespace {

// Keeps the cover as large as the window it covers.
class CoverGeometryFollower : public QObject
{
public:
    CoverGeometryFollower(QWidget *cover, QWidget *window) : QObject(cover), m_cover(cover)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_cover)
            m_cover->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    QPointer<QWidget> m_cover;
};

// What lies under the cover leaves the screen while it is shown: the keyboard then cannot reach
// controls the learner cannot see (Tab would walk the covered page and the sidebar). The menu bar
// stays, so the menus and their keys keep working. When the cover goes, what it hid comes back
// and the focus returns where it was.
class CoveredWidgets : public QObject
{
public:
    CoveredWidgets(QWidget *cover, QWidget *window) : QObject(cover), m_focus(QApplication::focusWidget())
    {
        for (QObject *child : window->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || widget == cover || widget->isWindow() || qobject_cast<QMenuBar *>(widget)
                || widget->isHidden())
                continue;
            m_hidden.append(widget);
            widget->hide();
        }
    }

    ~CoveredWidgets() override
    {
        for (const QPointer<QWidget> &widget : std::as_const(m_hidden)) {
            if (widget)
                widget->show();
        }
        if (m_focus && m_focus->isVisible())
            m_focus->setFocus(Qt::OtherFocusReason);
    }

private:
    QList<QPointer<QWidget>> m_hidden;
    QPointer<QWidget> m_focus;
};

} // namespace

void presentFullWindowCover(QWidget *cover, QWidget *presenter)
{
    QWidget *window = presenter ? presenter->window() : nullptr;
    cover->setAttribute(Qt::WA_DeleteOnClose);
    if (!window) {
        cover->show();
        return;
    }
    cover->setParent(window);
    cover->setAutoFillBackground(true);
    cover->setGeometry(window->rect());
    new CoverGeometryFollower(cover, window);
    new CoveredWidgets(cover, window);
    cover->raise();
    cover->show();
    cover->setFocus(Qt::OtherFocusReason);
}

} // namespace study
