/*
 * Sorts a failed exchange into one cause, then pairs it with a translated sentence and a trimmed
 * technical reason. The kind of the error decides first, and only a plain transport failure is
 * sorted further by its network code. The sentence depends on the cause alone, so errors that
 * share a cause read alike. Joining the sentence and the reason waits until text() is called, and
 * nothing is kept between calls.
 */
#include "TransportErrorText.h"

#include <QCoreApplication>

namespace core {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TransportErrorText", text);
}

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// cause. Other leaves the switch and gets the general sentence at the end.
QString sentenceFor(TransportErrorText::Cause cause)
{
    using Cause = TransportErrorText::Cause;
    switch (cause) {
    case Cause::NoNetwork:
        return tr("You seem to be offline. Check your connection and try again.");
    case Cause::HostNotFound:
        return tr("Varnel couldn’t be found on the network. Check your connection and try again.");
    case Cause::Refused:
        return tr("Varnel isn’t answering right now. Try again shortly.");
    case Cause::TimedOut:
        return tr("Varnel took too long to answer. Check your connection and try again.");
    case Cause::SecureConnection:
        return tr("A secure connection to Varnel couldn’t be made.");
    case Cause::Interrupted:
        return tr("The connection to Varnel was interrupted. Try again.");
    case Cause::Cancelled:
        return tr("The request was cancelled.");
    case Cause::TooLarge:
        return tr("Varnel sent more data than expected.");
    case Cause::InsecureAddress:
        return tr("Varnel can only be reached over a secure connection.");
    case Cause::Other:
        break;
    }
    return tr("Something went wrong while talking to Varnel. Try again.");
}

// Proxy failures share the cause of their direct counterparts: ProxyTimeoutError and TimeoutError
// both give TimedOut. Codes not listed, such as ContentNotFoundError, become Other.
TransportErrorText::Cause causeOfCode(QNetworkReply::NetworkError code)
{
    using Cause = TransportErrorText::Cause;
    switch (code) {
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return Cause::NoNetwork;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return Cause::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return Cause::Refused;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Cause::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return Cause::SecureConnection;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
        return Cause::Interrupted;
    case QNetworkReply::OperationCanceledError:
        return Cause::Cancelled;
    case QNetworkReply::ProtocolUnknownError:
        return Cause::InsecureAddress;
    default:
        break;
    }
    return Cause::Other;
}

} // namespace

// The kind outranks the code: an error of kind TimedOut whose code is OperationCanceledError is
// still TimedOut, not Cancelled.
TransportErrorText::Cause TransportErrorText::causeOf(const HttpError &error)
{
    switch (error.kind) {
    case HttpError::Kind::Cancelled:
        return Cause::Cancelled;
    case HttpError::Kind::TimedOut:
        return Cause::TimedOut;
    case HttpError::Kind::TooLarge:
        return Cause::TooLarge;
    case HttpError::Kind::InsecureScheme:
        return Cause::InsecureAddress;
    case HttpError::Kind::Transport:
        break;
    }
    return causeOfCode(error.code);
}

TransportErrorText TransportErrorText::of(const HttpError &error)
{
    const Cause cause = causeOf(error);
    // The values fill the members in declaration order. Sentence and reason are both QString, so
    // swapping them would still compile.
    return {cause, sentenceFor(cause), error.message.trimmed()};
}

QString TransportErrorText::text() const
{
    // The reason is one line whatever the network stack put in it, so the second line stays the last.
    QString line = reason;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Collapses runs of white space and trims the ends, so "closed\r\n  early" becomes "closed
    // early".
    line = line.simplified();
    // An empty reason would leave a dangling line break, and one equal to the sentence would show
    // it twice.
    if (line.isEmpty() || line == sentence)
        return sentence;
    return sentence + QLatin1Char('\n') + line;
}

} // namespace core
