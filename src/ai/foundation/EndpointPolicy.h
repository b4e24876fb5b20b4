#pragma once

// EndpointPolicy: the rules for an AI connection's base URL. validate() accepts https, plain http
// only for a loopback or local-network host whose connection allows it, refuses credentials,
// queries, fragments and the learning platform's own domain (compared on the normalised host:
// lower case, no trailing dot, IDN as ASCII), and cuts one copied endpoint suffix such as
// "/chat/completions" off the path with a notice. classifyHost() looks only at the host text.
// placeholderMessage() is the guard against an unfilled preset template ("RESOURCE",
// "WORKSPACE-ID"), checked on the host exactly as typed, case-sensitively, before any
// normalisation lower-cases it.
// Thread: pure functions, any thread; nothing is read, resolved or opened.

#include "AIError.h"
#include "EndpointKind.h"
#include "core/Result.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace ai {

class EndpointPolicy
{
public:
    struct Validated
    {
        QUrl url;
        EndpointKind kind = EndpointKind::cloud;
        std::optional<QString> normalisationNotice;
        bool operator==(const Validated &) const = default;
    };

    static core::Result<Validated, AIError> validate(const QString &text, bool allowsInsecureLocalHTTP);
    static EndpointKind classifyHost(const QString &host);

    // The host part of `typedText` as typed (no case change); empty when there is none.
    static QString typedHost(const QString &typedText);
    // "Replace the placeholder ..." when the typed host still holds "RESOURCE" or "WORKSPACE-ID".
    static std::optional<QString> placeholderMessage(const QString &typedText);

    // Lower case, without a trailing dot, internationalised names in their ASCII form.
    static QString normalisedHost(const QString &host);
    // The learning platform's own domain (the platform web host without its port), normalised.
    static QString platformDomain();
};

} // namespace ai
