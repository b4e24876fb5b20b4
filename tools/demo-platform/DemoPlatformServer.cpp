/*
 * Sets up the whole demo platform in its constructor: certificates from a script, a TLS server,
 * request counting, then the port, the routes and at last the serving itself. A step that fails
 * leaves its reason in m_error and ends the set-up. The port has to be bound before the catalogue
 * and routes are made, because the addresses they hand out contain it. The counters are shared
 * between the server's threads and the caller, so they are touched only under m_countMutex.
 */
#include "DemoPlatformServer.h"

#include "DemoFileRoutes.h"
#include "DemoLearnerRoutes.h"
#include "DemoRoutes.h"

#include <QDir>
#include <QProcess>

#include <csignal>

namespace demo {

// Blocks for up to a minute. A script that cannot start, runs too long, crashes or ends with a
// code other than 0 counts as failed. The channels are merged so that its error output ends up in
// the message.
bool makeCertificates(const QString &folder, QString &error)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/sh"), {QStringLiteral(VARNEL_MAKE_TEST_CA_SCRIPT), folder});
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        error = QStringLiteral("make-test-ca.sh failed: ") + QString::fromLocal8Bit(script.readAll());
        return false;
    }
    return true;
}

DemoPlatformServer::DemoPlatformServer(const QString &certificateFolder, DemoCatalogueSettings settings,
    DemoFaults faults, int port, std::optional<DemoSignInService> signIn)
    : m_folder(certificateFolder)
{
    // A client that hangs up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!makeCertificates(m_folder, m_error))
        return;
    const QDir folder(m_folder);
    m_server
        = std::make_unique<httplib::SSLServer>(folder.filePath(QStringLiteral("server.pem")).toLocal8Bit().constData(),
            folder.filePath(QStringLiteral("server.key")).toLocal8Bit().constData());
    if (!m_server->is_valid()) {
        m_error = QStringLiteral("the TLS set-up failed");
        return;
    }
    // Stalled and slow answers hold a thread each.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(24); };
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_timeout(2);
    // Counts each request on arrival and keeps its address as the key until the logger removes it.
    // Requests under /demo/ are left out, so reading the statistics does not change them.
    // Unhandled lets the normal routing go on.
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        if (request.path.rfind("/demo/", 0) != 0) {
            std::lock_guard lock(m_countMutex);
            ++m_requestCount;
            m_inFlight.insert(&request);
            m_maxInFlight = std::max(m_maxInFlight, int(m_inFlight.size()));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called once the answer has been written (or failed to be).
    m_server->set_logger([this](const httplib::Request &request, const httplib::Response &) {
        // The /demo/ requests come here too; they were never inserted, so erasing them does
        // nothing.
        std::lock_guard lock(m_countMutex);
        m_inFlight.erase(&request);
    });
    m_server->Get("/demo/stats", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(
            QStringLiteral(R"({"requests":%1,"maxInFlight":%2})").arg(requestCount()).arg(maxInFlight()).toStdString(),
            "application/json");
    });
    m_server->Post("/demo/reset", [this](const httplib::Request &, httplib::Response &response) {
        resetCounts();
        response.status = 204;
    });

    // Port 0 stands for failure here. From this line on origin() gives the real address, which the
    // catalogue and the learner routes take over.
    m_port = m_serving.bind(*m_server, port, m_error);
    if (m_port == 0)
        return;
    m_catalogue = std::make_shared<const DemoCatalogue>(settings, origin());
    installDemoRoutes(*m_server, m_catalogue, std::move(faults),
        [this](std::chrono::milliseconds delay) { return m_serving.pause(delay); });
    installDemoLearnerRoutes(*m_server, m_catalogue, origin(), std::move(signIn));
    // The files' storage host is this server under its other name.
    installDemoFileRoutes(
        *m_server, QStringLiteral("https://localhost:%1").arg(m_port), settings.mediaFolder, settings.deckPageCount);
    // Started last, so that no request arrives while routes are still being added.
    if (!m_serving.serve(m_error))
        m_port = 0;
}

// The handlers hold a pointer to this object, so serving is stopped before its members are
// destroyed.
DemoPlatformServer::~DemoPlatformServer()
{
    stop();
}

void DemoPlatformServer::stop()
{
    m_serving.stop();
}

// Uses the numeric address, while the storage host is given as localhost: to a client the redirect
// between them leads to another host.
QString DemoPlatformServer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString DemoPlatformServer::authorityPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("ca.pem"));
}

int DemoPlatformServer::requestCount() const
{
    std::lock_guard lock(m_countMutex);
    return m_requestCount;
}

int DemoPlatformServer::maxInFlight() const
{
    std::lock_guard lock(m_countMutex);
    return m_maxInFlight;
}

void DemoPlatformServer::resetCounts()
{
    std::lock_guard lock(m_countMutex);
    m_requestCount = 0;
    // Starts from the requests still running rather than from 0: with three stalled answers open,
    // the new maximum is 3 at once.
    m_maxInFlight = int(m_inFlight.size());
}

} // namespace demo
