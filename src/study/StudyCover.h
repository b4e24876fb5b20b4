#pragma once

// StudyCover: shows a study screen (the viewer, a stand-in) over the whole window of the page
// that presents it, as a full-window cover that follows the window's size. Closing or deleting
// the content closes the cover; the cover then deletes itself and its content.
// Thread: GUI thread. Ownership: the cover is a child of the presenter's window and owns the
// content.

#include <QPointer>
#include <QWidget>

namespace study {

class StudyCover : public QWidget
{
    Q_OBJECT
public:
    // Reparents `content` into a new cover over `presenter`'s window and shows it.
    static StudyCover *present(QWidget *content, QWidget *presenter);

    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StudyCover(QWidget *content, QWidget *window);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_window;
};

} // namespace study
