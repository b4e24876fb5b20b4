/*
 * Offers two ways to set one value, the default model: a picker over the listed models and a free
 * text field, both calling setDefaultModel. refresh then brings both back in line with the draft,
 * so a choice in one shows up in the other. Because the list can be very long, its rows live in a
 * ModelChoiceList and are replaced only when the draft's list has changed, while the typed entry
 * and the selection are updated each time. The group of task models opens and closes here, without
 * the model's knowledge.
 */
#include "ConnectionFormModels.h"

#include "ModelChoiceList.h"
#include "ai/screens/ConnectionFormModel.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/ToolButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace ai::screens {

using namespace form_parts;

ConnectionFormModels::ConnectionFormModels(ConnectionFormModel &model, QWidget *parent)
    : QWidget(parent), m_model(model),
      m_section(makeSection(tr("Model"), tr("Refreshing the list uses your key but sends no course material."), this))
{
    setObjectName(QStringLiteral("ai-connection-model-section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section.widget);
    QWidget *card = m_section.widget;

    m_picker = new QComboBox(card);
    m_picker->setObjectName(QStringLiteral("ai-connection-model-picker"));
    m_choices = new ModelChoiceList(m_picker);
    m_picker->setModel(m_choices);
    // Sized by the form, not by measuring every listed id; the popup lays out one row height.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    if (auto *popup = qobject_cast<QListView *>(m_picker->view()))
        popup->setUniformItemSizes(true);
    m_section.rows->addRow(tr("Model"), m_picker);
    // The item data is the model id that goes into the draft, whatever label the row shows.
    // activated stays silent when refresh moves the selection.
    connect(m_picker, &QComboBox::activated, this,
        [this](int index) { m_model.setDefaultModel(m_picker->itemData(index).toString()); });

    m_modelID = plainField(QStringLiteral("ai-connection-model"), card);
    m_modelLabel = new QLabel(card);
    // addRow sets a buddy itself when given a string, but not when given a label widget. The label
    // is kept as a widget because refresh changes its text.
    m_modelLabel->setBuddy(m_modelID);
    m_section.rows->addRow(m_modelLabel, m_modelID);
    connect(m_modelID, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setDefaultModel);

    m_notListed = note(
        tr("Not in the provider's list — it will be used as typed."), caption(), ui::NamedColor::VInkSecondary, card);
    m_notListed->setObjectName(QStringLiteral("ai-connection-model-not-listed"));
    m_section.content->addWidget(m_notListed);

    m_refresh = new ui::PushButton(card);
    m_refresh->setObjectName(QStringLiteral("ai-connection-refresh-models"));
    // In a dialog an auto-default button can be pressed by Enter in a text field, which would
    // start a refresh while the user is typing an id.
    m_refresh->setAutoDefault(false);
    m_refresh->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_section.content->addWidget(m_refresh, 0, Qt::AlignLeft);
    connect(m_refresh, &QAbstractButton::clicked, &m_model, &ConnectionFormModel::refreshModels);

    m_tasksToggle = new ui::ToolButton(card);
    m_tasksToggle->setObjectName(QStringLiteral("ai-connection-task-models-toggle"));
    m_tasksToggle->setText(tr("Models f&or tasks (optional)"));
    m_tasksToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_tasksToggle->setArrowType(Qt::RightArrow);
    m_tasksToggle->setAutoRaise(true);
    m_section.content->addWidget(m_tasksToggle, 0, Qt::AlignLeft);

    m_tasks = new QWidget(card);
    m_tasks->setObjectName(QStringLiteral("ai-connection-task-models"));
    auto *tasksColumn = new QVBoxLayout(m_tasks);
    tasksColumn->setContentsMargins(0, 0, 0, 0);
    auto *tasks = new QFormLayout;
    tasksColumn->addLayout(tasks);
    tasks->setRowWrapPolicy(QFormLayout::WrapLongRows);
    tasks->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_everyday = plainField(QStringLiteral("ai-connection-everyday-model"), m_tasks);
    tasks->addRow(tr("&Everyday questions"), m_everyday);
    connect(m_everyday, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setEverydayModel);
    m_complex = plainField(QStringLiteral("ai-connection-complex-model"), m_tasks);
    tasks->addRow(tr("&Complex tasks"), m_complex);
    connect(m_complex, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setComplexModel);
    // Beside the rows, not in them: a form layout cuts a wrapped text of a spanning row short.
    tasksColumn->addWidget(note(tr("The app never switches to the complex model on its own; it usually costs more."),
        caption(), ui::NamedColor::VInkSecondary, m_tasks));
    // Starts closed, matching the right arrow set above.
    m_tasks->hide();
    m_section.content->addWidget(m_tasks);
    // A disclosure, not a toggle: it never stays drawn pressed.
    connect(m_tasksToggle, &QToolButton::clicked, this, [this] {
        // isHidden reads the group's own flag, so it is right even if a parent is not shown. On
        // the first click it is true, so open is true, the arrow turns down and the group appears.
        const bool open = m_tasks->isHidden();
        m_tasksToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_tasks->setVisible(open);
    });
}

void ConnectionFormModels::refresh()
{
    const ai::AIConnection &draft = m_model.draft();
    m_section.rows->setRowVisible(m_picker, m_model.showsModelPicker());
    {
        // Silences what the picker emits, not what m_choices emits, so the picker still follows
        // changes to its rows.
        const QSignalBlocker quiet(m_picker);
        // isSharedWith compares the lists' storage, not their elements, so it costs the same for
        // any length. The copy in m_shownModels keeps that storage alive, and a later write to the
        // draft's list has to detach from it, so a changed list cannot pass as the old one.
        // m_shownOnce covers the first call, when two empty lists could count as shared and
        // setListed would be skipped.
        if (!m_shownOnce || !draft.discoveredModels.isSharedWith(m_shownModels)) {
            m_choices->setListed(m_model.listedModelChoices());
            m_shownModels = draft.discoveredModels;
            m_shownOnce = true;
        }
        // The typed id can change with each keystroke, so it is set outside the check above. It
        // must come before rowOf, since it can add or shift rows.
        m_choices->setTyped(m_model.typedModelChoice());
        const int row = m_choices->rowOf(draft.defaultModel);
        // An id without a row selects the first row, and an empty list selects nothing. With three
        // rows, a match in the last gives 2, no match gives 0; with no rows the result is -1.
        const int wanted = row >= 0 ? row : (m_choices->rowCount() > 0 ? 0 : -1);
        if (m_picker->currentIndex() != wanted)
            m_picker->setCurrentIndex(wanted);
    }

    setTextIfDifferent(m_modelID, draft.defaultModel);
    // The label comes from the presets file: an ampersand there is text, not a mnemonic.
    const QString label = QString(m_model.modelFieldLabel()).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // text() returns the escaped form, so the comparison uses it too. A label "R&D" is stored as
    // "R&&D" and drawn as "R&D".
    if (m_modelLabel->text() != label)
        m_modelLabel->setText(label);
    setVisibleIfDifferent(m_notListed, m_model.showsTypedModelNote());

    // The model's title, with the keyboard's mnemonic while the button can be pressed.
    const QString refreshTitle = m_model.canRefresh() ? tr("Re&fresh model list") : m_model.refreshButtonTitle();
    if (m_refresh->text() != refreshTitle)
        m_refresh->setText(refreshTitle);
    m_refresh->setEnabled(m_model.canRefresh());

    // A task model that is not set appears as an empty field.
    setTextIfDifferent(m_everyday, draft.everydayModel.value_or(QString()));
    setTextIfDifferent(m_complex, draft.complexModel.value_or(QString()));
}

} // namespace ai::screens
