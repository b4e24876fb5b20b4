#pragma once

// SheetBar: the top bar of a page inside one of the AI sheets: an optional button at the leading
// end (the cancellation place), the page's title centred in the headline font, and an optional
// button at the trailing end (the confirmation place), both drawn as accent-coloured text. The
// title stays centred whatever the two buttons' widths.
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

class QPushButton;

namespace ui {
class ClampedText;
}

namespace ai::screens {

class SheetBar : public ui::RoundedSurface
{
    Q_OBJECT
public:
    SheetBar(const QString &title, const QString &identifierPrefix, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // A text button at either end; `text` may carry a mnemonic. Identifier "<prefix>-<name>".
    QPushButton *addLeading(const QString &text, const QString &name);
    QPushButton *addTrailing(const QString &text, const QString &name);
    // Any other control at the leading end (a Back button with its chevron); it may be shown or
    // hidden later and the title stays centred.
    void addLeadingWidget(QWidget *widget);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *makeButton(const QString &text, const QString &name);
    void balance();
    void applyTint();

    QString m_prefix;
    ui::ClampedText *m_title;
    QWidget *m_leading;
    QWidget *m_trailing;
    QList<QPushButton *> m_buttons;
};

} // namespace ai::screens
