#pragma once

// The connection form's first section: the provider, the connection's name, the API protocol, the
// region or site, the workspace, the base URL, the local-server switch with its warning, and the
// form's validation error; the preset's notes as its footer. Draws the model; forwards edits.
// Thread: GUI thread.

#include "ConnectionFormParts.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace ai::screens {

class ConnectionFormModel;

class ConnectionFormIdentity : public QWidget
{
    Q_OBJECT
public:
    ConnectionFormIdentity(ConnectionFormModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    ConnectionFormModel &m_model;
    form_parts::Section m_section;
    ui::ClampedText *m_provider;
    QLineEdit *m_name;
    QComboBox *m_protocolPicker;
    ui::ClampedText *m_protocolText;
    QComboBox *m_region;
    QLineEdit *m_workspace;
    QLineEdit *m_baseURL;
    QCheckBox *m_localHTTP;
    ui::ClampedText *m_localWarning;
    ui::ClampedText *m_error;
};

} // namespace ai::screens
