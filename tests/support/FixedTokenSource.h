#pragma once

// FixedTokenSource: an access-token source without a session store, for tests of whoever fetches
// on the learner's behalf. It hands out its token, or fails as a signed-out session does; a
// renewal after a rejection hands out the renewed token (the same one unless told otherwise) and
// is counted with the token it was asked about. Header only: a test that uses it links
// varnel_account.

#include "account/AccessTokenSource.h"
#include "account/VarnelAuthenticationError.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace test {

class FixedTokenSource : public account::AccessTokenSource
{
public:
    // `token` none: signed out (every call fails with unauthenticated).
    explicit FixedTokenSource(std::optional<QString> token) : m_token(std::move(token)) { }

    // What a renewal installs; none: the renewal fails with sessionExpired and signs out.
    void setRenewed(std::optional<QString> renewed)
    {
        m_renewed = std::move(renewed);
        m_renewedSet = true;
    }
    // The tokens renewals were asked about, in order.
    const QStringList &rejections() const { return m_rejections; }

    Outcome token() override
    {
        if (!m_token)
            co_return core::fail(account::AccountError(account::VarnelAuthenticationError::unauthenticated()));
        co_return QString(*m_token);
    }

    Outcome renewAfterRejection(QString rejectedToken) override
    {
        m_rejections.append(rejectedToken);
        if (m_renewedSet)
            m_token = m_renewed;
        if (!m_token)
            co_return core::fail(account::AccountError(account::VarnelAuthenticationError::sessionExpired()));
        co_return QString(*m_token);
    }

private:
    std::optional<QString> m_token;
    std::optional<QString> m_renewed;
    bool m_renewedSet = false;
    QStringList m_rejections;
};

} // namespace test
