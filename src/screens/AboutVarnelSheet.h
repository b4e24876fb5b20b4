#pragma once

// AboutVarnelSheet: the About page as a sheet over a window, dressed like the account sheet: a
// top bar with the centred title and a tinted "Done" (Escape too) that closes it. Deletes itself
// on close. Identifiers: "about-varnel-sheet", "about-done-button".
// Thread: GUI thread. Ownership: the presenter owns the sheet until it closes.

#include <QDialog>

class QPushButton;

namespace screens {

class AboutVarnelSheet : public QDialog
{
    Q_OBJECT
public:
    explicit AboutVarnelSheet(QWidget *presenter);

    // Shows the sheet over `presenter`, or raises the one already shown there.
    static AboutVarnelSheet *present(QWidget *presenter);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTint();

    QPushButton *m_done;
};

} // namespace screens
