#pragma once

// ReturnActivatesButtons: an application-wide event filter under which Return or Enter on a
// focused push or tool button clicks it, as Space does. Qt clicks on Return only for the default
// buttons of dialogs; everywhere else a learner who reached a button with Tab would press Return
// and nothing would happen. Buttons that already answer Return (a dialog's default or auto-default
// push button, our own drawn ReturnClickButton) keep their own handling.
//
// Thread: GUI thread. Ownership: install() parents the filter to the application object.

#include <QObject>

namespace ui {

class ReturnActivatesButtons : public QObject
{
    Q_OBJECT
public:
    // Installs the filter once on the running application; later calls do nothing.
    static void install();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace ui
