#pragma once

// VARNEL_MISSING_PEER(reason): a test whose peer (the OpenID Connect server of tools/oidc, a
// Secret Service on the session bus) is not there ends as SKIPPED with the reason; with CI=true it
// FAILS instead, since a CI run without its peers proves nothing. Use it inside a test body or
// SetUp (it returns from the function).

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace test {

inline bool missingPeerFails()
{
    return qgetenv("CI") == QByteArrayLiteral("true");
}

} // namespace test

#define VARNEL_MISSING_PEER(reason)                                                                                    \
    do {                                                                                                               \
        if (::test::missingPeerFails())                                                                                \
            GTEST_FAIL() << "A peer this test needs is missing and CI=true: " << (reason);                             \
        else                                                                                                           \
            GTEST_SKIP() << (reason);                                                                                  \
    } while (false)
