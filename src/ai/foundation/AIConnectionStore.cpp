/*
 * Holds one account's connections in memory, mirrors them to a JSON file and leaves the secrets to
 * the vault. save(), remove() and record() share one path: take a snapshot, edit the list, call
 * persist(), then let publishFrom() compare the snapshot with the new state and emit the signals.
 * save() undoes its edit when the write fails, while record(), which does the work for update()
 * and the observation and consent methods, keeps it. load() decides through m_writesAreBlocked
 * whether a later persist() may touch the file, so switchAccount() resets that flag before it
 * loads again.
 */
#include "AIConnectionStore.h"

#include "AIConnectionsManifest.h"
#include "AIFileStore.h"
#include "EndpointPolicy.h"
#include "core/Graphemes.h"
#include "core/Publish.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ai {

namespace {

QString storeText(const char *english)
{
    return QCoreApplication::translate("AIConnectionStore", english);
}

// A reserved name that never resolves (RFC 2606), for a preset whose address does not parse.
const QString kPlaceholderBaseURL = QStringLiteral("https://unconfigured.invalid");

AIConnectionStoreError writeFailed(const QString &reason)
{
    return {AIConnectionStoreError::Case::writeFailed,
        QCoreApplication::translate("AIConnectionStore", "The AI connections could not be saved (%1).").arg(reason)};
}

} // namespace

// load() runs last because it needs the vault, account key, directory and clock set above. Signals
// it emits here come before anyone can connect to the new object, so an owner reads connections()
// and persistenceError() once after construction.
AIConnectionStore::AIConnectionStore(AICredentialVault &vault, AIProviderCatalogue catalogue, QString accountKey,
    QString directory, Clock now, IdentifierMaker makeIdentifier, QObject *parent)
    : QObject(parent), m_vault(vault), m_catalogue(std::move(catalogue)), m_accountKey(std::move(accountKey)),
      m_directory(std::move(directory)), m_now(std::move(now)), m_makeIdentifier(std::move(makeIdentifier))
{
    load();
}

QString AIConnectionStore::filePath() const
{
    return QDir(m_directory).filePath(QStringLiteral("connections.json"));
}

// Builds a draft from the preset without adding it to the list or writing anything; it becomes a
// record only through save().
AIConnection AIConnectionStore::makeConnection(
    const AIProviderPreset &preset, const std::optional<QString> &regionID) const
{
    AIConnection c;
    // An explicit region wins, then the preset's first region, then none. This must be settled
    // before the base URL is built, since the URL depends on it.
    c.regionID = regionID
        ? regionID
        : (preset.regions.isEmpty() ? std::nullopt : std::optional<QString>(preset.regions.first().id));
    const QUrl parsed(preset.baseURL(preset.defaultProtocol, c.regionID, std::nullopt), QUrl::StrictMode);
    // An address that fails strict parsing or has no scheme gives way to the placeholder, so the
    // draft holds an absolute URL either way.
    c.baseURL = parsed.isValid() && !parsed.isRelative() ? parsed : QUrl(kPlaceholderBaseURL);
    const auto sameOrigin = std::count_if(m_connections.begin(), m_connections.end(),
        [&](const AIConnection &other) { return other.presetID == preset.id; });
    c.id = m_makeIdentifier();
    // The number counts connections made from the same preset: the first gets the plain display
    // name, and with two already stored the next one ends in " 3".
    c.name = sameOrigin > 0 ? preset.displayName + u' ' + QString::number(sameOrigin + 1) : preset.displayName;
    c.presetID = preset.id;
    c.wireProtocol = preset.defaultProtocol;
    c.authStyle = preset.authStyle;
    // Classified from the final baseURL, so a draft that fell back to the placeholder is judged by
    // the placeholder's host.
    c.endpointKind = EndpointPolicy::classifyHost(c.baseURL.host());
    c.allowsInsecureLocalHTTP = preset.tier == QLatin1String("local");
    c.defaultModel = preset.suggestedEveryday.value_or(QString());
    c.everydayModel = preset.suggestedEveryday;
    c.complexModel = preset.suggestedComplex;
    if (preset.id == QLatin1String("azure"))
        c.azure = AzureSettings {true, QString(), QStringLiteral("2024-10-21")};
    c.dialect = preset.dialect.value_or(AIChatDialect());
    // Both conditions must hold: the preset id alone does not turn thinking off if its dialect is
    // absent or uses another toggle.
    if (preset.id == QLatin1String("deepseek") && preset.dialect
        && preset.dialect->thinkingToggle == QLatin1String("thinkingTypeObject"))
        c.parameters.thinkingEnabled = false;
    c.anthropicVersion = preset.anthropicVersion;
    c.extraHeaderNames = preset.predeclaredHeaders.value_or(QStringList());
    c.endpointIsStateless = preset.endpointIsStateless.value_or(false);
    c.createdAt = m_now();
    c.updatedAt = m_now();
    return c;
}

// Returns a copy, so editing the result changes nothing in the store until it is passed to save().
// No id and an unknown id both give none.
std::optional<AIConnection> AIConnectionStore::connection(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const AIConnection &c : m_connections)
        if (c.id == *id)
            return c;
    return std::nullopt;
}

std::optional<AIConnection> AIConnectionStore::defaultConnection() const
{
    // An id that matches no record falls through to the first connection in list order.
    // m_defaultConnectionID itself is left as it is, so the accessor and this method can disagree.
    if (std::optional<AIConnection> chosen = connection(m_defaultConnectionID))
        return chosen;
    if (m_connections.isEmpty())
        return std::nullopt;
    return m_connections.first();
}

std::optional<QString> AIConnectionStore::maskedSecret(const QUuid &id) const
{
    auto key = m_vault.secret(id, m_accountKey);
    // A failed vault lookup, a missing entry and an empty text all count as having no key.
    if (!key || !*key || (*key)->isEmpty())
        return std::nullopt;
    const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022");
    // Counted in user-perceived characters: a UTF-16 count would show fewer than four of them for a
    // key ending in an emoji, and could cut a pair or an accent off the character it belongs to.
    const QString &secret = **key;
    const core::GraphemeWalker characters(secret);
    if (characters.count() < 9)
        return bullets;
    // With nine characters the tail starts at character index 5, so four are shown and five stay
    // hidden; eight or fewer show bullets only.
    return bullets + secret.mid(characters.offset(characters.count() - 4));
}

// The pointer leads into m_connections and is good only until the list is changed or copied and
// detached again. The non-const loop detaches the list from any snapshot sharing it, which keeps
// the snapshot's old values intact.
AIConnection *AIConnectionStore::find(const QUuid &id)
{
    for (AIConnection &c : m_connections)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Inserts or replaces by id. An error means the record was not written; a refusal by the vault
// still returns success and shows up in vaultNotice.
AIConnectionStore::StoreResult<> AIConnectionStore::save(
    const AIConnection &connection, const std::optional<QString> &key, const QMap<QString, QString> &headerValues)
{
    AIConnection copy = connection;
    copy.updatedAt = m_now();
    // Consent and everything learned belong to the host they were gathered from. Moving a record
    // from one host to another drops them, while a change of path or port on the same host keeps
    // them. A new id has no stored record, so its fields pass through untouched.
    if (const AIConnection *stored = find(copy.id); stored && stored->host() != copy.host()) {
        copy.consent = AIConsentRecord();
        copy.discoveredModels.clear();
        copy.observedCapabilities.clear();
        copy.observedAdaptations = AIObservedAdaptations();
    }
    setVaultNotice(std::nullopt);
    // What the flag will be once the key is stored; corrected below if the keyring refuses.
    if (key)
        copy.hasStoredSecret = !key->isEmpty();

    // Taken before the first edit, as it serves both as the rollback state and as the baseline for
    // the signals.
    const Snapshot before = snapshot();
    if (AIConnection *stored = find(copy.id))
        *stored = copy;
    else
        m_connections.append(copy);
    // With no default set, the saved connection becomes the default, in the same write as the
    // record.
    if (!m_defaultConnectionID)
        m_defaultConnectionID = copy.id;
    if (StoreResult<> written = persist(); !written) {
        // Both members go back together; otherwise the default could name a connection that was
        // just taken out. No list signal has been emitted yet, so observers never see the failed
        // edit.
        m_connections = before.connections;
        m_defaultConnectionID = before.defaultConnectionID;
        return written;
    }

    // The record is safely on disk; only now may the stored secrets change.
    std::optional<QString> notice;
    if (key) {
        if (auto stored = m_vault.setSecret(*key, copy.id, m_accountKey); !stored) {
            notice = stored.error().message();
            // The file already says a key is stored, so the flag is cleared and written a second
            // time. An empty key needs no correction because its flag is already false.
            if (AIConnection *saved = find(copy.id); saved && saved->hasStoredSecret) {
                saved->hasStoredSecret = false;
                core::discardResult(persist(), "bookkeeping: the flag stays right in memory either way");
            }
        }
    }
    for (auto it = headerValues.begin(); it != headerValues.end(); ++it) {
        // A refused value does not stop the remaining ones, and the first failure, the key's
        // included, is the one reported.
        if (auto stored = m_vault.setHeaderValue(it.value(), it.key(), copy.id, m_accountKey); !stored && !notice)
            notice = stored.error().message();
    }
    setVaultNotice(notice);
    // Emitted after the vault work so that listeners read the corrected hasStoredSecret.
    publishFrom(before);
    return {};
}

AIConnectionStore::StoreResult<> AIConnectionStore::remove(const QUuid &id)
{
    const Snapshot before = snapshot();
    m_connections.removeIf([&](const AIConnection &c) { return c.id == id; });
    // Removing the default passes the role to the first connection left, or to none when the list
    // is empty.
    if (m_defaultConnectionID == id)
        m_defaultConnectionID = m_connections.isEmpty() ? std::nullopt : std::optional<QUuid>(m_connections.first().id);
    // The result is held back so that publishFrom() runs before CORE_TRY can return early.
    const StoreResult<> written = persist();
    publishFrom(before);
    CORE_TRY(written); // the key stays: the file still holds the connection
    if (auto removed = m_vault.removeSecrets(id, m_accountKey); !removed)
        setVaultNotice(removed.error().message());
    return {};
}

// An unknown id is a success holding no connection, so callers must check the inner optional as
// well as the result.
AIConnectionStore::StoreResult<std::optional<AIConnection>> AIConnectionStore::duplicate(const QUuid &id)
{
    const std::optional<AIConnection> source = connection(id);
    if (!source)
        return std::optional<AIConnection>();
    AIConnection copy = *source;
    copy.id = m_makeIdentifier();
    copy.name = source->name + storeText(" copy");
    copy.observedCapabilities.clear();
    // Secrets are filed under the record's id, and the copy has a new one, so it starts without a
    // key. Its consent also has to be given again.
    copy.hasStoredSecret = false;
    copy.consent = AIConsentRecord();
    copy.lastTest.reset();
    copy.createdAt = m_now();
    copy.updatedAt = m_now();
    CORE_TRY(save(copy, std::nullopt, {}));
    return connection(copy.id);
}

// The change edits the stored record in place and must not add or remove connections, which could
// leave the reference dangling. An unknown id is ignored: no write, no signal.
void AIConnectionStore::record(const QUuid &id, const Change &change)
{
    // The snapshot first: it shares the list until find() detaches it, so the change below lands
    // in the store's own copy and publishFrom() sees a difference.
    const Snapshot before = snapshot();
    AIConnection *c = find(id);
    if (!c)
        return;
    change(*c);
    c->updatedAt = m_now();
    core::discardResult(persist(), "bookkeeping: a failed write keeps the change in memory");
    publishFrom(before);
}

void AIConnectionStore::update(const QUuid &id, const Change &change)
{
    record(id, change);
}

void AIConnectionStore::recordObservedAdaptations(const QUuid &id, const AIObservedAdaptations &adaptations)
{
    record(id, [&](AIConnection &c) { c.observedAdaptations = adaptations; });
}

void AIConnectionStore::recordObservedCapability(const QUuid &id, const QString &model, const CapabilityChange &change)
{
    record(id, [&](AIConnection &c) {
        // A model not seen before starts from a default entry; for a known one the change sees the
        // earlier observations and can add to them.
        AIModelCapabilityOverride entry = c.observedCapabilities.value(model);
        change(entry);
        c.observedCapabilities.insert(model, entry);
    });
}

void AIConnectionStore::recordDestinationConsent(const QUuid &id)
{
    record(id, [&](AIConnection &c) {
        // The host is taken from the record at this moment, in the same form that save() compares.
        c.consent.host = c.host();
        c.consent.acceptedAt = m_now();
    });
}

void AIConnectionStore::recordImageConsent(const QUuid &id)
{
    record(id, [&](AIConnection &c) { c.consent.imagesAcceptedAt = m_now(); });
}

void AIConnectionStore::recordNoteConsent(const QUuid &id)
{
    record(id, [&](AIConnection &c) { c.consent.noteAttachmentAcceptedAt = m_now(); });
}

AIConnectionStore::Change AIConnectionStore::recordTestResult(
    const AIConnectionTestResult &result, const std::optional<QList<DiscoveredModel>> &models)
{
    // Captured by value because the returned change may run after the arguments are gone. An empty
    // model list keeps the models found earlier.
    return [result, models](AIConnection &c) {
        c.lastTest = result;
        if (models && !models->isEmpty())
            c.discoveredModels = *models;
    };
}

void AIConnectionStore::load()
{
    const Snapshot before = snapshot();
    const auto result = AIFileStore::load<AIConnectionsManifest>(
        filePath(), AIConnectionsManifest::currentSchemaVersion, &AIConnectionsManifest::fromJson, m_now);
    using Case = AIFileLoadResult<AIConnectionsManifest>::Case;
    switch (result.outcome) {
    case Case::loaded:
        m_connections = result.content->connections;
        m_defaultConnectionID = result.content->defaultConnectionID;
        break;
    case Case::newerSchema:
        // Makes persist() refuse, so a file this build cannot interpret is not overwritten.
        m_writesAreBlocked = true;
        setPersistenceError(QCoreApplication::translate("AIConnectionStore",
            "AI connections were saved by a newer version of the app (schema "
            "%1). They are read-only here.")
                                .arg(result.found));
        break;
    // Writes stay allowed here, unlike in the two blocked cases: the damaged file was moved aside,
    // so the next persist() starts a new one.
    case Case::quarantined:
        setPersistenceError(QCoreApplication::translate(
            "AIConnectionStore", "The AI connections file was damaged and has been set aside as %1.")
                                .arg(result.filename));
        break;
    case Case::unreadable:
        m_writesAreBlocked = true;
        setPersistenceError(result.message);
        break;
    case Case::missing:
        break;
    }
    // The flag in the file may be out of date, so the vault's answer replaces it, in memory only.
    refreshStoredSecrets();
    publishFrom(before);
}

void AIConnectionStore::refreshStoredSecrets()
{
    for (AIConnection &c : m_connections) {
        // Without authentication no key is looked up, and the flag stays as loaded.
        if (c.authStyle == AIAuthStyle::none)
            continue;
        auto key = m_vault.secret(c.id, m_accountKey);
        c.hasStoredSecret = key && *key && !(*key)->isEmpty();
    }
}

void AIConnectionStore::switchAccount(const QString &accountKey, const QString &directory)
{
    const Snapshot before = snapshot();
    m_accountKey = accountKey;
    m_directory = directory;
    // load() fills the list only when a file was read, so without this the previous account's
    // connections would remain when the new one has no file. The error and the write block are
    // reset before load() because it may set them again.
    m_connections.clear();
    m_defaultConnectionID.reset();
    setPersistenceError(std::nullopt);
    m_writesAreBlocked = false;
    load();
    publishFrom(before);
}

// Changes memory only; the caller follows with persist() to keep it. The id is not checked against
// the list.
void AIConnectionStore::setDefaultConnectionID(const std::optional<QUuid> &id)
{
    core::publish(this, &AIConnectionStore::defaultConnectionIDChanged, m_defaultConnectionID, id);
}

AIConnectionStore::StoreResult<> AIConnectionStore::persist()
{
    // Returns the sentence load() stored, so the learner sees why the file is read-only rather
    // than a general write error.
    if (m_writesAreBlocked)
        return core::fail(AIConnectionStoreError {AIConnectionStoreError::Case::writesBlocked,
            m_persistenceError.value_or(storeText("AI connections are read-only."))});
    AIFileStore::ensureDirectory(QFileInfo(m_directory).absolutePath());
    AIConnectionsManifest manifest;
    manifest.defaultConnectionID = m_defaultConnectionID;
    manifest.connections = m_connections;
    if (auto written = AIFileStore::writeFile(filePath(), manifest.toJson()); !written)
        return core::fail(writeFailed(written.error().reason));
    return {};
}

AIConnectionStore::StoreResult<> AIConnectionStore::removeAll()
{
    // The file goes first: keys must not vanish while a file still names their connections.
    if (QFileInfo::exists(filePath())) {
        QFile file(filePath());
        // A file that cannot be deleted ends the operation with list and vault untouched.
        if (!file.remove())
            return core::fail(writeFailed(file.errorString()));
    }
    const Snapshot before = snapshot();
    m_connections.clear();
    m_defaultConnectionID.reset();
    // The file that caused the block is gone, so new connections may be written again.
    m_writesAreBlocked = false;
    setPersistenceError(std::nullopt);
    publishFrom(before);
    // A refusal is returned as an error, yet the file and list are already cleared by then.
    if (auto removed = m_vault.removeAll(m_accountKey); !removed)
        return core::fail(
            AIConnectionStoreError {AIConnectionStoreError::Case::vaultFailed, removed.error().message()});
    return {};
}

// Compares by value, so an edit that ends where it began emits nothing.
void AIConnectionStore::publishFrom(const Snapshot &before)
{
    if (before.connections != m_connections)
        Q_EMIT connectionsChanged();
    if (before.defaultConnectionID != m_defaultConnectionID)
        Q_EMIT defaultConnectionIDChanged();
}

void AIConnectionStore::setPersistenceError(const std::optional<QString> &error)
{
    core::publish(this, &AIConnectionStore::persistenceErrorChanged, m_persistenceError, error);
}

void AIConnectionStore::setVaultNotice(const std::optional<QString> &notice)
{
    core::publish(this, &AIConnectionStore::vaultNoticeChanged, m_vaultNotice, notice);
}

} // namespace ai
