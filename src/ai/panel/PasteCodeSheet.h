#pragma once

// PasteCodeSheet: the window-modal sheet where the learner pastes code or an error message to
// attach it: a language picker ("R", "Python", "Other"), the toggle "This is an error message", a
// monospaced editor and the note that only the pasted text is sent. "Cancel" (or Escape) closes it
// and adds nothing; the confirmation button, "Attach" or "Explain error" while the toggle is on,
// is enabled only for text that is not blank and hands over the text exactly as typed.
// Every presentation starts afresh: a new sheet each time.
// Thread: GUI thread. Signals: added(language, text, isError) once, before the sheet closes.
// Ownership: deletes itself when closed.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace ai::panel {

class SegmentedPicker;

class PasteCodeSheet : public QDialog
{
    Q_OBJECT
public:
    explicit PasteCodeSheet(QWidget *presenter);

    QPlainTextEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void added(const QString &language, const QString &text, bool isError);

private:
    void refreshConfirmation();
    bool textIsBlank() const;

    SegmentedPicker *m_language;
    QCheckBox *m_isError;
    QPlainTextEdit *m_editor;
    QPushButton *m_confirm;
};

} // namespace ai::panel
