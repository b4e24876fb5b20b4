#pragma once

// SavedDetailsToggle: the card that keeps a Lernit's details on the device, as one button
// ("offline-toggle-button"). Its symbol, title, message, trailing status, border and hint follow
// three flags (saved, cover downloading, cover failed), each element by its own rule; it is
// disabled while the cover downloads. Assistive technologies read the title as its name, the
// message as its description and the hint as its tool tip. The page decides what a click does.
// Thread: GUI thread.

#include "ui/views/CardButton.h"

namespace ui {
class ActivityIndicator;
class ClampedText;
class SymbolView;
} // namespace ui

namespace study {

class SavedDetailsToggle : public ui::CardButton
{
    Q_OBJECT
public:
    explicit SavedDetailsToggle(QWidget *parent = nullptr);

    void setState(bool saved, bool coverDownloading, bool coverFailed);

    QString title() const;
    QString message() const;
    QString hint() const { return toolTip(); }
    QString symbol() const;
    bool showsSpinner() const;
    bool showsRetrySymbol() const;

private:
    ui::SymbolView *m_symbol;
    ui::ClampedText *m_title;
    ui::ClampedText *m_message;
    ui::ActivityIndicator *m_spinner;
    ui::SymbolView *m_retry;
};

} // namespace study
