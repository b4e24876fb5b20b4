#pragma once

// AIError: the one error type of every AI failure. Each case carries exactly what its message
// needs, has a stable kind string (its case name) and one user-facing sentence
// (message(), localised with the English text as key and fallback). Provider details are
// never part of the message. Equal when the case and every payload value are equal.
// Thread: value type, any thread.

#include <QString>

#include <optional>

namespace ai {

class AIError
{
public:
    enum class Case {
        invalidCredentials,
        permissionDenied,
        insufficientBalance,
        rateLimited,
        modelNotFound,
        unsupportedParameter,
        unsupportedContent,
        contextTooLong,
        contentBlocked,
        providerUnavailable,
        network,
        redirectRefused,
        insecureEndpoint,
        invalidEndpoint,
        malformedResponse,
        outputLimitRejected,
        timeout,
        offline,
        credentialUnavailable,
        missingCredential,
        cancelled,
    };
    using Text = std::optional<QString>;

    static AIError invalidCredentials(QString provider, Text detail = {});
    static AIError permissionDenied(QString provider, Text detail = {});
    static AIError insufficientBalance(QString provider, Text detail = {});
    static AIError rateLimited(QString provider, std::optional<qint64> retryAfter, Text detail = {});
    static AIError modelNotFound(QString model, Text detail = {});
    static AIError unsupportedParameter(Text name, Text detail = {});
    // `kind`: a plural phrase such as "images" or "PDF documents".
    static AIError unsupportedContent(QString kind, Text detail = {});
    static AIError contextTooLong(Text detail = {});
    static AIError contentBlocked(QString provider, Text reason = {});
    static AIError providerUnavailable(QString provider, std::optional<qint64> status, bool documentedRejection);
    static AIError network(Text detail, bool neverSent);
    static AIError redirectRefused(Text host);
    static AIError insecureEndpoint(QString message);
    static AIError invalidEndpoint(QString message);
    static AIError malformedResponse(Text detail = {});
    static AIError outputLimitRejected(Text field, Text detail = {});
    static AIError timeout();
    static AIError offline();
    static AIError credentialUnavailable();
    static AIError missingCredential();
    static AIError cancelled();

    Case errorCase() const { return m_case; }
    static QString kindOf(Case c);
    QString kind() const { return kindOf(m_case); }
    QString message() const;
    // detail for the cases that carry one, reason for contentBlocked, else none.
    Text providerDetail() const;

    // Payload accessors; each is meaningful only for the cases that carry it.
    const QString &provider() const { return m_text; }
    const QString &model() const { return m_text; }
    const QString &contentKind() const { return m_text; }
    const QString &endpointMessage() const { return m_text; }
    const Text &detail() const { return m_detail; }
    const Text &name() const { return m_optionalText; }
    const Text &field() const { return m_optionalText; }
    const Text &reason() const { return m_optionalText; }
    const Text &host() const { return m_optionalText; }
    std::optional<qint64> retryAfter() const { return m_number; }
    std::optional<qint64> status() const { return m_number; }
    bool documentedRejection() const { return m_flag; }
    bool neverSent() const { return m_flag; }

    bool operator==(const AIError &) const = default;

private:
    explicit AIError(Case c) : m_case(c) { }

    Case m_case;
    QString m_text;
    Text m_detail;
    Text m_optionalText;
    std::optional<qint64> m_number;
    bool m_flag = false;
};

} // namespace ai
