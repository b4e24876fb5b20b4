#pragma once

// KeychainTokenStore: the token set as one item of the system keyring (the Secret Service, through
// qtkeychain), identified by `service` and `account`; its value is the set's JSON form.
//
// Thread: GUI thread (qtkeychain answers through the event loop).
// Ownership: a QObject; destroying it ends every operation that has not finished with an error
// (resumed from the event loop, never left suspended); the jobs belong to their operations, except
// one still running when the store goes, which lives until the keyring answers (qtkeychain writes
// its outcome into it) and then deletes itself.
// Ordering: operations run strictly one after another in call order; each coroutine starts its
// operation when called, so the order holds even for calls that are never awaited.
// Safety: no insecure fallback (qtkeychain's plain-file fallback stays off); no session bus or no
// keyring gives KeychainTokenStoreError::keyringUnavailable. Construction does no input or output.

#include "OAuthTokenPersisting.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

namespace QKeychain {
class Job;
}

namespace account {

class KeychainTokenStore : public QObject, public OAuthTokenPersisting
{
    Q_OBJECT
public:
    KeychainTokenStore(QString service, QString account, QObject *parent = nullptr);
    ~KeychainTokenStore() override;

    const QString &service() const { return m_service; }
    const QString &account() const { return m_account; }

    QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> load() override;
    QCoro::Task<core::Result<void, AccountError>> save(OAuthTokenSet tokens) override;
    QCoro::Task<core::Result<void, AccountError>> remove() override;

    // Whether a Secret Service can be reached on the session bus (running or activatable).
    static bool isSecretServiceReachable();

private:
    enum class JobOutcome { Finished, StoreGone, StoreGoneWhileRunning };
    // Queues the job, starts it when its turn comes and returns once it has finished or the store
    // has gone. A job that was running when the store went is handed to qtkeychain, which deletes
    // it once the keyring answers; one that never started is still the caller's to delete.
    QCoro::Task<JobOutcome> run(QKeychain::Job *job);
    // Whether the operation ended with the store; lets go of a handed-over job.
    template <class Owner> static bool endedWithStore(JobOutcome outcome, Owner &job);
    void startNext();
    void jobFinished(QKeychain::Job *job);

    const QString m_service;
    const QString m_account;
    struct Queued
    {
        QKeychain::Job *job;
        QPointer<QObject> waiter;
    };
    std::deque<Queued> m_queue;
    bool m_running = false;
};

} // namespace account
