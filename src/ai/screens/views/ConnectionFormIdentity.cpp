/*
 * Builds the section's widgets once in the constructor, without connection data, and fills them
 * from the model in refresh, which has to run before the section can show a connection and again
 * after the model changes. Edits travel the other way: a field's signal calls a setter on the
 * model. To keep this round trip from feeding itself, the text fields and pickers use signals that
 * user input sends but setText and setCurrentIndex do not. The check box has no such signal
 * connected, so refresh blocks its signals while setting it.
 */
#include "ConnectionFormIdentity.h"

#include "ai/screens/ConnectionFormModel.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace ai::screens {

using namespace form_parts;

ConnectionFormIdentity::ConnectionFormIdentity(ConnectionFormModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_section(makeSection({}, {}, this))
{
    setObjectName(QStringLiteral("ai-connection-identity"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section.widget);
    m_section.footer->setObjectName(QStringLiteral("ai-connection-preset-notes"));
    QWidget *card = m_section.widget;
    QFormLayout *rows = m_section.rows;

    m_provider = note({}, footnote(), ui::NamedColor::VInkSecondary, card);
    m_provider->setObjectName(QStringLiteral("ai-connection-provider"));
    // note() hides a label created with empty text, and refresh later sets this one's text but not
    // its visibility, so it has to be shown here.
    m_provider->show();
    rows->addRow(tr("Provider"), m_provider);

    m_name = new QLineEdit(card);
    m_name->setObjectName(QStringLiteral("ai-connection-name"));
    rows->addRow(tr("Connection &name"), m_name);
    connect(m_name, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setName);

    m_protocolPicker = new QComboBox(card);
    m_protocolPicker->setObjectName(QStringLiteral("ai-connection-protocol"));
    rows->addRow(tr("API &protocol"), m_protocolPicker);
    // activated reports a user's choice, not a setCurrentIndex call, so refresh can move the
    // picker without writing the protocol back. The item data holds the enum as an int, put there
    // by refresh, and the cast restores it.
    connect(m_protocolPicker, &QComboBox::activated, this,
        [this](int index) { m_model.setWireProtocol(ai::AIWireProtocol(m_protocolPicker->itemData(index).toInt())); });
    m_protocolText = note({}, footnote(), ui::NamedColor::VInkSecondary, card);
    m_protocolText->setObjectName(QStringLiteral("ai-connection-protocol-text"));
    m_protocolText->show();
    // A second row with the same label as the picker's; refresh shows one of the two. This label
    // has no mnemonic because its text takes no input.
    rows->addRow(tr("API protocol"), m_protocolText);

    m_region = new QComboBox(card);
    m_region->setObjectName(QStringLiteral("ai-connection-region"));
    rows->addRow(tr("&Region or site"), m_region);
    connect(m_region, &QComboBox::activated, this,
        [this](int index) { m_model.setRegionID(m_region->itemData(index).toString()); });

    m_workspace = plainField(QStringLiteral("ai-connection-workspace"), card);
    rows->addRow(tr("&Workspace ID"), m_workspace);
    connect(m_workspace, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setWorkspaceText);

    m_baseURL = plainField(QStringLiteral("ai-connection-base-url"), card);
    // Adds to the hints from plainField; a plain assignment would drop its no-uppercase and
    // no-prediction flags.
    m_baseURL->setInputMethodHints(m_baseURL->inputMethodHints() | Qt::ImhUrlCharactersOnly);
    rows->addRow(tr("&Base URL"), m_baseURL);
    // Only typing counts as an edit; the model's own rewrites of the text do not.
    connect(m_baseURL, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setBaseURLTextTyped);

    m_localHTTP = new QCheckBox(tr("&Local server (allow http://)"), card);
    m_localHTTP->setObjectName(QStringLiteral("ai-connection-local-http"));
    m_section.content->addWidget(m_localHTTP);
    // toggled also fires when code changes the box, unlike textEdited, which is why refresh goes
    // through setCheckedQuietly.
    connect(m_localHTTP, &QCheckBox::toggled, &m_model, &ConnectionFormModel::setAllowsInsecureLocalHTTP);
    m_localWarning = note(tr("Requests to this server are not encrypted. Use only on a network you trust."), caption(),
        ui::NamedColor::VWarningText, card);
    m_localWarning->setObjectName(QStringLiteral("ai-connection-local-warning"));
    m_section.content->addWidget(m_localWarning);

    m_error = note({}, footnote(), ui::NamedColor::VWarningText, card);
    m_error->setObjectName(QStringLiteral("ai-connection-validation-error"));
    m_section.content->addWidget(m_error);
}

void ConnectionFormIdentity::refresh()
{
    const ai::AIConnection &draft = m_model.draft();
    m_provider->setText(m_model.providerName());
    setTextIfDifferent(m_name, draft.name);

    // setRowVisible takes the label along with the field, so the protocol appears once, either as
    // a picker or as plain text.
    const bool picker = m_model.showsProtocolPicker();
    m_section.rows->setRowVisible(m_protocolPicker, picker);
    m_section.rows->setRowVisible(m_protocolText, !picker);
    if (picker) {
        QList<Choice> choices;
        for (const ai::AIWireProtocol protocol : m_model.protocolChoices())
            choices.append({ai::displayName(protocol), int(protocol)});
        setChoices(m_protocolPicker, choices, int(draft.wireProtocol));
    } else {
        m_protocolText->setText(m_model.protocolLabel());
    }

    m_section.rows->setRowVisible(m_region, m_model.showsRegionPicker());
    QList<Choice> regionChoices;
    for (const auto &region : m_model.regionChoices())
        regionChoices.append({region.label, region.id});
    // Filled even while the row is hidden, so the list is current when the row appears. If the id
    // matches no choice, the picker shows the first region, but nothing is written back to the
    // model.
    setChoices(m_region, regionChoices, m_model.selectedRegionID());

    m_section.rows->setRowVisible(m_workspace, m_model.showsWorkspaceField());
    setTextIfDifferent(m_workspace, m_model.workspaceText());
    setTextIfDifferent(m_baseURL, m_model.baseURLText());

    setVisibleIfDifferent(m_localHTTP, m_model.showsLocalServerSwitch());
    setCheckedQuietly(m_localHTTP, draft.allowsInsecureLocalHTTP);
    setVisibleIfDifferent(m_localWarning, m_model.showsUnencryptedWarning());

    // No error becomes an empty string, which clears the old message and, further down, hides the
    // label.
    const QString error = m_model.validationError().value_or(QString());
    if (m_error->text() != error)
        m_error->setText(error);
    setVisibleIfDifferent(m_error, !error.isEmpty());
    setFooter(m_section, m_model.sectionNotes().value_or(QString()));
}

} // namespace ai::screens
