#include "KeychainTokenStore.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <qt6keychain/keychain.h>

#include <memory>

namespace account {

namespace {

// Tells the waiting coroutine that its job has finished, even when the job finished before the
// coroutine got to wait.
class JobWaiter : public QObject
{
    Q_OBJECT
public:
    bool finished = false;
Q_SIGNALS:
    void done();
};

// Jobs and waiters are released with deleteLater: the coroutine resumes inside their signal
// emission, and qtkeychain still touches the job after emitting finished.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
template <class T> using LaterPtr = std::unique_ptr<T, DeleteLater>;

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

KeychainTokenStoreError storeError(const QKeychain::Job &job)
{
    if (job.error() == QKeychain::NoBackendAvailable || !KeychainTokenStore::isSecretServiceReachable())
        return KeychainTokenStoreError::keyringUnavailable();
    return KeychainTokenStoreError::unexpectedStatus(int(job.error()));
}

} // namespace

KeychainTokenStore::KeychainTokenStore(QString service, QString account, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_account(std::move(account))
{ }

KeychainTokenStore::~KeychainTokenStore() = default;

bool KeychainTokenStore::isSecretServiceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *interface = bus.interface();
    if (interface->isServiceRegistered(secretServiceName).value())
        return true;
    return interface->activatableServiceNames().value().contains(secretServiceName);
}

QCoro::Task<void> KeychainTokenStore::run(QKeychain::Job *job)
{
    LaterPtr<JobWaiter> waiter(new JobWaiter);
    connect(job, &QKeychain::Job::finished, this, &KeychainTokenStore::jobFinished);
    connect(job, &QKeychain::Job::finished, waiter.get(), [w = waiter.get()] {
        w->finished = true;
        Q_EMIT w->done();
    });
    m_queue.push_back(job);
    if (!m_running)
        startNext();
    if (!waiter->finished)
        co_await qCoro(waiter.get(), &JobWaiter::done);
}

void KeychainTokenStore::startNext()
{
    if (m_queue.empty())
        return;
    m_running = true;
    m_queue.front()->start();
}

void KeychainTokenStore::jobFinished(QKeychain::Job *job)
{
    if (m_queue.empty() || m_queue.front() != job)
        return;
    m_queue.pop_front();
    m_running = false;
    startNext();
}

QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> KeychainTokenStore::load()
{
    LaterPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service, this));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    co_await run(job.get());

    switch (job->error()) {
    case QKeychain::NoError:
        break;
    case QKeychain::EntryNotFound:
        co_return std::optional<OAuthTokenSet> {};
    default:
        co_return core::fail(AccountError(storeError(*job)));
    }
    core::Result<OAuthTokenSet, core::DecodeError> decoded = OAuthTokenSet::decode(job->binaryData());
    if (!decoded)
        co_return core::fail(AccountError(decoded.error()));
    co_return std::optional<OAuthTokenSet>(std::move(decoded).value());
}

QCoro::Task<core::Result<void, AccountError>> KeychainTokenStore::save(OAuthTokenSet tokens)
{
    core::Result<QByteArray, core::json::EncodeError> encoded = tokens.encode();
    if (!encoded) {
        // Only a non-finite date can fail to encode; it is not a readable token set.
        co_return core::fail(AccountError(core::DecodeError::dataCorrupted(QString(), encoded.error().description)));
    }
    LaterPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service, this));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    job->setTextData(QString::fromUtf8(*encoded));
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return core::fail(AccountError(storeError(*job)));
    co_return {};
}

QCoro::Task<core::Result<void, AccountError>> KeychainTokenStore::remove()
{
    LaterPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service, this));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return core::fail(AccountError(storeError(*job)));
    co_return {};
}

} // namespace account

#include "KeychainTokenStore.moc"
