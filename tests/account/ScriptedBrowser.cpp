/*
 * Walks through web pages in place of a real browser: open() starts walk(), which requests a page,
 * posts its first form back with the test account filled in, and repeats until a redirect names
 * the callback scheme. deliver() then sends that URL to the relay from a separate thread. The HTML
 * is read with regular expressions that expect double-quoted attributes. A walk that stops early
 * leaves its reason in m_failure, which open() clears, while m_pageProblems and the cookies build
 * up over the browser's life.
 */
#include "ScriptedBrowser.h"

#include "account/SignInCallbackRelay.h"
#include "support/TestCertificates.h"

#include <QCoroNetworkReply>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QThread>
#include <QUrlQuery>

namespace accounttest {

namespace {

const QString testLogin = QStringLiteral("learner");
const QString testPassword = QStringLiteral("correct horse battery staple");

struct Form
{
    QString action;
    QList<QPair<QString, QString>> fields;
};

// The first form of a page: its action and its named inputs with their values.
std::optional<Form> firstForm(const QString &html)
{
    // The body match is lazy and ends at the first closing tag, and the option lets it span lines.
    // A form without a double-quoted action is not found.
    static const QRegularExpression formPattern(QStringLiteral(R"re(<form[^>]*action="([^"]*)"[^>]*>(.*?)</form>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression inputPattern(QStringLiteral(R"re(<input([^>]*)>)re"));
    static const QRegularExpression namePattern(QStringLiteral(R"re(name="([^"]*)")re"));
    static const QRegularExpression valuePattern(QStringLiteral(R"re(value="([^"]*)")re"));
    const QRegularExpressionMatch form = formPattern.match(html);
    if (!form.hasMatch())
        return std::nullopt;
    Form result {form.captured(1), {}};
    auto inputs = inputPattern.globalMatch(form.captured(2));
    while (inputs.hasNext()) {
        const QString attributes = inputs.next().captured(1);
        // Inputs without a name are not sent, as in a real browser. An input with name="prompt"
        // value="login" becomes the pair prompt, login; one without a value gets an empty string.
        const QString name = namePattern.match(attributes).captured(1);
        if (!name.isEmpty())
            result.fields.append({name, valuePattern.match(attributes).captured(1)});
    }
    return result;
}

// A page's heading and the labels of the fields a learner fills in.
QStringList problemsOf(const QString &path, const QString &html)
{
    static const QRegularExpression inputPattern(QStringLiteral(R"re(<input([^>]*)>)re"));
    static const QRegularExpression idPattern(QStringLiteral(R"re(\bid="([^"]*)")re"));
    QStringList problems;
    if (!html.contains(QStringLiteral("<h1")))
        problems << QStringLiteral("%1: no heading").arg(path);
    auto inputs = inputPattern.globalMatch(html);
    while (inputs.hasNext()) {
        const QString attributes = inputs.next().captured(1);
        // Hidden inputs are not shown, so they need no label; every other input does, submit
        // inputs included.
        if (attributes.contains(QStringLiteral("type=\"hidden\"")))
            continue;
        const QString id = idPattern.match(attributes).captured(1);
        if (id.isEmpty() || !html.contains(QStringLiteral("<label for=\"%1\"").arg(id)))
            problems << QStringLiteral("%1: a field without a label: <input%2>").arg(path, attributes);
    }
    return problems;
}

QByteArray encodeForm(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Encoding both parts keeps a & or = inside a value from splitting the pair: the value a
        // b&c is sent as a%20b%26c.
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace

ScriptedBrowser::ScriptedBrowser(QString callbackScheme, QString relaySocketPath, Behaviour behaviour)
    : m_callbackScheme(std::move(callbackScheme)), m_relaySocketPath(std::move(relaySocketPath)), m_behaviour(behaviour)
{
    m_network.setCookieJar(new QNetworkCookieJar(&m_network));
    // walk() must see each redirect itself, since the last one leads to the app's scheme, which
    // the network manager cannot fetch.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// The session kind is ignored, so shared and ephemeral sessions use the same cookie jar here. The
// result is true even for a walk that fails later; failure() tells.
bool ScriptedBrowser::open(const QUrl &url, account::BrowserSession)
{
    ++m_opened;
    m_failure.clear();
    if (m_behaviour == Behaviour::SignIn)
        walk(url); // runs on through the event loop
    return true;
}

// The URL is taken by value because the coroutine can outlive the caller's reference once it
// suspends.
QCoro::Task<void> ScriptedBrowser::walk(QUrl url)
{
    QByteArray method = "GET";
    QByteArray body;
    // Each request counts as a step, redirects included, so pages that lead round in a circle end
    // in a failure after 20.
    for (int step = 0; step < 20; ++step) {
        QNetworkRequest request(url);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(test::TestCertificates::instance().authorities());
        request.setSslConfiguration(ssl);
        if (method == "POST")
            request.setHeader(
                QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = method == "POST" ? m_network.post(request, body) : m_network.get(request);
        co_await qCoro(reply).waitForFinished();
        // Deletion waits for the event loop, and nothing below suspends before the last use of
        // reply.
        reply->deleteLater();
        // Without an HTTP answer, as after a failed TLS handshake, the attribute is empty and
        // status becomes 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl next = url.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
            if (next.scheme().compare(m_callbackScheme, Qt::CaseInsensitive) == 0) {
                deliver(next);
                co_return;
            }
            url = next;
            method = "GET";
            continue;
        }
        const QString page = QString::fromUtf8(reply->readAll());
        const std::optional<Form> form = status == 200 ? firstForm(page) : std::nullopt;
        if (!form) {
            m_failure = QStringLiteral("stopped at %1 with status %2").arg(url.path()).arg(status);
            co_return;
        }
        m_pageProblems << problemsOf(url.path(), page);
        QList<QPair<QString, QString>> fields;
        for (const auto &[name, value] : form->fields) {
            if (name == u"login")
                fields.append({name, testLogin});
            else if (name == u"password")
                fields.append({name, testPassword});
            else
                fields.append({name, value});
        }
        url = url.resolved(QUrl(form->action));
        method = "POST";
        body = encodeForm(fields);
    }
    m_failure = QStringLiteral("too many pages");
}

void ScriptedBrowser::deliver(const QUrl &callback)
{
    // The relay's sending side blocks until the listener (in this thread) answers, as a second
    // process would; so it runs on a thread of its own.
    QThread *sender = QThread::create([path = m_relaySocketPath, text = callback.toString(QUrl::FullyEncoded)] {
        account::SignInCallbackRelay::forward(path, text);
    });
    // The thread object belongs to the creating thread, whose event loop deletes it once the
    // sender has finished. The lambda holds copies only and does not touch the browser.
    QObject::connect(sender, &QThread::finished, sender, &QObject::deleteLater);
    sender->start();
}

} // namespace accounttest
