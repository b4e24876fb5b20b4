#pragma once

// AlertDialog: the house alert, drawn in the theme. Three kinds:
// - a confirmation: a title, an optional message, the confirm button (destructive or not) and a
//   cancel button ("Cancel" unless told otherwise), which is the default so Return never deletes
//   by accident;
// - an alert: a title, an optional message and "OK" alone;
// - the notice that nothing on this computer could open an address: the warning notice with the
//   address and "OK".
// Every way out other than the confirm button (cancel, OK, Escape, closing the window) counts as
// dismissed. Return takes the default button, Escape cancels. The dialog is window-modal, opened
// with open() (no nested event loop), and deletes itself once closed.
//
// Identifiers: the given identifier on the dialog, "<identifier>-title", "<identifier>-message",
// "<identifier>-confirm", "<identifier>-cancel" (confirmation) or "<identifier>-ok" (alert and
// notice); a caller may rename the buttons.
// Thread: GUI thread. Signals: confirmed or dismissed, exactly one of them, once.

#include <QDialog>

class QPushButton;
class QUrl;

namespace ui {

class ClampedText;

class AlertDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Confirm {
        Destructive,
        Plain,
    };

    static AlertDialog *confirmation(QWidget *parent, const QString &identifier, const QString &title,
        const QString &message, const QString &confirmText, Confirm confirm = Confirm::Destructive,
        const QString &cancelText = QString());
    static AlertDialog *alert(QWidget *parent, const QString &identifier, const QString &title, const QString &message,
        const QString &okText = QString());
    // Tells that nothing could open `url`, over `parent` (or on its own when there is none).
    static AlertDialog *addressNotOpened(const QUrl &url, QWidget *parent);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // Replaces the message of a confirmation or alert that may already be shown.
    void setMessage(const QString &message);
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *dismissButton() const { return m_dismiss; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    void confirmed();
    void dismissed();

private:
    AlertDialog(QWidget *parent, const QString &identifier, const QString &title);
    void buildHouseBody(const QString &message);
    QPushButton *addDismissButton(const QString &text, const QString &suffix);
    void fitHeight();

    QString m_title;
    QString m_message;
    ClampedText *m_body = nullptr;
    QWidget *m_surface = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_dismiss = nullptr;
    bool m_finished = false;
};

} // namespace ui
