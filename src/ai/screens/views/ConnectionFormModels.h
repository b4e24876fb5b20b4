#pragma once

// The connection form's "Model" section: the picker of the endpoint's listed models (the typed id
// first when it is not among them), the model id field, the note for an unlisted id, "Refresh model
// list", and the collapsible models for tasks (everyday, complex). Draws the model; forwards edits.
// The tasks group keeps its own open state while the form is shown.
// Thread: GUI thread.

#include "ConnectionFormParts.h"
#include "ai/foundation/DiscoveredModel.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ai::screens {

class ConnectionFormModel;
class ModelChoiceList;

class ConnectionFormModels : public QWidget
{
    Q_OBJECT
public:
    ConnectionFormModels(ConnectionFormModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    ConnectionFormModel &m_model;
    form_parts::Section m_section;
    QComboBox *m_picker;
    ModelChoiceList *m_choices;
    // The list the picker's listed rows were made from: while the draft holds the same list, a
    // keystroke elsewhere in the form leaves tens of thousands of rows alone.
    QList<ai::DiscoveredModel> m_shownModels;
    bool m_shownOnce = false;
    QLabel *m_modelLabel;
    QLineEdit *m_modelID;
    ui::ClampedText *m_notListed;
    QPushButton *m_refresh;
    QToolButton *m_tasksToggle;
    QWidget *m_tasks;
    QLineEdit *m_everyday;
    QLineEdit *m_complex;
};

} // namespace ai::screens
