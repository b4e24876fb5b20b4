#include "support/HttpsTestServer.h"

#include "support/TestCertificates.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <zlib.h>

namespace test {

namespace {

[[noreturn]] void giveUp(const char *why)
{
    std::fprintf(stderr, "HttpsTestServer: %s\n", why);
    std::abort();
}

// Stalled and slow handlers outlive their clients; their threads must be plenty.
constexpr size_t ServerThreads = 16;

} // namespace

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

    m_server->new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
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

void HttpsTestServer::requestStarted(const httplib::Request &request)
{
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
