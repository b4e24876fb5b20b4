#pragma once

// TransportErrorText: what a failed exchange means for the learner, said in their words, with the
// technical reason kept apart for a second line. One mapping for every place outside the AI client
// where a transport error becomes shown text, so the same failure reads the same everywhere and no
// raw network-stack wording leads a message. Plain value; any thread.

#include "HttpTypes.h"

#include <QString>

namespace core {

struct TransportErrorText
{
    enum class Cause {
        NoNetwork, // the machine has no usable network
        HostNotFound, // the name did not resolve
        Refused, // nothing listens at the address
        TimedOut, // no answer, or no whole answer, in time
        SecureConnection, // the TLS handshake or the certificate check failed
        Interrupted, // the connection dropped, or the answer arrived cut short or garbled
        Cancelled,
        TooLarge,
        InsecureAddress, // not an https address
        Other,
    };

    Cause cause = Cause::Other;
    QString sentence; // what happened, for the learner
    QString reason; // the technical reason (may be empty)

    static TransportErrorText of(const HttpError &error);
    static Cause causeOf(const HttpError &error);

    // The sentence, then the reason on a second line when there is one.
    QString text() const;
};

} // namespace core
