/*
 * Lays the content over the presenter's window and watches both through one event filter: a resize
 * of the window resizes the cover, and a close of the content schedules the cover's deletion.
 */
#include "StudyCover.h"

#include <QBoxLayout>
#include <QEvent>

namespace study {

StudyCover *StudyCover::present(QWidget *content, QWidget *presenter)
{
    auto *cover = new StudyCover(content, presenter->window());
    cover->show();
    cover->raise();
    content->setFocus(Qt::OtherFocusReason);
    return cover;
}

StudyCover::StudyCover(QWidget *content, QWidget *window) : QWidget(window), m_content(content), m_window(window)
{
    setObjectName(QStringLiteral("study-cover"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content);
    setGeometry(window->rect());
    window->installEventFilter(this);
    content->installEventFilter(this);
    // Content that is deleted without being closed sends no close event for the filter to act on,
    // so its destruction removes the cover too.
    connect(content, &QObject::destroyed, this, &QObject::deleteLater);
}

bool StudyCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        setGeometry(m_window->rect());
    else if (watched == m_content && event->type() == QEvent::Close)
        deleteLater();
    return QWidget::eventFilter(watched, event);
}

} // namespace study
