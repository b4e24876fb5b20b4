#include "ConnectionFormModel.h"

#include "ConnectionFormSupport.h"
#include "ai/client/ProviderAdapterSupport.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/EndpointPolicy.h"
#include "ai/services/AIServices.h"

#include <QPointer>

#include <utility>

namespace ai::screens {

using namespace formsupport;

ConnectionFormModel::ConnectionFormModel(
    AIServices &services, AIConnection draft, Presentation presentation, QObject *parent)
    : QObject(parent), m_services(services), m_accountKey(services.currentAccountKey()), m_draft(std::move(draft)),
      m_isNew(presentation == Presentation::NewConnection)
{
    // Reading the keyring is slow and may prompt: the hint is read once for the whole visit.
    if (!m_isNew)
        m_maskedStoredKey = store().maskedSecret(m_draft.id);
    // A draft of one account must never be saved into another's store.
    connect(&services, &AIServices::accountKeyChanged, this, [this] { close(); });
}

ConnectionFormModel::~ConnectionFormModel() = default;

AIConnectionStore &ConnectionFormModel::store() const
{
    return m_services.connections();
}

// Operations built from other operations (save validates, a protocol change derives the URL)
// still give the view one changed() to redraw on.
ConnectionFormModel::ChangeBatch::ChangeBatch(ConnectionFormModel &model) : m_model(model)
{
    if (m_model.m_batchDepth++ == 0)
        m_before = m_model.state();
}

ConnectionFormModel::ChangeBatch::~ChangeBatch()
{
    if (--m_model.m_batchDepth > 0)
        return;
    const bool finish = std::exchange(m_model.m_finishPending, false);
    // A step may undo another (validation clears the error that the next step sets again).
    const bool differs = std::exchange(m_model.m_changePending, false) && (!m_before || *m_before != m_model.state());
    // A slot may delete the model: nothing of it is touched after a signal unless it still lives.
    const QPointer<ConnectionFormModel> alive(&m_model);
    if (differs)
        Q_EMIT m_model.changed();
    if (finish && alive)
        Q_EMIT alive->finished();
}

ConnectionFormModel::State ConnectionFormModel::state() const
{
    return {m_draft, m_baseURLText, m_baseEdited, m_keyText, m_revealKey, m_headerValues, m_newHeaderName, m_testing,
        m_refreshing, m_testResult, m_message, m_validationError, m_showsAdvanced, m_temperatureEnabled,
        m_confirmDelete, m_alertText, m_closed};
}

void ConnectionFormModel::notifyChanged()
{
    if (m_batchDepth > 0) {
        m_changePending = true;
        return;
    }
    Q_EMIT changed();
}

// ---- Operations ----

void ConnectionFormModel::editDraft(const std::function<void(AIConnection &)> &change)
{
    if (m_closed)
        return;
    const AIConnection before = m_draft;
    change(m_draft);
    if (m_draft != before)
        notifyChanged();
}

void ConnectionFormModel::appear()
{
    if (m_closed)
        return;
    m_baseURLText = m_draft.baseURL.toString();
    // QUrl lower-cases a host, which would hide a preset's "WORKSPACE-ID" from the placeholder
    // guard: a draft still at its preset's address shows the preset's own text.
    if (const auto found = preset()) {
        const QString derived = found->baseURL(m_draft.wireProtocol, m_draft.regionID, m_draft.workspaceID);
        if (!derived.isEmpty() && QUrl(derived, QUrl::StrictMode) == m_draft.baseURL)
            m_baseURLText = derived;
    }
    m_temperatureEnabled = m_draft.parameters.temperature.has_value();
    notifyChanged();
}

void ConnectionFormModel::setName(const QString &name)
{
    editDraft([&](AIConnection &c) { c.name = name; });
}

void ConnectionFormModel::setWireProtocol(AIWireProtocol protocol)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_draft.wireProtocol == protocol)
        return;
    m_draft.wireProtocol = protocol;
    applyPresetBaseURL();
    notifyChanged();
}

void ConnectionFormModel::setRegionID(const QString &regionID)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_draft.regionID == regionID)
        return;
    m_draft.regionID = regionID;
    applyPresetBaseURL();
    notifyChanged();
}

void ConnectionFormModel::setWorkspaceText(const QString &text)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_draft.workspaceID == text)
        return;
    m_draft.workspaceID = text;
    applyPresetBaseURL();
    notifyChanged();
}

void ConnectionFormModel::setBaseURLTextTyped(const QString &text)
{
    if (m_closed || (m_baseURLText == text && m_baseEdited))
        return;
    m_baseURLText = text;
    m_baseEdited = true;
    notifyChanged();
}

void ConnectionFormModel::setBaseURLTextDerived(const QString &text)
{
    m_baseURLText = text;
    m_baseEdited = false;
}

void ConnectionFormModel::setAllowsInsecureLocalHTTP(bool allowed)
{
    editDraft([&](AIConnection &c) { c.allowsInsecureLocalHTTP = allowed; });
}

void ConnectionFormModel::applyPresetBaseURL()
{
    if (m_closed)
        return;
    const auto found = preset();
    if (!found)
        return;
    if (m_baseEdited && found->regions.size() < 2)
        return;
    const QString derived = found->baseURL(m_draft.wireProtocol, m_draft.regionID, m_draft.workspaceID);
    const bool differs = derived != m_baseURLText || m_baseEdited;
    setBaseURLTextDerived(derived);
    if (differs)
        notifyChanged();
}

bool ConnectionFormModel::validate()
{
    if (m_closed)
        return false;
    // The placeholder is looked for in the text as typed: the policy lower-cases the host, and a
    // refused try must leave the field as it was so that the next Save is refused again.
    std::optional<QString> refusal = EndpointPolicy::placeholderMessage(m_baseURLText);
    core::Result<EndpointPolicy::Validated, AIError> validated = refusal
        ? core::Result<EndpointPolicy::Validated, AIError>(core::fail(AIError::invalidEndpoint(*refusal)))
        : EndpointPolicy::validate(m_baseURLText, m_draft.allowsInsecureLocalHTTP);
    if (!validated) {
        const QString error = refusal.value_or(validated.error().message());
        if (m_validationError != error) {
            m_validationError = error;
            notifyChanged();
        }
        return false;
    }
    const AIConnection draftBefore = m_draft;
    const QString textBefore = m_baseURLText;
    const bool editedBefore = m_baseEdited;
    const auto messageBefore = m_message;
    const auto errorBefore = m_validationError;
    m_draft.baseURL = validated->url;
    m_draft.endpointKind = validated->kind;
    if (validated->normalisationNotice)
        m_message = validated->normalisationNotice;
    if (const QString full = validated->url.toString(); full != m_baseURLText)
        setBaseURLTextDerived(full);
    m_validationError.reset();
    if (m_draft != draftBefore || m_baseURLText != textBefore || m_baseEdited != editedBefore
        || m_message != messageBefore || m_validationError != errorBefore)
        notifyChanged();
    return true;
}

void ConnectionFormModel::setAuthStyle(AIAuthStyle style)
{
    editDraft([&](AIConnection &c) { c.authStyle = style; });
}

void ConnectionFormModel::setKeyText(const QString &text)
{
    if (m_closed || m_keyText == text)
        return;
    m_keyText = text;
    notifyChanged();
}

void ConnectionFormModel::pasteKey(const std::optional<QString> &clipboardText)
{
    if (!clipboardText)
        return;
    setKeyText(clipboardText->trimmed());
}

void ConnectionFormModel::setRevealKey(bool reveal)
{
    if (m_closed || m_revealKey == reveal)
        return;
    m_revealKey = reveal;
    notifyChanged();
}

void ConnectionFormModel::setDefaultModel(const QString &model)
{
    editDraft([&](AIConnection &c) { c.defaultModel = model; });
}

void ConnectionFormModel::setEverydayModel(const QString &model)
{
    editDraft([&](AIConnection &c) { c.everydayModel = model.isEmpty() ? std::nullopt : std::optional(model); });
}

void ConnectionFormModel::setComplexModel(const QString &model)
{
    editDraft([&](AIConnection &c) { c.complexModel = model.isEmpty() ? std::nullopt : std::optional(model); });
}

void ConnectionFormModel::setNewHeaderName(const QString &name)
{
    if (m_closed || m_newHeaderName == name)
        return;
    m_newHeaderName = name;
    notifyChanged();
}

void ConnectionFormModel::addExtraHeader()
{
    if (m_closed)
        return;
    const QString name = m_newHeaderName.trimmed();
    if (!ProviderAdapterSupport::isAllowedExtraHeaderName(name) || m_draft.extraHeaderNames.contains(name))
        return;
    m_draft.extraHeaderNames.append(name);
    m_newHeaderName.clear();
    notifyChanged();
}

void ConnectionFormModel::removeExtraHeader(const QString &name)
{
    if (m_closed)
        return;
    m_draft.extraHeaderNames.removeAll(name);
    // The empty value is how the store learns that the header's stored value must go.
    m_headerValues.insert(name, QString());
    notifyChanged();
}

void ConnectionFormModel::setHeaderValue(const QString &name, const QString &value)
{
    if (m_closed || (m_headerValues.contains(name) && m_headerValues.value(name) == value))
        return;
    m_headerValues.insert(name, value);
    notifyChanged();
}

void ConnectionFormModel::close()
{
    if (m_closed)
        return;
    // The view redraws the closed state before it is told to go away, once the operation is done.
    const ChangeBatch batch(*this);
    m_closed = true;
    m_confirmDelete = false;
    m_changePending = true;
    m_finishPending = true;
}

void ConnectionFormModel::cancel()
{
    close();
}

bool ConnectionFormModel::save()
{
    const ChangeBatch batch(*this);
    if (m_closed || !validate())
        return false;
    if (const auto refusal = secretRefusal()) {
        m_validationError = refusal;
        notifyChanged();
        return false;
    }
    if (m_draft.azure && m_draft.presetID == azurePresetID() && m_draft.defaultModel.isEmpty())
        m_draft.defaultModel = m_draft.azure->deployment;
    if (m_draft.defaultModel.trimmed().isEmpty()) {
        m_validationError = formText("Enter a model ID, or refresh the list and choose one.");
        notifyChanged();
        return false;
    }
    if (const QString name = m_draft.name.trimmed(); !name.isEmpty()) {
        m_draft.name = name;
    } else {
        const auto found = preset();
        m_draft.name = found ? found->displayName : formText("AI");
    }
    // An empty field keeps the stored key; a field of only spaces hands on "" and removes it.
    const std::optional<QString> key = m_keyText.isEmpty() ? std::nullopt : std::optional(m_keyText.trimmed());
    if (auto saved = store().save(m_draft, key, m_headerValues); !saved) {
        m_validationError = saved.error().message();
        notifyChanged();
        return false;
    }
    if (m_testResult)
        store().update(m_draft.id, AIConnectionStore::recordTestResult(*m_testResult, std::nullopt));
    close();
    return true;
}

void ConnectionFormModel::makeDefault()
{
    // A connection that is not in the store cannot be its default.
    if (m_closed || m_isNew)
        return;
    const std::optional<QUuid> previous = store().defaultConnectionID();
    store().setDefaultConnectionID(m_draft.id);
    if (auto written = store().persist(); !written) {
        // The default shown must be the one on disk.
        store().setDefaultConnectionID(previous);
        m_alertText = written.error().message();
    }
    notifyChanged();
}

void ConnectionFormModel::requestDelete()
{
    if (m_closed || m_confirmDelete)
        return;
    m_confirmDelete = true;
    notifyChanged();
}

void ConnectionFormModel::cancelDelete()
{
    if (m_closed || !m_confirmDelete)
        return;
    m_confirmDelete = false;
    notifyChanged();
}

void ConnectionFormModel::deleteConnection()
{
    const ChangeBatch batch(*this);
    if (m_closed)
        return;
    m_confirmDelete = false;
    if (auto removed = store().remove(m_draft.id); !removed) {
        m_alertText = removed.error().message();
        notifyChanged();
        return;
    }
    close();
}

void ConnectionFormModel::dismissAlert()
{
    if (!m_alertText)
        return;
    m_alertText.reset();
    notifyChanged();
}

} // namespace ai::screens
