#pragma once

// ProviderErrorMapping: turns a provider's failure, a non-2xx HTTP answer or an error object
// inside a stream, into the one AIError the learner sees, by status, headers and fixed word
// lists. Every detail that leaves here is a redacted, shortened excerpt, also for stream errors,
// so a key a provider echoes never reaches a stored conversation.
// Thread: pure functions, any thread.

#include "ai/foundation/AIError.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ai {

class ProviderErrorMapping
{
public:
    static constexpr qsizetype detailLimit = 600;

    static const QStringList &contextLimitWords();
    static const QStringList &missingModelWords();
    static const QStringList &contentPolicyWords();
    static const QStringList &billingWords();
    static const QStringList &requestParameterNames();
    // A rejected key reported as a bad argument (400, 409, 422) is still a credential error.
    static const QStringList &invalidKeyWords();

    // True when the text holds one of the words. A word made only of digits (an error code such
    // as "1008") counts only as a whole number, never inside a longer one ("21008", "110080").
    static bool containsAny(const QStringList &words, const QString &text);

    // An error object that arrived inside a stream, of the form {"error": …}.
    static AIError classifyStreamError(
        const QJsonObject &errorObject, const QString &provider, const QStringList &secrets = {});

    // A non-2xx answer; `headers` with lowercased names (AIHttpHead).
    static AIError mapHTTPError(int status, const QMap<QByteArray, QByteArray> &headers, QByteArrayView body,
        const QString &provider, const QString &model, const QStringList &secrets);
};

} // namespace ai
