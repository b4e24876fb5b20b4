#pragma once

// AccessTokenSource: the learner's platform access token for whoever fetches on the learner's
// behalf (component downloads, the study document fetch), so that the token itself stays inside
// the account subsystem and no screen has to ask for it. token() hands out a valid token (renewed
// first when it is about to expire); after the platform answered 401 to a request that carried a
// token, renewAfterRejection(thatToken) renews it once and hands out the new one. Callers retry
// their request once with it and give up when that is refused too.
//
// Built on the session store: the renewal is the store's own, one at a time for every caller of
// the app (a caller joins the renewal in flight), and a rejection of a token that a renewal has
// already replaced is answered with the current token without renewing again. A renewal that
// fails ends the session there (the learner is signed out).
//
// Thread: GUI thread (the store's). Ownership: the app owns the source and hands it on by pointer;
// it does not own the store, which must outlive it (a source whose store has gone answers
// unauthenticated). Cancellation: none of its own; a running renewal is shared and never cancelled,
// a caller that no longer needs the answer simply drops it. Errors: the store's AccountError
// (unauthenticated when signed out, sessionExpired when the renewal failed or the session ended
// meanwhile). Neither the token nor anything derived from it is logged.
//
// The calls are virtual so that a test can stand in a fixed token for a whole session store.

#include "AccountError.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace account {

class AuthenticationStore;

class AccessTokenSource
{
public:
    using Outcome = QCoro::Task<core::Result<QString, AccountError>>;

    explicit AccessTokenSource(AuthenticationStore &store);
    virtual ~AccessTokenSource();
    AccessTokenSource(const AccessTokenSource &) = delete;
    AccessTokenSource &operator=(const AccessTokenSource &) = delete;

    // The current access token, renewed first when it expires within 60 seconds.
    virtual Outcome token();
    // A token to retry with after the platform refused `rejectedToken` with 401: the current one
    // when a renewal has replaced `rejectedToken` meanwhile, otherwise the outcome of one renewal.
    virtual Outcome renewAfterRejection(QString rejectedToken);

protected:
    // For a source of another kind (a test's fixed token); it overrides both calls.
    AccessTokenSource() = default;

private:
    QPointer<AuthenticationStore> m_store;
};

} // namespace account
