#include "support/HttpsTestServer.h"

#include "support/TestCertificates.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <zlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

namespace {

[[noreturn]] void giveUp(const char *why)
{
    std::fprintf(stderr, "HttpsTestServer: %s\n", why);
    std::abort();
}

// Stalled and slow handlers outlive their clients; their threads must be plenty.
constexpr size_t ServerThreads = 16;

// The port of one end of a TCP socket on 127.0.0.1; -1 when it is none.
int loopbackPort(int fd, int (*end)(int, sockaddr *, socklen_t *))
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (end(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || address.sin_family != AF_INET
        || address.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
        return -1;
    return ntohs(address.sin_port);
}

} // namespace

// httplib keeps a connection a client holds open until its keep-alive or read time-out runs out,
// and stopping joins the thread that serves it; it hands out neither the sockets nor a way to end
// them. So each connection's socket is found from its first request (matched by both ports) and
// duplicated: the duplicate is ours, so shutting it down can never reach a descriptor number httplib
// has closed and the process reused, and the socket stays valid until the job serving it ends.
class HttpsTestServer::ConnectionTracker
{
public:
    // Called on the thread serving the connection, so its socket is open meanwhile.
    void track(int serverPort, int clientPort)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_sockets.count(std::this_thread::get_id()))
                return;
        }
        const int socket = duplicateOf(serverPort, clientPort);
        if (socket < 0)
            return;
        std::lock_guard lock(m_mutex);
        if (m_ended)
            ::shutdown(socket, SHUT_RDWR);
        m_sockets[std::this_thread::get_id()] = socket;
    }

    // Ends every connection now and those found later: their threads see the end at once.
    void endAll()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        for (const auto &[thread, socket] : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }

    // Called on a connection's thread once httplib has closed it.
    void forget()
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_sockets.find(std::this_thread::get_id()); found != m_sockets.end()) {
            ::close(found->second);
            m_sockets.erase(found);
        }
    }

private:
    static int duplicateOf(int serverPort, int clientPort)
    {
        DIR *folder = ::opendir("/proc/self/fd");
        if (!folder)
            return -1;
        int found = -1;
        while (const dirent *entry = ::readdir(folder)) {
            char *end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder))
                continue;
            // Checked on the duplicate: the number may have been closed and reused meanwhile.
            const int copy = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
            if (copy < 0)
                continue;
            if (loopbackPort(copy, ::getsockname) == serverPort && loopbackPort(copy, ::getpeername) == clientPort) {
                found = copy;
                break;
            }
            ::close(copy);
        }
        ::closedir(folder);
        return found;
    }

    std::mutex m_mutex;
    std::map<std::thread::id, int> m_sockets; // the thread serving a connection, our duplicate of its socket
    bool m_ended = false;
};

// The server's threads; httplib deletes the queue once they are joined, while the tracker may still
// be in use by stop().
class HttpsTestServer::TrackingQueue : public httplib::TaskQueue
{
public:
    TrackingQueue(std::shared_ptr<ConnectionTracker> tracker, size_t threads)
        : m_tracker(std::move(tracker)), m_pool(threads)
    {
    }

    void enqueue(std::function<void()> job) override
    {
        m_pool.enqueue([tracker = m_tracker, job = std::move(job)] {
            job(); // one connection, from its first byte until httplib closes it
            tracker->forget();
        });
    }

    void shutdown() override { m_pool.shutdown(); }

private:
    std::shared_ptr<ConnectionTracker> m_tracker;
    httplib::ThreadPool m_pool;
};

HttpsTestServer::HttpsTestServer()
{
    // A handler writing to a connection its client has closed must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);

    const TestCertificates &certificates = TestCertificates::instance();
    const std::string certificate = certificates.serverCertificatePath().toStdString();
    const std::string key = certificates.serverKeyPath().toStdString();
    m_server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    if (!m_server->is_valid())
        giveUp("the TLS set-up failed");

    m_connections = std::make_shared<ConnectionTracker>();
    m_server->new_task_queue = [this] { return new TrackingQueue(m_connections, ServerThreads); };
    m_server->set_tcp_nodelay(true);
    // Idle kept-alive connections hold a server thread until they time out, and stopping waits for
    // them: keep that short.
    m_server->set_keep_alive_timeout(1);
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        requestStarted(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called when the answer is ready, before any of it is written.
    m_server->set_post_routing_handler(
        [this](const httplib::Request &request, httplib::Response &response) { requestAnswered(request, response); });
    // Called once the answer has been written or has failed to be: the end of every request.
    m_server->set_logger(
        [this](const httplib::Request &request, const httplib::Response &) { requestEnded(&request); });

    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        giveUp("no free port on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            giveUp("the server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpsTestServer::~HttpsTestServer()
{
    stop();
}

void HttpsTestServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_server->stop();
    // The listener is closed: what is left are connections clients keep alive, which httplib would
    // otherwise serve until their time-outs ran out.
    m_connections->endAll();
    if (m_thread.joinable())
        m_thread.join();
}

QUrl HttpsTestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QList<QSslCertificate> HttpsTestServer::authorities() const
{
    return TestCertificates::instance().authorities();
}

void HttpsTestServer::get(const std::string &path, httplib::Server::Handler handler)
{
    m_server->Get(literal(path), std::move(handler));
}

std::string HttpsTestServer::literal(const std::string &path)
{
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string pattern;
    for (char c : path) {
        if (special.find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

int HttpsTestServer::requestCount() const
{
    std::lock_guard lock(m_countMutex);
    return m_requestCount;
}

int HttpsTestServer::maxInFlight() const
{
    std::lock_guard lock(m_countMutex);
    return m_maxInFlight;
}

void HttpsTestServer::resetCounts()
{
    std::lock_guard lock(m_countMutex);
    m_requestCount = 0;
    m_maxInFlight = int(m_inFlight.size());
}

int HttpsTestServer::requestsInFlight() const
{
    std::lock_guard lock(m_countMutex);
    return int(m_inFlight.size());
}

httplib::Server::Handler HttpsTestServer::held(std::string gate, httplib::Server::Handler handler)
{
    return [this, gate, handler](const httplib::Request &request, httplib::Response &response) {
        {
            std::unique_lock lock(m_mutex);
            Gate &at = m_gates[gate];
            ++at.waiting;
            m_wake.wait(lock, [this, &at] { return at.released || m_stopping; });
            --at.waiting;
        }
        handler(request, response);
    };
}

int HttpsTestServer::heldAt(const std::string &gate) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_gates.find(gate);
    return found == m_gates.end() ? 0 : found->second.waiting;
}

void HttpsTestServer::release(const std::string &gate)
{
    {
        std::lock_guard lock(m_mutex);
        m_gates[gate].released = true;
    }
    m_wake.notify_all();
}

void HttpsTestServer::requestStarted(const httplib::Request &request)
{
    m_connections->track(m_port, request.remote_port);
    std::lock_guard lock(m_countMutex);
    ++m_requestCount;
    m_inFlight.insert(&request);
    m_maxInFlight = std::max(m_maxInFlight, int(m_inFlight.size()));
}

void HttpsTestServer::requestEnded(const httplib::Request *request)
{
    std::lock_guard lock(m_countMutex);
    m_inFlight.erase(request);
}

void HttpsTestServer::requestAnswered(const httplib::Request &request, httplib::Response &response)
{
    if (!response.content_provider_) {
        requestEnded(&request); // the whole answer is written after this
        return;
    }
    // A provided body: the request ends just before the provider hands over its last bytes (the
    // end of a chunked or unsized body, the last byte of a sized one), or when it gives up.
    const httplib::Request *key = &request;
    const size_t length = response.content_length_;
    const bool endsWithDone = response.is_chunked_content_provider_ || length == 0;
    auto written = std::make_shared<size_t>(0);
    response.content_provider_
        = [this, key, length, endsWithDone, written, inner = std::move(response.content_provider_)](
              size_t offset, size_t size, httplib::DataSink &sink) {
              const auto done = sink.done;
              const auto write = sink.write;
              if (endsWithDone) {
                  sink.done = [this, key, done] {
                      requestEnded(key);
                      done();
                  };
              } else {
                  sink.write = [this, key, length, written, write](const char *data, size_t dataLength) {
                      *written += dataLength;
                      if (*written >= length)
                          requestEnded(key);
                      return write(data, dataLength);
                  };
              }
              const bool ok = inner(offset, size, sink);
              sink.done = done;
              sink.write = write;
              if (!ok)
                  requestEnded(key);
              return ok;
          };
}

bool HttpsTestServer::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, delay, [this] { return m_stopping; });
}

httplib::Server::Handler HttpsTestServer::status(
    int status, std::string body, httplib::Headers headers, std::string contentType)
{
    return [=](const httplib::Request &, httplib::Response &response) {
        response.status = status;
        for (const auto &[name, value] : headers)
            response.set_header(name, value);
        response.set_content(body, contentType);
    };
}

httplib::Server::Handler HttpsTestServer::slowBody(
    std::vector<std::string> chunks, std::chrono::milliseconds delay, std::string contentType)
{
    return [this, chunks, delay, contentType](const httplib::Request &, httplib::Response &response) {
        auto next = std::make_shared<size_t>(0);
        response.set_chunked_content_provider(
            contentType, [this, chunks, delay, next](size_t, httplib::DataSink &sink) {
                if (!pause(delay))
                    return false;
                if (*next < chunks.size()) {
                    const std::string &chunk = chunks[(*next)++];
                    return sink.write(chunk.data(), chunk.size());
                }
                sink.done();
                return true;
            });
    };
}

httplib::Server::Handler HttpsTestServer::stalled()
{
    return [this](const httplib::Request &, httplib::Response &response) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping; });
        response.status = 503;
    };
}

httplib::Server::Handler HttpsTestServer::droppedBody(std::string sent, size_t declaredLength)
{
    return [sent, declaredLength](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(
            declaredLength, "application/octet-stream", [sent](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0 && !sent.empty())
                    return sink.write(sent.data(), sent.size());
                return false; // closes the connection mid-body
            });
    };
}

httplib::Server::Handler HttpsTestServer::rateLimited(std::string retryAfter, std::string body)
{
    httplib::Headers headers;
    if (!retryAfter.empty())
        headers.emplace("Retry-After", retryAfter);
    return status(429, std::move(body), std::move(headers), "application/json");
}

httplib::Server::Handler HttpsTestServer::redirect(std::string location, int status)
{
    return [location, status](
               const httplib::Request &, httplib::Response &response) { response.set_redirect(location, status); };
}

} // namespace test

namespace test {

httplib::Server::Handler HttpsTestServer::hugeBody(uint64_t length, Framing framing)
{
    return [length, framing](const httplib::Request &, httplib::Response &response) {
        static const std::string block(64 * 1024, '0');
        if (framing == Framing::Length) {
            response.set_content_provider(
                size_t(length), "application/octet-stream", [length](size_t offset, size_t, httplib::DataSink &sink) {
                    return sink.write(block.data(), size_t(std::min<uint64_t>(block.size(), length - offset)));
                });
            return;
        }
        auto sent = std::make_shared<uint64_t>(0);
        response.set_chunked_content_provider(
            "application/octet-stream", [length, sent](size_t, httplib::DataSink &sink) {
                if (*sent >= length) {
                    sink.done();
                    return true;
                }
                const size_t size = size_t(std::min<uint64_t>(block.size(), length - *sent));
                *sent += size;
                return sink.write(block.data(), size);
            });
    };
}

httplib::Server::Handler HttpsTestServer::gzipBomb(uint64_t inflatedLength)
{
    return [inflatedLength](const httplib::Request &, httplib::Response &response) {
        struct Deflater
        {
            z_stream z {};
            uint64_t fed = 0;
            bool ended = false;
            Deflater() { deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); }
            ~Deflater() { deflateEnd(&z); }
        };
        auto deflater = std::make_shared<Deflater>();
        response.set_header("Content-Encoding", "gzip");
        response.set_chunked_content_provider(
            "application/octet-stream", [inflatedLength, deflater](size_t, httplib::DataSink &sink) {
                static const std::string zeros(1024 * 1024, '\0');
                if (deflater->ended) {
                    sink.done();
                    return true;
                }
                const size_t size = size_t(std::min<uint64_t>(zeros.size(), inflatedLength - deflater->fed));
                deflater->fed += size;
                const bool last = deflater->fed >= inflatedLength;
                deflater->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
                deflater->z.avail_in = uInt(size);
                std::string out;
                char buffer[16 * 1024];
                int status = Z_OK;
                do {
                    deflater->z.next_out = reinterpret_cast<Bytef *>(buffer);
                    deflater->z.avail_out = sizeof buffer;
                    status = deflate(&deflater->z, last ? Z_FINISH : Z_NO_FLUSH);
                    out.append(buffer, sizeof buffer - deflater->z.avail_out);
                } while (deflater->z.avail_out == 0 || (last && status != Z_STREAM_END));
                deflater->ended = last;
                return out.empty() || sink.write(out.data(), out.size());
            });
    };
}

httplib::Server::Handler HttpsTestServer::trickle(std::chrono::milliseconds interval)
{
    return [this, interval](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("application/octet-stream",
            [this, interval](size_t, httplib::DataSink &sink) { return pause(interval) && sink.write("x", 1); });
    };
}

} // namespace test
