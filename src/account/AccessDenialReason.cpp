/*
 * Turns a refusal's optional code and message into one reason, then into the text the learner
 * reads. accessDenialText trims both inputs, has classifyAccessDenial choose the reason, and joins
 * the server's message, or else the reason's headline, with the reason's hint. The classifier
 * looks the code up in a fixed table and turns to the wording of the message only when that finds
 * nothing. No state is kept between calls apart from that constant table.
 */
#include "AccessDenialReason.h"

#include "SignInSettings.h"
#include "core/TrimmedText.h"

#include <QStringList>

#include <array>
#include <utility>

namespace account {

namespace {

using CodeTable = std::array<std::pair<AccessDenialReason, QStringList>, 6>;

// Codes are compared after normalising, so entries must be lower case with underscores; one
// written with a hyphen or a capital would never match. A new reason with codes also needs the
// array size in CodeTable raised. The table is built on the first call and only read afterwards.
const CodeTable &codeTable()
{
    static const CodeTable table = {{
        {AccessDenialReason::notEnrolled,
            {QStringLiteral("not_enrolled"), QStringLiteral("notenrolled"), QStringLiteral("enrolment_required"),
                QStringLiteral("enrollment_required"), QStringLiteral("not_enroled")}},
        {AccessDenialReason::purchaseRequired,
            {QStringLiteral("payment_required"), QStringLiteral("purchase_required"), QStringLiteral("paid_content"),
                QStringLiteral("not_purchased")}},
        {AccessDenialReason::expired,
            {QStringLiteral("entitlement_expired"), QStringLiteral("access_expired"), QStringLiteral("expired"),
                QStringLiteral("subscription_expired")}},
        {AccessDenialReason::removed,
            {QStringLiteral("content_removed"), QStringLiteral("removed"), QStringLiteral("unpublished"),
                QStringLiteral("not_found")}},
        {AccessDenialReason::regionRestricted,
            {QStringLiteral("region_restricted"), QStringLiteral("region_blocked"), QStringLiteral("geo_blocked"),
                QStringLiteral("geoblocked")}},
        {AccessDenialReason::accountRestricted,
            {QStringLiteral("account_disabled"), QStringLiteral("suspended"), QStringLiteral("banned"),
                QStringLiteral("account_suspended")}},
    }};
    return table;
}

QString headline(AccessDenialReason reason)
{
    switch (reason) {
    case AccessDenialReason::notEnrolled:
        return QStringLiteral("You\u2019re not enrolled in this Lernit.");
    case AccessDenialReason::purchaseRequired:
        return QStringLiteral("This Lernit has to be purchased before its content is released.");
    case AccessDenialReason::expired:
        return QStringLiteral("Your access to this Lernit has ended.");
    case AccessDenialReason::removed:
        return QStringLiteral("Varnel has withdrawn this content.");
    case AccessDenialReason::regionRestricted:
        return QStringLiteral("This content isn\u2019t available in your region.");
    case AccessDenialReason::accountRestricted:
        return QStringLiteral("Your Varnel account can\u2019t open content at the moment.");
    case AccessDenialReason::other:
        // The fallback text already tells the learner to refresh, which is why hint() returns
        // nothing for this reason.
        break;
    }
    return QStringLiteral("You\u2019re signed in, but this content isn\u2019t part of your access. "
                          "If you have just enrolled, refresh your enrolments from Account.");
}

std::optional<QString> hint(AccessDenialReason reason)
{
    // Starts with a comma because it follows the domain directly, as in "Enrol on", the domain,
    // then ", then refresh".
    const QString tail = QStringLiteral(", then refresh your enrolments from Account.");
    switch (reason) {
    case AccessDenialReason::notEnrolled:
        return QStringLiteral("Enrol on ") + platformDomain() + tail;
    case AccessDenialReason::purchaseRequired:
        return QStringLiteral("Buy it on ") + platformDomain() + tail;
    case AccessDenialReason::expired:
        return QStringLiteral("Renew it on ") + platformDomain() + tail;
    case AccessDenialReason::accountRestricted:
        return QStringLiteral("Contact Varnel support.");
    case AccessDenialReason::removed:
    case AccessDenialReason::regionRestricted:
    case AccessDenialReason::other:
        break;
    }
    return std::nullopt;
}

} // namespace

AccessDenialReason classifyAccessDenial(const std::optional<QString> &code, const std::optional<QString> &message)
{
    if (code) {
        // Folds spelling variants together: "Payment-Required" becomes "payment_required" and is
        // found under purchaseRequired.
        QString normalised = code->toLower();
        normalised.replace(u'-', u'_');
        normalised.replace(u' ', u'_');
        for (const auto &[reason, codes] : codeTable()) {
            if (codes.contains(normalised))
                return reason;
        }
    }
    // Reached without a code or with one the table lacks, so an unknown code doesn't hide a
    // telling message.
    if (!message)
        return AccessDenialReason::other;
    const QString lower = message->toLower();
    // The first match wins: a message with both "purchase" and "expired" gives purchaseRequired.
    // Removed content and region or account restrictions are recognised by code only.
    if (lower.contains(u"not enrol"))
        return AccessDenialReason::notEnrolled;
    if (lower.contains(u"purchase") || lower.contains(u"payment"))
        return AccessDenialReason::purchaseRequired;
    if (lower.contains(u"expired"))
        return AccessDenialReason::expired;
    return AccessDenialReason::other;
}

QString accessDenialText(const std::optional<QString> &message, const std::optional<QString> &code)
{
    // Trimming must come before classifying, which turns spaces into underscores: " expired" would
    // become "_expired" and miss the table.
    const std::optional<QString> trimmedMessage = core::trimmedNonEmpty(message);
    const std::optional<QString> trimmedCode = core::trimmedNonEmpty(code);
    const AccessDenialReason reason = classifyAccessDenial(trimmedCode, trimmedMessage);
    QString text = trimmedMessage ? *trimmedMessage : headline(reason);
    if (const std::optional<QString> reasonHint = hint(reason)) {
        // Headlines end with a full stop, so this serves server messages: "No access" with code
        // "payment_required" becomes "No access. Buy it on" and so forth.
        if (!text.endsWith(u'.') && !text.endsWith(u'!'))
            text += u'.';
        text += u' ' + *reasonHint;
    }
    return text;
}

} // namespace account
