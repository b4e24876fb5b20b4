#pragma once

// ToastRow: the short confirmation line at the top of the Ask-AI panel's bottom area ("Added to
// your note for …", "Removed from your note.", what a page read on the device gave), with "Undo"
// while the last save to the note can still be taken back. Every new text is announced to
// assistive technologies as an alert.
// Identifiers: "ai-toast", its text "ai-toast-text", "ai-toast-undo".
// Thread: GUI thread. Signals: undoRequested() from the Undo button.

#include "ui/views/RoundedSurface.h"

namespace ui {
class ClampedText;
}

namespace ai::panel {

class PanelButton;

class ToastRow : public ui::RoundedSurface
{
    Q_OBJECT
public:
    explicit ToastRow(QWidget *parent = nullptr);

    QString text() const;
    // Shows the text (announcing it when it is new) with or without Undo.
    void present(const QString &text, bool offersUndo);
    void setOffersUndo(bool offersUndo);
    bool offersUndo() const;

Q_SIGNALS:
    void undoRequested();

private:
    ui::ClampedText *m_text;
    PanelButton *m_undo;
};

} // namespace ai::panel
