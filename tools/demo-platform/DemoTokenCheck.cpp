/*
 * Turns one introspection request into one of three verdicts. No usable reply gives Unavailable, a
 * reply that misses a condition gives Refused, and one that meets them all gives Active with its
 * subject. Nothing is kept between calls.
 */
#include "DemoTokenCheck.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

namespace demo {

DemoTokenCheck::DemoTokenCheck(DemoSignInService service) : m_service(std::move(service)) { }

DemoTokenCheck::Outcome DemoTokenCheck::check(const QString &accessToken) const
{
    // Without a token, a host or a secret there is nothing to ask, so this refuses before any
    // connection is made.
    if (accessToken.isEmpty() || m_service.host.isEmpty() || m_service.clientSecret.isEmpty())
        return {Verdict::Refused, {}};
    const qsizetype colon = m_service.host.lastIndexOf(u':');
    const std::string host = m_service.host.left(colon).toStdString();
    const int port = colon > 0 ? m_service.host.mid(colon + 1).toInt() : 443;

    httplib::SSLClient client(host, port);
    client.set_ca_cert_path(m_service.authorityPath.toLocal8Bit().constData());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(m_timeout);
    client.set_read_timeout(m_timeout);
    client.set_write_timeout(m_timeout);
    // The secret is hex and the client id plain letters: nothing to form-encode first.
    client.set_basic_auth(m_service.clientID.toStdString(), m_service.clientSecret.toStdString());
    const httplib::Params form {
        {"token", accessToken.toStdString()},
        {"token_type_hint", "access_token"},
    };
    const httplib::Result result = client.Post(m_service.introspectionPath.toStdString(), form);
    if (!result || result->status != 200)
        return {Verdict::Unavailable, {}};

    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result->body));
    if (!document.isObject())
        return {Verdict::Unavailable, {}};
    const QJsonObject reply = document.object();
    // Fields that are absent or of another type become an empty string or 0, which fail the
    // conditions below; an `exp` of 0 counts as long expired.
    const QString subject = reply.value(u"sub").toString();
    const qint64 expiry = qint64(reply.value(u"exp").toDouble(0));
    const bool active = reply.value(u"active").toBool(false)
        // A refresh token introspects as active too, without a token type: it is no access token.
        && reply.value(u"token_type").toString() == QLatin1String("Bearer")
        && reply.value(u"client_id").toString() == m_service.appClientID && !subject.isEmpty()
        && expiry > QDateTime::currentSecsSinceEpoch();
    if (!active)
        return {Verdict::Refused, {}};
    return {Verdict::Active, subject};
}

} // namespace demo
