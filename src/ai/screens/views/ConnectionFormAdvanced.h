#pragma once

// The connection form's collapsible "Advanced" group: the Azure deployment settings, the request
// parameters (output limit, temperature, reasoning effort, thinking, streaming), the default
// model's capability overrides, the one-protocol wire switches, the stateless switch, and last
// the extra headers (names in the clear, values masked). Which controls show, and what each
// stores, is the model's; this draws it and forwards edits.
// Thread: GUI thread.

#include "ConnectionFormParts.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace ai::screens {

class ConnectionFormModel;

class ConnectionFormAdvanced : public QWidget
{
    Q_OBJECT
public:
    ConnectionFormAdvanced(ConnectionFormModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    QWidget *makeHeaders(QWidget *parent);
    void refreshParameters();
    void refreshSwitches();
    void refreshHeaders();
    void setRowShown(QWidget *field, bool shown);

    ConnectionFormModel &m_model;
    QToolButton *m_toggle;
    QWidget *m_group;
    QList<QFormLayout *> m_forms;
    QFormLayout *m_rows = nullptr; // the block being filled while building

    QCheckBox *m_azureV1;
    QLineEdit *m_azureDeployment;
    QLineEdit *m_azureVersion;
    QSpinBox *m_maxTokens;
    QCheckBox *m_temperatureOn;
    QSlider *m_temperature;
    ui::ClampedText *m_temperatureNote;
    QComboBox *m_effort;
    QComboBox *m_thinking;
    QCheckBox *m_streaming;
    QComboBox *m_images;
    QLineEdit *m_contextWindow;
    QComboBox *m_maxTokensField;
    QCheckBox *m_usageInStream;
    QComboBox *m_jsonMode;
    QCheckBox *m_echoReasoning;
    QLineEdit *m_anthropicVersion;
    QComboBox *m_geminiAPI;
    QCheckBox *m_storeResponses;
    ui::ClampedText *m_storeNote;
    QCheckBox *m_stateless;

    QVBoxLayout *m_headerRows;
    QStringList m_shownHeaderNames;
    QList<QLineEdit *> m_headerValues;
    QLineEdit *m_newHeader;
};

} // namespace ai::screens
