/*
 * Builds the collapsible group of advanced connection settings and keeps it in step with a
 * ConnectionFormModel. The constructor creates the controls for all providers once and connects
 * them to the model's setters; it reads no values itself. The form around it calls refresh() at
 * the end of its own construction and again on each changed() of the model, and refresh() then
 * writes the model's state into the controls and shows or hides rows. Data thus goes from control
 * to model and back through refresh(), so whatever refresh() writes must not come back as an edit.
 * Rows for extra headers are the exception to building once: they are remade when the list of
 * names changes.
 */
#include "ConnectionFormAdvanced.h"

#include "ai/screens/ConnectionFormModel.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/ToolButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

namespace ai::screens {

using namespace form_parts;

namespace {

// The temperature slider counts tenths.
constexpr int temperatureSteps = 10;

QCheckBox *toggle(const QString &text, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// The box is returned empty. Its entries and selection come from setChoices() during refresh, so a
// picker that refresh leaves out would stay blank.
QComboBox *picker(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// The first entry carries a null string as its data, and that string is what setReasoningEffort()
// receives when the learner picks it. For the other entries text and data are the same word.
QList<Choice> effortChoices()
{
    QList<Choice> choices {{ConnectionFormAdvanced::tr("Provider default"), QString()}};
    // The efforts are wire values: shown as they are sent.
    for (const QString &effort : ConnectionFormModel::reasoningEffortOptions())
        choices.append({effort, effort});
    return choices;
}

// Only the texts are translated. The data words "on" and "off" go to the model, so they must stay
// the same in every language.
QList<Choice> thinkingChoices()
{
    return {{ConnectionFormAdvanced::tr("Provider default"), QString()},
        {ConnectionFormAdvanced::tr("On"), QStringLiteral("on")},
        {ConnectionFormAdvanced::tr("Off (everyday)"), QStringLiteral("off")}};
}

// "Automatic" stands for the model's word "unknown"; the data, not the text, has to match what
// imageInputSelection() returns for the entry to be selected.
QList<Choice> imageChoices()
{
    return {{ConnectionFormAdvanced::tr("Automatic"), QStringLiteral("unknown")},
        {ConnectionFormAdvanced::tr("Yes"), QStringLiteral("yes")},
        {ConnectionFormAdvanced::tr("No"), QStringLiteral("no")}};
}

// Both texts are names of request fields, so they are left untranslated and double as the data
// stored in the dialect.
QList<Choice> outputFieldChoices()
{
    return {{QStringLiteral("max_tokens"), QStringLiteral("max_tokens")},
        {QStringLiteral("max_completion_tokens"), QStringLiteral("max_completion_tokens")}};
}

// The enum travels through the item data as an int: refreshSwitches() casts the draft's level to
// int to select an entry, and the picker's handler casts it back.
QList<Choice> jsonModeChoices()
{
    return {{ConnectionFormAdvanced::tr("JSON schema"), int(ai::StructuredOutputLevel::jsonSchema)},
        {ConnectionFormAdvanced::tr("JSON object"), int(ai::StructuredOutputLevel::jsonObject)},
        {ConnectionFormAdvanced::tr("Not supported"), int(ai::StructuredOutputLevel::none)}};
}

QList<Choice> geminiChoices()
{
    return {{ConnectionFormAdvanced::tr("Interactions (recommended)"), QStringLiteral("interactions")},
        {ConnectionFormAdvanced::tr("generateContent (legacy)"), QStringLiteral("generateContent")}};
}

} // namespace

// The order of creation is the order on screen and, by Qt's default, the Tab order. The
// connections to the model come after a control's own setup, so that setting up a control does not
// write into the draft.
ConnectionFormAdvanced::ConnectionFormAdvanced(ConnectionFormModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("ai-connection-advanced-section"));
    Section section = makeSection({}, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section.widget);
    QWidget *card = section.widget;

    m_toggle = new ui::ToolButton(card);
    m_toggle->setObjectName(QStringLiteral("ai-connection-advanced-toggle"));
    m_toggle->setText(tr("Ad&vanced"));
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setAutoRaise(true);
    m_toggle->setFont(headline());
    // The toggle sits outside m_group, so it stays visible and clickable while the group is
    // closed.
    section.rows->addRow(m_toggle);
    // A disclosure, not a toggle: it never stays drawn pressed.
    connect(m_toggle, &QToolButton::clicked, this, [this] { m_model.setShowsAdvanced(!m_model.showsAdvanced()); });

    m_group = new QWidget(card);
    m_group->setObjectName(QStringLiteral("ai-connection-advanced"));
    auto *groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(0, 4, 0, 0);
    groupLayout->setSpacing(12);
    // Wrapped notes stand between blocks of rows, not in them: a form layout gives a spanning row
    // the height of a narrower text than it draws.
    const auto addRows = [&] {
        auto *rows = new QFormLayout;
        rows->setRowWrapPolicy(QFormLayout::WrapLongRows);
        rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        rows->setVerticalSpacing(10);
        groupLayout->addLayout(rows);
        // Kept in order of creation: setRowShown() searches all the blocks, and
        // refreshParameters() expects the output limit row in the first one.
        m_forms.append(rows);
        // Later addRow() calls go to the newest block, so the place of an addRows() call decides
        // which block a row lands in.
        m_rows = rows;
    };
    addRows();
    section.content->addWidget(m_group);
    m_group->hide();

    m_azureV1 = toggle(tr("v1 API path"), QStringLiteral("ai-connection-azure-v1"), m_group);
    m_rows->addRow(m_azureV1);
    // toggled also fires when code changes the box, unlike clicked. Refresh therefore has to set
    // the check boxes through setCheckedQuietly().
    connect(m_azureV1, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setAzureUseV1Path);
    m_azureDeployment = plainField(QStringLiteral("ai-connection-azure-deployment"), m_group);
    m_rows->addRow(tr("Deployment name"), m_azureDeployment);
    // textEdited reports typing only, not setText(), so refresh can fill the field without the
    // text returning to the model as an edit.
    connect(m_azureDeployment, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setAzureDeployment);
    m_azureVersion = plainField(QStringLiteral("ai-connection-azure-api-version"), m_group);
    m_rows->addRow(tr("API version"), m_azureVersion);
    connect(m_azureVersion, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setAzureAPIVersion);

    // A stepper: the arrows and keys move over the grid; typed values would fall between its steps.
    m_maxTokens = new QSpinBox(m_group);
    m_maxTokens->setObjectName(QStringLiteral("ai-connection-max-output-tokens"));
    // The grid runs 256, 512, 768 and so on up to 65536, which is 256 times 256, so both ends lie
    // on it.
    m_maxTokens->setRange(256, 65536);
    m_maxTokens->setSingleStep(256);
    // The spin box's own lineEdit() accessor is protected, so the field is found as a child.
    // Read-only stops typing but leaves the arrows and keys working.
    m_maxTokens->findChild<QLineEdit *>()->setReadOnly(true);
    // The dash is a placeholder that refreshParameters() replaces. It must not be empty, since
    // addRow() makes no label for an empty text and there would be nothing to rename.
    m_rows->addRow(QStringLiteral("-"), m_maxTokens);
    // Connected after setRange() on purpose: a new spin box holds 0, the range lifts it to 256,
    // and an earlier connection would write that 256 into the draft.
    connect(m_maxTokens, &QSpinBox::valueChanged, &m_model, &ConnectionFormModel::setMaxOutputTokens);

    m_temperatureOn = toggle(tr("Set temperature"), QStringLiteral("ai-connection-temperature-switch"), m_group);
    m_rows->addRow(m_temperatureOn);
    connect(m_temperatureOn, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setTemperatureEnabled);
    m_temperature = new QSlider(Qt::Horizontal, m_group);
    m_temperature->setObjectName(QStringLiteral("ai-connection-temperature"));
    m_temperature->setAccessibleName(tr("Temperature"));
    // Positions are tenths, so the range is 0.0 to 1.5; position 7 is sent to the model as 7 / 10
    // = 0.7.
    m_temperature->setRange(0, 15);
    // The default page step of 10 would jump a whole degree, from 0.2 to 1.2. With 1, a page key
    // moves one tenth as an arrow key does.
    m_temperature->setPageStep(1);
    m_rows->addRow(m_temperature);
    connect(m_temperature, &QSlider::valueChanged, this,
        [this](int tenths) { m_model.setTemperature(double(tenths) / temperatureSteps); });
    m_temperatureNote = note(tr("Many current models reject temperature; leave it off unless you need it."), caption(),
        ui::NamedColor::VInkSecondary, m_group);
    // The note belongs to no form row, so setRowShown() cannot reach it; refreshParameters() shows
    // and hides it separately, together with the slider.
    groupLayout->addWidget(m_temperatureNote);
    addRows();

    m_effort = picker(QStringLiteral("ai-connection-reasoning-effort"), m_group);
    m_rows->addRow(tr("Reasoning effort"), m_effort);
    // activated is sent only for a choice by the user. Filling the box or changing its selection
    // from code during refresh does not reach the model.
    connect(m_effort, &QComboBox::activated, this,
        [this](int index) { m_model.setReasoningEffort(m_effort->itemData(index).toString()); });
    m_thinking = picker(QStringLiteral("ai-connection-thinking"), m_group);
    m_rows->addRow(tr("Thinking"), m_thinking);
    connect(m_thinking, &QComboBox::activated, this,
        [this](int index) { m_model.setThinking(m_thinking->itemData(index).toString()); });
    m_streaming = toggle(tr("Streaming"), QStringLiteral("ai-connection-streaming"), m_group);
    m_rows->addRow(m_streaming);
    connect(m_streaming, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setStreaming);
    m_images = picker(QStringLiteral("ai-connection-image-input"), m_group);
    m_rows->addRow(tr("This model accepts images"), m_images);
    connect(m_images, &QComboBox::activated, this,
        [this](int index) { m_model.setImageInput(m_images->itemData(index).toString()); });
    m_contextWindow = plainField(QStringLiteral("ai-connection-context-window"), m_group);
    // Only a hint to on-screen keyboards. A hardware keyboard can still enter other characters, so
    // the model has to judge the text.
    m_contextWindow->setInputMethodHints(Qt::ImhDigitsOnly);
    m_rows->addRow(tr("Context window (tokens, optional)"), m_contextWindow);
    // A text that is no count is refused by the model and stays in the field as typed.
    connect(m_contextWindow, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_model.setContextWindowText(text); });

    m_maxTokensField = picker(QStringLiteral("ai-connection-max-tokens-field"), m_group);
    m_rows->addRow(tr("Output limit field"), m_maxTokensField);
    connect(m_maxTokensField, &QComboBox::activated, this,
        [this](int index) { m_model.setMaxTokensField(m_maxTokensField->itemData(index).toString()); });
    m_usageInStream = toggle(tr("Request usage in stream"), QStringLiteral("ai-connection-usage-in-stream"), m_group);
    m_rows->addRow(m_usageInStream);
    connect(m_usageInStream, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setIncludeUsageOption);
    m_jsonMode = picker(QStringLiteral("ai-connection-json-mode"), m_group);
    m_rows->addRow(tr("JSON mode"), m_jsonMode);
    connect(m_jsonMode, &QComboBox::activated, this, [this](int index) {
        // The cast relies on jsonModeChoices() storing nothing but values of this enum.
        m_model.setResponseFormat(ai::StructuredOutputLevel(m_jsonMode->itemData(index).toInt()));
    });
    m_echoReasoning = toggle(tr("Echo reasoning in history"), QStringLiteral("ai-connection-echo-reasoning"), m_group);
    m_rows->addRow(m_echoReasoning);
    connect(m_echoReasoning, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setEchoReasoningContent);

    m_anthropicVersion = plainField(QStringLiteral("ai-connection-anthropic-version"), m_group);
    m_rows->addRow(QStringLiteral("anthropic-version"), m_anthropicVersion);
    connect(m_anthropicVersion, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setAnthropicVersion);
    m_geminiAPI = picker(QStringLiteral("ai-connection-gemini-api"), m_group);
    m_rows->addRow(tr("Gemini API"), m_geminiAPI);
    connect(m_geminiAPI, &QComboBox::activated, this,
        [this](int index) { m_model.setGeminiAPI(m_geminiAPI->itemData(index).toString()); });
    m_storeResponses
        = toggle(tr("Let the provider store responses"), QStringLiteral("ai-connection-store-responses"), m_group);
    m_rows->addRow(m_storeResponses);
    connect(m_storeResponses, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setStoreResponses);
    m_storeNote = note(tr("Off by default. Even with storage off, providers may keep requests for a period for abuse "
                          "monitoring; see the provider's data policy."),
        caption(), ui::NamedColor::VInkSecondary, m_group);
    // Like the temperature note, this stands between two blocks and needs its own visibility call,
    // which refreshSwitches() makes with the same condition as the switch above it.
    groupLayout->addWidget(m_storeNote);
    addRows();
    m_stateless
        = toggle(tr("This endpoint does not keep responses"), QStringLiteral("ai-connection-stateless"), m_group);
    m_rows->addRow(m_stateless);
    connect(m_stateless, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setEndpointIsStateless);

    // No refresh hides this block, so extra headers are offered for every kind of connection
    // whenever the group is open.
    groupLayout->addWidget(makeHeaders(m_group));
}

// Makes the fixed parts only: title, name field, "Add" and note. m_headerRows starts as an empty
// layout between them, and refreshHeaders() fills it.
QWidget *ConnectionFormAdvanced::makeHeaders(QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("ai-connection-extra-headers"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = note(tr("Extra headers"), ui::VarnelTheme::font(15, QFont::DemiBold, ui::FontDesign::Rounded),
        ui::NamedColor::VInk, block);
    title->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(title);
    m_headerRows = new QVBoxLayout;
    m_headerRows->setSpacing(6);
    column->addLayout(m_headerRows);

    auto *addRow = new QHBoxLayout;
    m_newHeader = plainField(QStringLiteral("ai-connection-new-header-name"), block);
    m_newHeader->setPlaceholderText(tr("Header name"));
    m_newHeader->setAccessibleName(tr("Header name"));
    addRow->addWidget(m_newHeader, 1, Qt::AlignVCenter);
    // The model holds the pending name from each keystroke on, which is why "Add" calls
    // addExtraHeader() without passing any text.
    connect(m_newHeader, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setNewHeaderName);
    auto *add = new ui::PushButton(tr("Add"), block);
    add->setObjectName(QStringLiteral("ai-connection-add-header"));
    // In a dialog a push button is an auto-default button unless told otherwise, and Return could
    // then click "Add" from elsewhere.
    add->setAutoDefault(false);
    add->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addRow->addWidget(add, 0, Qt::AlignVCenter);
    connect(add, &QAbstractButton::clicked, &m_model, &ConnectionFormModel::addExtraHeader);
    column->addLayout(addRow);
    column->addWidget(note(tr("Header values are stored with the key in the secure store."), caption(),
        ui::NamedColor::VInkSecondary, block));
    return block;
}

// Hides or shows the whole row, label included, which hiding the field alone would not do. The
// caller need not know the block: for m_stateless the first two forms report row -1 and are passed
// over, and the third one acts. Rows stay in their layout while hidden, so they return in the same
// place.
void ConnectionFormAdvanced::setRowShown(QWidget *field, bool shown)
{
    for (QFormLayout *rows : std::as_const(m_forms)) {
        int row = -1;
        QFormLayout::ItemRole role;
        rows->getWidgetPosition(field, &row, &role);
        // Rows already in the wanted state are left alone, so a refresh that changes nothing
        // causes no new layout.
        if (row >= 0 && rows->isRowVisible(row) != shown)
            rows->setRowVisible(row, shown);
    }
}

// Can run while a control is still inside its own signal, when the model answers an edit with
// changed(), so nothing here may delete a control directly. The three parts are refreshed even
// when the group is closed, so it opens with current values.
void ConnectionFormAdvanced::refresh()
{
    const bool open = m_model.showsAdvanced();
    m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    setVisibleIfDifferent(m_group, open);
    refreshParameters();
    refreshSwitches();
    refreshHeaders();
}

void ConnectionFormAdvanced::refreshParameters()
{
    const ai::AIConnection &draft = m_model.draft();
    setRowShown(m_azureV1, m_model.showsAzureGroup());
    setRowShown(m_azureDeployment, m_model.showsAzureGroup());
    setRowShown(m_azureVersion, m_model.showsAzureAPIVersion());
    setCheckedQuietly(m_azureV1, m_model.azureUseV1Path());
    setTextIfDifferent(m_azureDeployment, m_model.azureDeployment());
    setTextIfDifferent(m_azureVersion, m_model.azureAPIVersion());

    // The label is looked up in the first block only. Were the spin box moved below a later
    // addRows(), the lookup would give null and the dash would stay on screen.
    if (auto *label = qobject_cast<QLabel *>(m_forms.first()->labelForField(m_maxTokens)))
        label->setText(m_model.maxOutputTokensLabel());
    if (m_maxTokens->value() != draft.parameters.maxOutputTokens) {
        // valueChanged fires for setValue() too. A draft value outside the range, say 100, shows
        // as 256, and without the blocker that 256 would overwrite the draft merely by opening the
        // form.
        const QSignalBlocker quiet(m_maxTokens);
        m_maxTokens->setValue(int(draft.parameters.maxOutputTokens));
    }
    const bool temperature = m_model.temperatureEnabled();
    setCheckedQuietly(m_temperatureOn, temperature);
    setRowShown(m_temperature, temperature);
    setVisibleIfDifferent(m_temperatureNote, temperature);
    // Rounded, not cut off, because a product such as 6.999 must show as 7. A value between two
    // steps goes to the nearest: 0.75 gives 7.5 and shows at position 8, while the model keeps
    // 0.75 until the slider is moved.
    const int tenths = int(std::lround(m_model.temperatureValue() * temperatureSteps));
    if (m_temperature->value() != tenths) {
        const QSignalBlocker quiet(m_temperature);
        m_temperature->setValue(tenths);
    }
    setChoices(m_effort, effortChoices(), m_model.reasoningEffortSelection());
    setChoices(m_thinking, thinkingChoices(), m_model.thinkingSelection());
    setCheckedQuietly(m_streaming, draft.parameters.streaming);
    setChoices(m_images, imageChoices(), m_model.imageInputSelection());
    setTextIfDifferent(m_contextWindow, m_model.contextWindowText());
}

// Values are written for hidden rows as well as shown ones, so a row that appears after a change
// of provider already holds the draft's value.
void ConnectionFormAdvanced::refreshSwitches()
{
    const ai::AIConnection &draft = m_model.draft();
    const bool chat = m_model.showsChatDialectControls();
    // The casts give the braced list a single element type; pointers to different widget classes
    // would not deduce one.
    for (QWidget *control : {static_cast<QWidget *>(m_maxTokensField), static_cast<QWidget *>(m_usageInStream),
             static_cast<QWidget *>(m_jsonMode), static_cast<QWidget *>(m_echoReasoning)})
        setRowShown(control, chat);
    setChoices(m_maxTokensField, outputFieldChoices(), draft.dialect.maxTokensField);
    setCheckedQuietly(m_usageInStream, draft.dialect.includeUsageOption);
    setChoices(m_jsonMode, jsonModeChoices(), int(draft.dialect.responseFormat));
    setCheckedQuietly(m_echoReasoning, draft.dialect.echoReasoningContent);

    setRowShown(m_anthropicVersion, m_model.showsAnthropicVersion());
    // An unset version shows as an empty field, with no default filled in that the learner might
    // take for a stored one.
    setTextIfDifferent(m_anthropicVersion, draft.anthropicVersion.value_or(QString()));
    setRowShown(m_geminiAPI, m_model.showsGeminiAPIPicker());
    setChoices(m_geminiAPI, geminiChoices(), draft.dialect.geminiAPI);
    setRowShown(m_storeResponses, m_model.showsStorageSwitch());
    setVisibleIfDifferent(m_storeNote, m_model.showsStorageSwitch());
    setCheckedQuietly(m_storeResponses, draft.parameters.storeResponses);
    setRowShown(m_stateless, m_model.showsStatelessSwitch());
    setCheckedQuietly(m_stateless, draft.endpointIsStateless);
}

// Has two stages: the rows are remade only if the names differ from those last shown, then the
// values are written on every call. Going from one header to two remakes both rows, and the new,
// empty fields get their texts from the second stage.
void ConnectionFormAdvanced::refreshHeaders()
{
    const QStringList names = m_model.draft().extraHeaderNames;
    if (names != m_shownHeaderNames) {
        // Rows are keyed by name: rebuilt only when the list of names changes.
        // Later, not now: the row's own remove button may be the one whose click got us here.
        while (QLayoutItem *item = m_headerRows->takeAt(0)) {
            // Hidden at once because deleteLater() waits for the event loop; until then the old
            // row would still be drawn among the new ones.
            item->widget()->hide();
            item->widget()->deleteLater();
            // takeAt() hands the layout item to the caller, and deleting it does not delete the
            // widget it held.
            delete item;
        }
        // These pointers lead to fields now due for deletion, so they must go before the loop
        // below can use the list again.
        m_headerValues.clear();
        for (const QString &name : names) {
            auto *row = new QWidget(m_group);
            row->setObjectName(QStringLiteral("ai-connection-header-row"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *label = note(name, ui::VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Monospaced),
                ui::NamedColor::VInk, row);
            label->setObjectName(QStringLiteral("ai-connection-header-name"));
            line->addWidget(label, 0, Qt::AlignVCenter);
            auto *value = new QLineEdit(row);
            value->setObjectName(QStringLiteral("ai-connection-header-value"));
            // Header values can be secrets, as the note under the rows says they are stored with
            // the key, so they are masked like a password.
            value->setEchoMode(QLineEdit::Password);
            value->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
            value->setPlaceholderText(tr("value"));
            // The placeholder is the same in each row, so the header's name tells the fields apart
            // for a screen reader.
            value->setAccessibleName(name);
            line->addWidget(value, 1, Qt::AlignVCenter);
            // The name is captured by copy, since the handler outlives this loop and its list. A
            // position would not do as a key: removing an earlier header would shift it.
            connect(value, &QLineEdit::textEdited, this,
                [this, name](const QString &text) { m_model.setHeaderValue(name, text); });
            auto *remove = new ui::SymbolButton(
                QStringLiteral("minus.circle"), 16, ui::NamedColor::VAccentText, QSize(32, 32), row);
            remove->setObjectName(QStringLiteral("ai-connection-remove-header"));
            remove->setAccessibleName(tr("Remove %1").arg(name));
            line->addWidget(remove, 0, Qt::AlignVCenter);
            connect(remove, &QAbstractButton::clicked, this, [this, name] { m_model.removeExtraHeader(name); });
            m_headerRows->addWidget(row);
            // Appended in the order of names, so m_headerValues[i] is the field of names[i]; the
            // loop at the end depends on this.
            m_headerValues.append(value);
        }
        // Without this record each refresh would remake the rows, and a learner typing a value
        // would lose the field and its cursor.
        m_shownHeaderNames = names;
    }
    for (int i = 0; i < names.size(); ++i)
        setTextIfDifferent(m_headerValues[i], m_model.headerValue(names[i]));
    // The field follows the model's pending name, so whatever addExtraHeader() leaves there is
    // what the learner sees after "Add".
    setTextIfDifferent(m_newHeader, m_model.newHeaderName());
}

} // namespace ai::screens
