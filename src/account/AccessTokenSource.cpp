#include "AccessTokenSource.h"

#include "AuthenticationStore.h"

namespace account {

namespace {

AccountError noSession()
{
    return VarnelAuthenticationError::unauthenticated();
}

} // namespace

AccessTokenSource::AccessTokenSource(AuthenticationStore &store) : m_store(&store) { }

AccessTokenSource::~AccessTokenSource() = default;

AccessTokenSource::Outcome AccessTokenSource::token()
{
    // Copied before the first suspension: the source may be gone when the store answers.
    const QPointer<AuthenticationStore> store = m_store;
    if (!store)
        co_return core::fail(noSession());
    co_return co_await store->validAccessToken();
}

AccessTokenSource::Outcome AccessTokenSource::renewAfterRejection(QString rejectedToken)
{
    const QPointer<AuthenticationStore> store = m_store;
    if (!store)
        co_return core::fail(noSession());
    co_return co_await store->renewAfterRejection(std::move(rejectedToken));
}

} // namespace account
