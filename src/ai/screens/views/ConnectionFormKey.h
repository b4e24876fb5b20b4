#pragma once

// The connection form's "API key" section: how the key is sent, the key field (masked unless
// revealed, a stored key only hinted at in its placeholder) with paste and reveal buttons, the
// provider's key and billing links, and the billing note as its footer. Draws the model; forwards
// edits. Links open outside the app through ui::openExternalUrl.
// Thread: GUI thread.

#include "ConnectionFormParts.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace ui {
class SymbolButton;
class TextLinkButton;
} // namespace ui

namespace ai::screens {

class ConnectionFormModel;

class ConnectionFormKey : public QWidget
{
    Q_OBJECT
public:
    ConnectionFormKey(ConnectionFormModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    ConnectionFormModel &m_model;
    form_parts::Section m_section;
    QComboBox *m_authentication;
    QWidget *m_keyRow;
    QLineEdit *m_key;
    ui::SymbolButton *m_paste;
    ui::SymbolButton *m_reveal;
    ui::TextLinkButton *m_keysLink;
    ui::TextLinkButton *m_billingLink;
};

} // namespace ai::screens
