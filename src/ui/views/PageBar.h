#pragma once

// PageBar: the top bar of a page pushed onto a section's stack: a back link ("‹ <label>") that
// pops the page, the page's title in small type in the middle, and room at the trailing end for
// the page's own buttons. Escape and Alt+Left go back too. Identifier of the back link:
// "<prefix>-back-button".
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

class QHBoxLayout;

namespace ui {

class TextLinkButton;

class PageBar : public ui::RoundedSurface
{
    Q_OBJECT
public:
    PageBar(const QString &title, const QString &backLabel, const QString &identifierPrefix, QWidget *parent = nullptr);

    TextLinkButton *backButton() const { return m_back; }
    void addTrailing(QWidget *widget);
    // Pops the page holding the bar off its stack.
    void goBack();

private:
    TextLinkButton *m_back;
    QHBoxLayout *m_trailing;
};

} // namespace ui
