/*
 * Sorts provider failures into error kinds. Both entry points parse the body into one lowercase
 * text and test it against word lists in a fixed order, where the first match decides. HTTP
 * answers are split by status first, and the words matter only for statuses that cover several
 * causes; stream errors have no status and rest on the words alone. Since one text can match
 * several lists, moving a test changes the result.
 */
#include "ProviderErrorMapping.h"

#include "ProviderErrorBody.h"
#include "SecretRedaction.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QUrl>

namespace ai {

namespace {

// The words are compared as written with lowercased text, so an entry with a capital letter would
// not match.
QStringList providerWordList(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list.append(QString::fromLatin1(word));
    return list;
}

// An empty word is not a number, which also keeps an empty search text out of the whole-number
// search below.
bool providerWordIsNumber(const QString &word)
{
    for (QChar c : word) {
        if (!c.isDigit())
            return false;
    }
    return !word.isEmpty();
}

// Looks at each occurrence until one has no digit on either side. In "21008 1008" the match at
// index 1 fails because of the 2 before it, and the one at index 6 succeeds.
bool providerContainsWholeNumber(const QString &text, const QString &number)
{
    qsizetype from = 0;
    while ((from = text.indexOf(number, from)) >= 0) {
        const qsizetype end = from + number.size();
        const bool digitBefore = from > 0 && text.at(from - 1).isDigit();
        const bool digitAfter = end < text.size() && text.at(end).isDigit();
        if (!digitBefore && !digitAfter)
            return true;
        ++from;
    }
    return false;
}

// Accepts a whole number of seconds with an optional sign, so " 30 " gives 30. The date form of
// the header, an empty value, a lone sign and a number too large for 64 bits give no value.
std::optional<qint64> providerRetryAfter(const QMap<QByteArray, QByteArray> &headers)
{
    const auto found = headers.constFind(QByteArrayLiteral("retry-after"));
    if (found != headers.constEnd()) {
        QByteArray value = *found;
        while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
            value.chop(1);
        qsizetype digits = (value.startsWith('+') || value.startsWith('-')) ? 1 : 0;
        if (digits == value.size())
            return std::nullopt;
        for (qsizetype i = digits; i < value.size(); ++i) {
            if (value.at(i) < '0' || value.at(i) > '9')
                return std::nullopt;
        }
        bool ok = false;
        const qint64 seconds = value.toLongLong(&ok);
        return ok ? std::optional<qint64>(seconds) : std::nullopt;
    }
    return std::nullopt;
}

// Only the host is handed on, so the path and query of the redirect target stay out of the error.
// A relative target such as "/login" has no host and gives nothing.
std::optional<QString> providerLocationHost(const QMap<QByteArray, QByteArray> &headers)
{
    const auto found = headers.constFind(QByteArrayLiteral("location"));
    if (found != headers.constEnd()) {
        const QUrl url(QString::fromUtf8(*found), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url.host();
    }
    return std::nullopt;
}

} // namespace

const QStringList &ProviderErrorMapping::contextLimitWords()
{
    static const QStringList words = providerWordList({"context length", "maximum context", "context_length",
        "context window", "too many tokens", "prompt is too long", "input is too long", "model_context_window_exceeded",
        "exceeds the context", "reduce the length", "token limit"});
    return words;
}

const QStringList &ProviderErrorMapping::missingModelWords()
{
    static const QStringList words = providerWordList({"model_not_found", "model not found", "does not exist",
        "no such model", "unknown model", "invalid model", "invalid_model", "deploymentnotfound",
        "invalidendpointormodel", "modelnotopen", "1211", "model is not available", "not_found_error"});
    return words;
}

const QStringList &ProviderErrorMapping::contentPolicyWords()
{
    static const QStringList words = providerWordList({"safety", "prohibited_content", "blocklist", "recitation",
        "spii", "jailbreak", "content_filter", "responsibleaipolicyviolation", "content policy", "moderation"});
    return words;
}

const QStringList &ProviderErrorMapping::billingWords()
{
    static const QStringList words = providerWordList({"insufficient_quota", "credit_balance_exhausted", "spend_limit",
        "usage_limit_exceeded", "exceeded_current_quota", "arrearage", "insufficient balance", "insufficient_balance",
        "billing", "payment_required", "accountoverdue", "account_overdue", "403004", "1113", "1008", "no credit",
        "credit balance", "top up", "out of credit"});
    return words;
}

const QStringList &ProviderErrorMapping::invalidKeyWords()
{
    static const QStringList words = providerWordList({"api key not valid", "api_key_invalid", "invalid api key",
        "invalid_api_key", "api key is invalid", "incorrect api key", "api key expired"});
    return words;
}

// The mapping reports the first name found in the text, so a longer name must stand before a
// shorter one it contains: with "reasoning" ahead of "reasoning_effort", the longer name would not
// be reported.
const QStringList &ProviderErrorMapping::requestParameterNames()
{
    static const QStringList words
        = providerWordList({"max_completion_tokens", "max_output_tokens", "max_tokens", "maxoutputtokens",
            "reasoning_effort", "reasoning.effort", "reasoning", "thinking_level", "thinking", "enable_thinking",
            "stream_options", "response_format", "text.format", "output_config", "temperature", "top_p", "store"});
    return words;
}

bool ProviderErrorMapping::containsAny(const QStringList &words, const QString &text)
{
    for (const QString &word : words) {
        // Digit-only words need the whole-number test; other words match anywhere, even inside a
        // longer word. The text must already be lowercase.
        if (providerWordIsNumber(word) ? providerContainsWholeNumber(text, word) : text.contains(word))
            return true;
    }
    return false;
}

// The error is turned back into bytes so that stream errors go through the same parser as HTTP
// bodies. Anything the tests do not recognise becomes a network error, with "stream error" as its
// detail when there is no message.
AIError ProviderErrorMapping::classifyStreamError(
    const QJsonObject &errorObject, const QString &provider, const QStringList &secrets)
{
    const ProviderErrorBody body = ProviderErrorBody::parse(QJsonDocument(errorObject).toJson(QJsonDocument::Compact));
    const QString text = body.errorText();
    // The message may echo a key: it is redacted and shortened like an error-body excerpt.
    std::optional<QString> detail;
    if (body.message)
        detail = SecretRedaction::redactedExcerpt(body.message->toUtf8(), detailLimit, secrets);

    // Tested before the rate limit, so a text that mentions both counts as an unavailable
    // provider.
    if (text.contains(QLatin1String("overloaded")) || text.contains(QLatin1String("unavailable")))
        return AIError::providerUnavailable(provider, std::nullopt, false);
    if (text.contains(QLatin1String("rate")))
        return AIError::rateLimited(provider, std::nullopt, detail);
    if (containsAny(contentPolicyWords(), text))
        return AIError::contentBlocked(provider, body.code ? body.code : body.type);
    if (containsAny(contextLimitWords(), text))
        return AIError::contextTooLong(detail);
    return AIError::network(detail ? detail : std::optional<QString>(QStringLiteral("stream error")), false);
}

AIError ProviderErrorMapping::mapHTTPError(int status, const QMap<QByteArray, QByteArray> &headers, QByteArrayView body,
    const QString &provider, const QString &model, const QStringList &secrets)
{
    const ProviderErrorBody parsed = ProviderErrorBody::parse(body);
    const QString text = parsed.errorText();
    // Taken from the whole raw body, not from the parsed message, so details outside the parsed
    // fields can show up in the excerpt.
    const std::optional<QString> excerpt = SecretRedaction::redactedExcerpt(body, detailLimit, secrets);
    const std::optional<qint64> retryAfter = providerRetryAfter(headers);

    // Redirects are settled before the word tests, whatever their body says.
    if (status >= 300 && status <= 399)
        return AIError::redirectRefused(providerLocationHost(headers));

    switch (status) {
    case 400:
    case 409:
    case 422: {
        // Some providers (Gemini) reject a wrong key as a bad argument, naming the key in the
        // message or in the error's details (reason "API_KEY_INVALID").
        if (containsAny(invalidKeyWords(), text)
            || body.toByteArray().toLower().contains(QByteArrayLiteral("\"api_key_invalid\"")))
            return AIError::invalidCredentials(provider, excerpt);
        // Must come before the parameter names: "maximum context length exceeded, lower
        // max_tokens" is a conversation that is too long, not a refused parameter.
        if (containsAny(contextLimitWords(), text))
            return AIError::contextTooLong(excerpt);
        if (containsAny(missingModelWords(), text))
            return AIError::modelNotFound(model, excerpt);
        if (containsAny(contentPolicyWords(), text))
            return AIError::contentBlocked(provider, parsed.code ? parsed.code : parsed.type);
        if (containsAny(billingWords(), text))
            return AIError::insufficientBalance(provider, excerpt);
        // These are broad words, so they come after the specific lists: "image blocked by safety"
        // has already been reported as blocked content.
        if (text.contains(QLatin1String("image")) || text.contains(QLatin1String("vision"))
            || text.contains(QLatin1String("multimodal")))
            return AIError::unsupportedContent(QCoreApplication::translate("ProviderErrorMapping", "images"), excerpt);
        if (text.contains(QLatin1String("pdf")) || text.contains(QLatin1String("document")))
            return AIError::unsupportedContent(
                QCoreApplication::translate("ProviderErrorMapping", "PDF documents"), excerpt);
        for (const QString &name : requestParameterNames()) {
            if (text.contains(name))
                return AIError::unsupportedParameter(name, excerpt);
        }
        // No known name was found; the error keeps its kind and leaves the parameter open.
        return AIError::unsupportedParameter(std::nullopt, excerpt);
    }
    case 401:
        return AIError::invalidCredentials(provider, excerpt);
    case 402:
        return AIError::insufficientBalance(provider, excerpt);
    case 403:
        // A 403 can mean an empty account as well as a missing right, so the billing words are
        // tried first.
        if (containsAny(billingWords(), text))
            return AIError::insufficientBalance(provider, excerpt);
        return AIError::permissionDenied(provider, excerpt);
    case 404:
        return AIError::modelNotFound(model, excerpt);
    case 408:
        return AIError::timeout();
    case 413:
        return AIError::contextTooLong(excerpt);
    case 429:
        // An exhausted quota can also arrive as 429. It is sorted out first, because waiting does
        // not refill an account as it clears a rate limit.
        if (containsAny(billingWords(), text))
            return AIError::insufficientBalance(provider, excerpt);
        // The wait is capped at 60 seconds: a header of 120 gives 60, one of 20 stays 20, and an
        // unreadable one gives no wait.
        return AIError::rateLimited(
            provider, retryAfter ? std::optional<qint64>(std::min<qint64>(*retryAfter, 60)) : std::nullopt, excerpt);
    case 503:
    case 529:
        // 503 and 529 set the last flag, while the other 5xx statuses below leave it false.
        return AIError::providerUnavailable(provider, status, true);
    default:
        break;
    }
    if (status >= 500 && status <= 599)
        return AIError::providerUnavailable(provider, status, false);
    // What remains, such as 410 or 418, is reported as an answer that could not be understood.
    return AIError::malformedResponse(excerpt);
}

} // namespace ai
