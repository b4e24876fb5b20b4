#pragma once

// HttpsTestServer: a cpp-httplib HTTPS server on 127.0.0.1 (a free port) inside the test process,
// with the certificate of TestCertificates. It runs on its own threads, so a test awaits the
// client's coroutines on the GUI thread (QCoro::waitFor, test::await) while the server answers.
//
// Handlers are registered on server() (httplib patterns are regular expressions: use literal() for
// a plain path) and run on the server's threads: they must not touch Qt objects of the test. The
// answer makers below cover what networked tests need (slow, stalled, dropped, rate-limited,
// redirected answers). Mind that httplib gzip-compresses text, JSON and XML answers for a client
// that accepts it (Qt does), and a compressed body leaves only at its end: a body meant to arrive
// bit by bit must be of another type (application/octet-stream, text/event-stream). The server counts requests with its
// pre-routing handler and logger: do not replace those two.
//
// Gates hold answers until the test lets them go: a handler made by held() waits at its gate until
// release(), so a test can act while an answer is certainly still to come, and heldAt() tells when
// the requests it expects are all there.
//
// Lifetime: listening when the constructor returns; the destructor (or stop()) opens every gate,
// wakes every handler that waits (stalled, slow), shuts down the connections clients keep alive
// and joins the server's threads.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test {

class HttpsTestServer
{
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    httplib::Server &server() { return *m_server; }
    int port() const { return m_port; }
    // https://127.0.0.1:<port><path>; `path` starts with "/" and may carry a query.
    QUrl url(const QString &path) const;
    // The authority to trust in a client that talks to this server.
    QList<QSslCertificate> authorities() const;

    // Registers `handler` for GET of exactly `path`.
    void get(const std::string &path, httplib::Server::Handler handler);
    // A regular expression matching exactly `path`.
    static std::string literal(const std::string &path);

    // Requests that reached routing, and the most that were being answered at one time.
    int requestCount() const;
    int maxInFlight() const;
    // Starts both counts again from the requests in flight now.
    void resetCounts();
    // Requests routed whose last bytes have not been sent (or failed to be) yet.
    int requestsInFlight() const;

    // Runs `handler` once `gate` is released (at once when it already is, or when the server stops).
    httplib::Server::Handler held(std::string gate, httplib::Server::Handler handler);
    // How many requests wait at `gate` now (a test polls it while its event loop runs the client).
    int heldAt(const std::string &gate) const;
    // Lets every request at `gate` go on, and those that reach it later.
    void release(const std::string &gate);

    // Waits for `delay` in a handler; returns early with false when the server is stopping.
    bool pause(std::chrono::milliseconds delay);

    // Answer makers.
    httplib::Server::Handler status(
        int status, std::string body = {}, httplib::Headers headers = {}, std::string contentType = "text/plain");
    // A chunked body: waits `delay` before each chunk (of a type that is sent uncompressed).
    httplib::Server::Handler slowBody(std::vector<std::string> chunks, std::chrono::milliseconds delay,
        std::string contentType = "application/octet-stream");
    // Reads the request and never answers (until the server stops).
    httplib::Server::Handler stalled();
    // Declares `declaredLength` bytes, sends `sent` and closes the connection.
    httplib::Server::Handler droppedBody(std::string sent, size_t declaredLength);
    // 429 with the given Retry-After value (none when empty).
    httplib::Server::Handler rateLimited(std::string retryAfter, std::string body = {});
    httplib::Server::Handler redirect(std::string location, int status = 302);
    // `length` bytes made as they are sent (never held in memory), with a Content-Length or chunked.
    enum class Framing { Length, Chunked };
    httplib::Server::Handler hugeBody(uint64_t length, Framing framing);
    // A gzip body that inflates to `inflatedLength` bytes, compressed as it is sent.
    httplib::Server::Handler gzipBomb(uint64_t inflatedLength);
    // One byte every `interval`, for ever (until the client leaves or the server stops).
    httplib::Server::Handler trickle(std::chrono::milliseconds interval);

    void stop();

private:
    class ConnectionTracker;
    class TrackingQueue;

    void requestStarted(const httplib::Request &request);
    void requestAnswered(const httplib::Request &request, httplib::Response &response);
    void requestEnded(const httplib::Request *request);

    std::shared_ptr<ConnectionTracker> m_connections; // outlives m_server's threads
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    struct Gate
    {
        bool released = false;
        int waiting = 0;
    };
    std::map<std::string, Gate> m_gates; // under m_mutex

    mutable std::mutex m_countMutex;
    std::set<const httplib::Request *> m_inFlight; // routed, last bytes not yet sent
    int m_requestCount = 0;
    int m_maxInFlight = 0;
};

} // namespace test
