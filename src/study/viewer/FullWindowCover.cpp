#include "FullWindowCover.h"

#include <QEvent>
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
    cover->raise();
    cover->show();
    cover->setFocus(Qt::OtherFocusReason);
}

} // namespace study
