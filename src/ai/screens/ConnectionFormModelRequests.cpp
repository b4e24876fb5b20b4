/*
 * Runs the form's two network requests, listing an endpoint's models and testing the connection,
 * and brings the results back into the draft. Both start alike: stop if the form is closed, busy
 * with the same request or invalid, check the secrets, set a busy flag, then start a detached
 * coroutine. The coroutine reaches the form through a QPointer, as the form may be destroyed while
 * the reply is awaited. Models are taken only if the form still holds the target that was asked.
 */
#include "ConnectionFormModel.h"
#include "ConnectionFormSupport.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "core/DetachedTasks.h"

namespace ai::screens {

using namespace formsupport;

namespace {

// Compares what decides where and how a request goes, not the whole connection: two that differ
// only in name still match.
bool sameRoute(const AIConnection &a, const AIConnection &b)
{
    return a.baseURL == b.baseURL && a.allowsInsecureLocalHTTP == b.allowsInsecureLocalHTTP
        && a.wireProtocol == b.wireProtocol && a.defaultModel == b.defaultModel && a.authStyle == b.authStyle
        && a.azure == b.azure;
}

} // namespace

std::optional<QString> ConnectionFormModel::secretRefusal() const
{
    // Trimmed as the requests trim it, so a line break pasted after the key passes and one inside
    // it is refused.
    if (!isHeaderSafe(m_keyText.trimmed()))
        return formText("The API key must be one line of text without control characters.");
    for (auto it = m_headerValues.constBegin(); it != m_headerValues.constEnd(); ++it)
        if (!isHeaderSafe(it.value()))
            return formText("The value of the header %1 must be one line of text without control characters.")
                .arg(literalText(it.key()));
    return std::nullopt;
}

// A snapshot taken when a request starts and compared with a fresh one when it ends. The address
// is the text in the field, so an edit made in between shows up as a different target.
ConnectionFormModel::RequestTarget ConnectionFormModel::requestTarget() const
{
    return {m_baseURLText, m_draft.wireProtocol, m_draft.regionID, m_draft.workspaceID, m_draft.authStyle};
}

void ConnectionFormModel::refreshModels()
{
    const ChangeBatch batch(*this);
    if (m_closed || m_refreshing || !validate())
        return;
    if (const auto refusal = secretRefusal()) {
        m_validationError = refusal;
        notifyChanged();
        return;
    }
    // Set before the task is created: a QCoro task starts running when called, so a request that
    // finishes at once would clear the flag first and leave it stuck on.
    m_refreshing = true;
    notifyChanged();
    const QString key = m_keyText.trimmed();
    core::startDetached(refreshTask(QPointer(this), m_services.client(), m_draft, m_accountKey,
        key.isEmpty() ? std::nullopt : std::optional(key), requestTarget()));
}

// Takes its arguments by value because they must live in the coroutine's frame: refreshModels has
// returned long before a suspended request resumes.
QCoro::Task<> ConnectionFormModel::refreshTask(QPointer<ConnectionFormModel> form, AIClient client,
    AIConnection connection, QString accountKey, std::optional<QString> key, RequestTarget target)
{
    core::Result<QList<DiscoveredModel>, AIError> listed = co_await client.listModels(
        std::move(connection), std::move(accountKey), std::move(key), core::DetachedTasks::instance().quitToken());
    if (form)
        form->finishRefresh(target, std::move(listed));
}

void ConnectionFormModel::finishRefresh(
    const RequestTarget &target, core::Result<QList<DiscoveredModel>, AIError> listed)
{
    if (m_closed)
        return;
    m_refreshing = false;
    // A failure only sets the message and keeps the models already known. A successful but empty
    // list does replace them, unlike in finishTest.
    if (!listed) {
        m_message = listed.error().message();
    } else {
        const QList<DiscoveredModel> &models = *listed;
        m_message = models.isEmpty() ? formText("This endpoint does not list models. Type the model ID.")
                                     : formText("%1 models found.").arg(models.size());
        applyModels(target, models);
    }
    notifyChanged();
}

void ConnectionFormModel::applyModels(const RequestTarget &target, const QList<DiscoveredModel> &models)
{
    // A list from another address, protocol or key style would offer models the draft cannot use.
    if (requestTarget() != target)
        return;
    m_draft.discoveredModels = models;
    // Fills the model only when none is set, so a choice already made is kept.
    if (m_draft.defaultModel.isEmpty() && !models.isEmpty())
        m_draft.defaultModel = models.first().id;
}

void ConnectionFormModel::runTest(TestMethod method)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_testing || !validate())
        return;
    if (const auto refusal = secretRefusal()) {
        m_validationError = refusal;
        notifyChanged();
        return;
    }
    m_testing = true;
    notifyChanged();
    const QString key = m_keyText.trimmed();
    core::startDetached(testTask(QPointer(this), QPointer(&m_services), m_services.client(), m_draft, m_accountKey,
        method, key.isEmpty() ? std::nullopt : std::optional(key), requestTarget()));
}

QCoro::Task<> ConnectionFormModel::testTask(QPointer<ConnectionFormModel> form, QPointer<AIServices> services,
    AIClient client, AIConnection connection, QString accountKey, TestMethod method, std::optional<QString> key,
    RequestTarget target)
{
    const AIClient::TestOutcome outcome = co_await client.testConnection(connection, accountKey, method, key);
    // The store learns the result only for the connection exactly as it is stored, tested with its
    // stored key; anything else is what the form's Save records, if the learner saves.
    if (services && services->currentAccountKey() == accountKey && !key) {
        AIConnectionStore &store = services->connections();
        // Looked up again after the wait, since the connection may have been deleted or changed
        // meanwhile. A draft tested with an unsaved address fails sameRoute and leaves the store
        // alone.
        if (const auto stored = store.connection(connection.id); stored && sameRoute(*stored, connection)) {
            const bool listed = outcome.models && !outcome.models->isEmpty();
            store.update(connection.id,
                AIConnectionStore::recordTestResult(outcome.result, listed ? outcome.models : std::nullopt));
        }
    }
    if (form)
        form->finishTest(target, outcome);
}

void ConnectionFormModel::finishTest(const RequestTarget &target, const AIClient::TestOutcome &outcome)
{
    const ChangeBatch batch(*this);
    if (m_closed)
        return;
    m_testing = false;
    m_testResult = outcome.result;
    // An empty list is ignored here, so a test that found no models does not wipe those from an
    // earlier refresh.
    if (outcome.models && !outcome.models->isEmpty() && requestTarget() == target)
        m_draft.discoveredModels = *outcome.models;
    notifyChanged();
}

} // namespace ai::screens
