#include "KeychainTokenStore.h"

#include "core/Wakeup.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <qt6keychain/keychain.h>

#include <memory>

namespace account {

namespace {

// Tells the waiting coroutine that its job has finished, or that the store went away before it
// did; either is seen once, also when it happened before the coroutine got to wait.
class JobWaiter : public core::Wakeup
{
public:
    bool finished = false;
    bool abandoned = false;
    // The store went away while this job ran; the job now deletes itself once it answers.
    bool handedOver = false;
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

// The store was destroyed before the operation ended: it did not happen.
KeychainTokenStoreError storeGone()
{
    return KeychainTokenStoreError::unexpectedStatus(int(QKeychain::OtherError));
}

} // namespace

KeychainTokenStore::KeychainTokenStore(QString service, QString account, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_account(std::move(account))
{ }

KeychainTokenStore::~KeychainTokenStore()
{
    // Every waiting operation ends (with an error) instead of staying suspended for ever. A job
    // that has started cannot be deleted yet: qtkeychain's backends keep a raw pointer to it until
    // the keyring answers and then write the outcome into it, so it is left to delete itself then.
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        const Queued &queued = m_queue[i];
        auto *waiter = static_cast<JobWaiter *>(queued.waiter.data());
        if (i == 0 && m_running) {
            queued.job->setAutoDelete(true);
            if (waiter)
                waiter->handedOver = true;
        }
        if (waiter) {
            waiter->abandoned = true;
            waiter->wake();
        }
    }
}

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

QCoro::Task<KeychainTokenStore::JobOutcome> KeychainTokenStore::run(QKeychain::Job *job)
{
    LaterPtr<JobWaiter> waiter(new JobWaiter);
    connect(job, &QKeychain::Job::finished, this, &KeychainTokenStore::jobFinished);
    connect(job, &QKeychain::Job::finished, waiter.get(), [w = waiter.get()] {
        w->finished = true;
        w->wake();
    });
    m_queue.push_back({job, QPointer<QObject>(waiter.get())});
    if (!m_running)
        startNext();
    while (!waiter->finished && !waiter->abandoned)
        co_await waiter->wait();
    if (waiter->finished && !waiter->abandoned)
        co_return JobOutcome::Finished;
    co_return waiter->handedOver ? JobOutcome::StoreGoneWhileRunning : JobOutcome::StoreGone;
}

template <class Owner> bool KeychainTokenStore::endedWithStore(JobOutcome outcome, Owner &job)
{
    if (outcome == JobOutcome::StoreGoneWhileRunning)
        (void)job.release(); // deletes itself once the keyring answers
    return outcome != JobOutcome::Finished;
}

void KeychainTokenStore::startNext()
{
    if (m_queue.empty())
        return;
    m_running = true;
    m_queue.front().job->start();
}

void KeychainTokenStore::jobFinished(QKeychain::Job *job)
{
    if (m_queue.empty() || m_queue.front().job != job)
        return;
    m_queue.pop_front();
    m_running = false;
    startNext();
}

QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> KeychainTokenStore::load()
{
    LaterPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    const JobOutcome outcome = co_await run(job.get());
    if (endedWithStore(outcome, job))
        co_return core::fail(AccountError(storeGone()));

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
    LaterPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    job->setTextData(QString::fromUtf8(*encoded));
    const JobOutcome outcome = co_await run(job.get());
    if (endedWithStore(outcome, job))
        co_return core::fail(AccountError(storeGone()));
    if (job->error() != QKeychain::NoError)
        co_return core::fail(AccountError(storeError(*job)));
    co_return {};
}

QCoro::Task<core::Result<void, AccountError>> KeychainTokenStore::remove()
{
    LaterPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    const JobOutcome outcome = co_await run(job.get());
    if (endedWithStore(outcome, job))
        co_return core::fail(AccountError(storeGone()));
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return core::fail(AccountError(storeError(*job)));
    co_return {};
}

} // namespace account
