#pragma once

// ScreenDialog: the learner's screens' confirmation dialog and alert, drawn in the theme: a title,
// an optional message and the buttons. A confirmation has its destructive confirm button and
// "Cancel"; an alert has "OK" alone. Every way out other than the confirm button (Cancel, OK,
// Escape, closing the window) counts as dismissed. The dialog is window-modal, opened with open()
// (no nested event loop), and deletes itself once closed.
//
// Identifiers: the given identifier on the dialog, "<identifier>-confirm", "<identifier>-cancel"
// (confirmation) or "<identifier>-ok" (alert).
// Thread: GUI thread. Signals: confirmed or dismissed, exactly one of them, once.

#include <QDialog>

class QPushButton;

namespace learner {

class ScreenDialog : public QDialog
{
    Q_OBJECT
public:
    static ScreenDialog *confirmation(QWidget *parent, const QString &identifier, const QString &title,
        const QString &message, const QString &confirmText);
    static ScreenDialog *alert(
        QWidget *parent, const QString &identifier, const QString &title, const QString &message);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *dismissButton() const { return m_dismiss; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    void confirmed();
    void dismissed();

private:
    ScreenDialog(QWidget *parent, const QString &identifier, const QString &title, const QString &message);

    QString m_title;
    QString m_message;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_dismiss = nullptr;
    bool m_finished = false;
};

} // namespace learner
