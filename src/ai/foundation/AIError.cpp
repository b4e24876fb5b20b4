/*
 * Builds AI failures and turns them into a stable kind string, a translated sentence and an
 * optional provider detail. The cases share a few payload fields, so what m_text, m_optionalText,
 * m_number or m_flag means depends on m_case, which the factories set together with the payload. A
 * new case needs a factory that fills the right fields, an entry in kindOf() and message(), and
 * one in providerDetail() if it carries a detail.
 */
#include "AIError.h"

#include <QCoreApplication>

namespace ai {

namespace {

// Looks the English text up in the "AIError" context; when no translation is found the English
// itself comes back, so placeholders such as %1 must survive in every translation.
QString aiErrorText(const char *english)
{
    return QCoreApplication::translate("AIError", english);
}

} // namespace

// Also the base for other factories whose payload is one text plus a detail: they call this and
// then overwrite m_case, leaving m_text and m_detail in place. A field set here therefore reaches
// those cases too.
AIError AIError::invalidCredentials(QString provider, Text detail)
{
    AIError e(Case::invalidCredentials);
    e.m_text = std::move(provider);
    e.m_detail = std::move(detail);
    return e;
}

// The provider is stored and readable through provider(), although the sentence for this case does
// not name it.
AIError AIError::permissionDenied(QString provider, Text detail)
{
    AIError e = invalidCredentials(std::move(provider), std::move(detail));
    e.m_case = Case::permissionDenied;
    return e;
}

AIError AIError::insufficientBalance(QString provider, Text detail)
{
    AIError e = invalidCredentials(std::move(provider), std::move(detail));
    e.m_case = Case::insufficientBalance;
    return e;
}

// The wait goes into m_number, the slot that providerUnavailable uses for its status. message()
// prints it followed by "s", so it must be in seconds; none selects the sentence without a number.
AIError AIError::rateLimited(QString provider, std::optional<qint64> retryAfter, Text detail)
{
    AIError e = invalidCredentials(std::move(provider), std::move(detail));
    e.m_case = Case::rateLimited;
    e.m_number = retryAfter;
    return e;
}

// Here m_text holds the model rather than a provider, so provider() on this error returns the
// model's name.
AIError AIError::modelNotFound(QString model, Text detail)
{
    AIError e = invalidCredentials(std::move(model), std::move(detail));
    e.m_case = Case::modelNotFound;
    return e;
}

// The parameter name goes into m_optionalText because an endpoint may reject a request without
// naming the culprit; message() has a separate sentence for that.
AIError AIError::unsupportedParameter(Text name, Text detail)
{
    AIError e(Case::unsupportedParameter);
    e.m_optionalText = std::move(name);
    e.m_detail = std::move(detail);
    return e;
}

AIError AIError::unsupportedContent(QString kind, Text detail)
{
    AIError e = invalidCredentials(std::move(kind), std::move(detail));
    e.m_case = Case::unsupportedContent;
    return e;
}

AIError AIError::contextTooLong(Text detail)
{
    AIError e(Case::contextTooLong);
    e.m_detail = std::move(detail);
    return e;
}

// The reason is kept in m_optionalText, not m_detail, so detail() stays empty here and
// providerDetail() has to pick the other field.
AIError AIError::contentBlocked(QString provider, Text reason)
{
    AIError e(Case::contentBlocked);
    e.m_text = std::move(provider);
    e.m_optionalText = std::move(reason);
    return e;
}

// Neither the status nor the flag shows in message() or providerDetail(); callers read them
// through status() and documentedRejection(). They still count in equality, so two errors with the
// same sentence can differ.
AIError AIError::providerUnavailable(QString provider, std::optional<qint64> status, bool documentedRejection)
{
    AIError e(Case::providerUnavailable);
    e.m_text = std::move(provider);
    e.m_number = status;
    e.m_flag = documentedRejection;
    return e;
}

// The flag chooses the sentence: true promises that nothing was sent, false warns that the request
// may have been processed and charged. Pass true only when the request certainly never left.
AIError AIError::network(Text detail, bool neverSent)
{
    AIError e(Case::network);
    e.m_detail = std::move(detail);
    e.m_flag = neverSent;
    return e;
}

AIError AIError::redirectRefused(Text host)
{
    AIError e(Case::redirectRefused);
    e.m_optionalText = std::move(host);
    return e;
}

// The caller supplies the whole sentence, which message() returns unchanged, so it must already be
// translated and fit to show.
AIError AIError::insecureEndpoint(QString message)
{
    AIError e(Case::insecureEndpoint);
    e.m_text = std::move(message);
    return e;
}

AIError AIError::invalidEndpoint(QString message)
{
    AIError e(Case::invalidEndpoint);
    e.m_text = std::move(message);
    return e;
}

AIError AIError::malformedResponse(Text detail)
{
    AIError e(Case::malformedResponse);
    e.m_detail = std::move(detail);
    return e;
}

AIError AIError::outputLimitRejected(Text field, Text detail)
{
    AIError e(Case::outputLimitRejected);
    e.m_optionalText = std::move(field);
    e.m_detail = std::move(detail);
    return e;
}

AIError AIError::timeout()
{
    return AIError(Case::timeout);
}
AIError AIError::offline()
{
    return AIError(Case::offline);
}
AIError AIError::credentialUnavailable()
{
    return AIError(Case::credentialUnavailable);
}
AIError AIError::missingCredential()
{
    return AIError(Case::missingCredential);
}
AIError AIError::cancelled()
{
    return AIError(Case::cancelled);
}

// These strings are stored by AIErrorSummary, so renaming one changes what newly saved errors
// contain compared with older ones.
QString AIError::kindOf(Case c)
{
    // There is no default label, so a compiler that checks enum switches can point out a case
    // without a string.
    switch (c) {
    case Case::invalidCredentials:
        return QStringLiteral("invalidCredentials");
    case Case::permissionDenied:
        return QStringLiteral("permissionDenied");
    case Case::insufficientBalance:
        return QStringLiteral("insufficientBalance");
    case Case::rateLimited:
        return QStringLiteral("rateLimited");
    case Case::modelNotFound:
        return QStringLiteral("modelNotFound");
    case Case::unsupportedParameter:
        return QStringLiteral("unsupportedParameter");
    case Case::unsupportedContent:
        return QStringLiteral("unsupportedContent");
    case Case::contextTooLong:
        return QStringLiteral("contextTooLong");
    case Case::contentBlocked:
        return QStringLiteral("contentBlocked");
    case Case::providerUnavailable:
        return QStringLiteral("providerUnavailable");
    case Case::network:
        return QStringLiteral("network");
    case Case::redirectRefused:
        return QStringLiteral("redirectRefused");
    case Case::insecureEndpoint:
        return QStringLiteral("insecureEndpoint");
    case Case::invalidEndpoint:
        return QStringLiteral("invalidEndpoint");
    case Case::malformedResponse:
        return QStringLiteral("malformedResponse");
    case Case::outputLimitRejected:
        return QStringLiteral("outputLimitRejected");
    case Case::timeout:
        return QStringLiteral("timeout");
    case Case::offline:
        return QStringLiteral("offline");
    case Case::credentialUnavailable:
        return QStringLiteral("credentialUnavailable");
    case Case::missingCredential:
        return QStringLiteral("missingCredential");
    case Case::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

QString AIError::message() const
{
    switch (m_case) {
    case Case::invalidCredentials:
        return aiErrorText("%1 did not accept this API key.").arg(m_text);
    case Case::permissionDenied:
        return aiErrorText("This key is not allowed to use this model or region.");
    case Case::insufficientBalance:
        return aiErrorText("Your %1 account has no available credit or has reached its spending limit.").arg(m_text);
    case Case::rateLimited:
        if (!m_number)
            return aiErrorText("%1 is limiting requests. Try again shortly.").arg(m_text);
        // The two-argument arg() replaces both placeholders in one pass, so a provider name that
        // itself contains "%2" is not filled in. A wait of 20 gives "Try again in 20 s."
        return aiErrorText("%1 is limiting requests. Try again in %2 s.").arg(m_text, QString::number(*m_number));
    case Case::modelNotFound:
        return aiErrorText("The model \u201c%1\u201d is not available on this connection. Choose another from the "
                           "list or type an ID.")
            .arg(m_text);
    case Case::unsupportedParameter:
        if (!m_optionalText)
            return aiErrorText("The endpoint rejected one of the request parameters.");
        return aiErrorText(
            "The endpoint rejected the parameter \u201c%1\u201d. Edit the connection's Advanced settings.")
            .arg(*m_optionalText);
    case Case::unsupportedContent:
        return aiErrorText("This model does not accept %1. Send the page as text or switch model.").arg(m_text);
    case Case::contextTooLong:
        return aiErrorText("This is more than the model can read at once. Choose fewer pages, let the app pick "
                           "relevant pages, or summarise the deck as a job.");
    case Case::contentBlocked:
        if (!m_optionalText)
            return aiErrorText("%1 declined to answer this request.").arg(m_text);
        // The reason appears in the sentence here and is also what providerDetail() returns.
        return aiErrorText("%1 declined to answer this request (%2).").arg(m_text, *m_optionalText);
    case Case::providerUnavailable:
        return aiErrorText("%1 is temporarily unavailable.").arg(m_text);
    case Case::network:
        if (m_flag)
            return aiErrorText("Couldn't reach the AI service. Nothing was sent.");
        return aiErrorText("The connection was interrupted. The provider may already have processed (and charged "
                           "for) this request.");
    case Case::redirectRefused:
        // Without a host the sentence reads "redirected to another address".
        return aiErrorText("The endpoint redirected to %1. Update the base URL if that is intended.")
            .arg(m_optionalText.value_or(QStringLiteral("another address")));
    case Case::insecureEndpoint:
    case Case::invalidEndpoint:
        return m_text;
    case Case::malformedResponse:
        return aiErrorText("The endpoint did not reply in the expected format. Check the base URL and protocol.");
    case Case::outputLimitRejected:
        // The space and brackets belong to the argument, so a missing field leaves no gap:
        // "max_tokens" gives "output limit (max_tokens).", none gives "output limit."
        return aiErrorText("The endpoint rejected the output limit%1. Lower the output limit or edit the connection.")
            .arg(m_optionalText ? QStringLiteral(" (") + *m_optionalText + u')' : QString());
    case Case::timeout:
        return aiErrorText("The request timed out. The provider may already have processed (and charged for) it.");
    case Case::offline:
        return aiErrorText("You're offline. Saved conversations are still readable.");
    case Case::credentialUnavailable:
        return aiErrorText("The saved key could not be read. Enter it again.");
    case Case::missingCredential:
        return aiErrorText("This connection has no API key. Add one in AI Connections.");
    case Case::cancelled:
        return aiErrorText("Stopped.");
    }
    // A value outside the enumerators falls through to kind(), which is then empty as well.
    return kind();
}

AIError::Text AIError::providerDetail() const
{
    switch (m_case) {
    case Case::invalidCredentials:
    case Case::permissionDenied:
    case Case::insufficientBalance:
    case Case::rateLimited:
    case Case::modelNotFound:
    case Case::unsupportedParameter:
    case Case::unsupportedContent:
    case Case::contextTooLong:
    case Case::network:
    case Case::malformedResponse:
    case Case::outputLimitRejected:
        return m_detail;
    // This case keeps its text in m_optionalText, so returning m_detail would lose the reason.
    case Case::contentBlocked:
        return m_optionalText;
    // The remaining cases carry no provider text. A new case that fills m_detail must be listed
    // above, or its detail is silently dropped here and from AIErrorSummary.
    default:
        return std::nullopt;
    }
}

} // namespace ai
