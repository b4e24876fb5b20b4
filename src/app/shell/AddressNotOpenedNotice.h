#pragma once

// AddressNotOpenedNotice: tells the learner that nothing on this computer could open a link (no
// web browser for a help page, "Open <host>" and the like): the error notice with the address and
// one "OK" button that Return and Escape close. Window-modal over `parent`, deletes itself when
// closed.
//
// Thread: GUI thread.

#include <QDialog>
#include <QUrl>

namespace app {

class AddressNotOpenedNotice : public QDialog
{
    Q_OBJECT
public:
    AddressNotOpenedNotice(const QUrl &url, QWidget *parent = nullptr);

    // Shows a notice for `url` over `parent` (or on its own when there is none) and returns it.
    static AddressNotOpenedNotice *present(const QUrl &url, QWidget *parent);
};

} // namespace app
