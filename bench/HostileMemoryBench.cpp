// Peak memory of the hostile cases: each case runs in a child process of its own (this program
// given the case's number) and its peak resident size comes from wait4. Goal: under 300 MB each.
// The peers are the in-process HTTPS test server; the 2 GB bodies are made as they are sent.
//
// Usage: hostile_memory_bench            (every case, one child each)
//        hostile_memory_bench <number>   (one case, in this process)
// Build without sanitizers (they add their own memory) for figures that mean something.

#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCacheDiskStore.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace catalogue;

namespace {

std::string pageMeta(int page, int lastPage, int perPage)
{
    return "\"meta\":{\"current_page\":" + std::to_string(page) + ",\"last_page\":" + std::to_string(lastPage)
        + ",\"per_page\":" + std::to_string(perPage) + ",\"total\":" + std::to_string(lastPage * perPage) + "}";
}

// A page of `perPage` plausible records, each with a description of `descriptionBytes`.
std::string fatPage(int page, int lastPage, int perPage, int descriptionBytes)
{
    const std::string description(size_t(descriptionBytes), 'd');
    std::string body = "{\"data\":[";
    for (int i = 0; i < perPage; ++i) {
        if (i)
            body += ',';
        body += "{\"id\":" + std::to_string(page * perPage + i) + ",\"title\":\"Lernit\",\"summary\":\"S\","
            + "\"description\":\"" + description + "\"}";
    }
    return body + "]," + pageMeta(page, lastPage, perPage) + "}";
}

struct Case
{
    const char *name;
    enum class Kind { Peer, Cache } kind;
};

const std::vector<Case> cases = {
    {"2 GB body with a length", Case::Kind::Peer},
    {"2 GB body without a length", Case::Kind::Peer},
    {"gzip bomb (2 GB inflated)", Case::Kind::Peer},
    {"1,000,000 records on a page", Case::Kind::Peer},
    {"deep nesting (1,000,000 levels)", Case::Kind::Peer},
    {"200 pages at the body cap", Case::Kind::Peer},
    {"500 MB cache file", Case::Kind::Cache},
    {"cache file at its cap, tiny values", Case::Kind::Cache},
};

httplib::Server::Handler handlerFor(int number, test::HttpsTestServer &server)
{
    switch (number) {
    case 0:
        return server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Length);
    case 1:
        return server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Chunked);
    case 2:
        return server.gzipBomb(uint64_t(2) << 30);
    case 3: {
        std::string body = "{\"data\":[";
        for (int i = 0; i < 1'000'000; ++i)
            body += i ? ",{}" : "{}";
        return server.status(200, body + "]," + pageMeta(1, 1, 20) + "}", {}, "application/json");
    }
    case 4:
        return server.status(200,
            "{\"data\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "," + pageMeta(1, 1, 20) + "}",
            {}, "application/json");
    default:
        // Each page just under the 4 MiB cap: 1,000 records of 4 KB.
        return [](const httplib::Request &request, httplib::Response &response) {
            const int page = std::atoi(request.get_param_value("page").c_str());
            response.set_content(fatPage(page, 200, 1000, 4000), "application/octet-stream");
        };
    }
}

QString runCase(int number)
{
    if (cases[size_t(number)].kind == Case::Kind::Cache) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("varnel-lernits.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write");
        if (number == 6) {
            file.resize(qint64(500) * 1024 * 1024);
        } else {
            // Just under the cap, as many tiny values as fit.
            QByteArray bytes
                = "{\"catalogFetchedAt\":\"2025-01-01T00:00:00Z\",\"isComplete\":true,\"total\":1,\"lernits\":[";
            while (bytes.size() < LernitCacheDiskStore::maximumFileBytes - 64)
                bytes += "0,";
            bytes += "0]}";
            file.write(bytes);
        }
        file.close();
        LernitCacheDiskStore store(path);
        return store.load() ? QStringLiteral("read (!)") : QStringLiteral("no cache (damaged)");
    }
    test::HttpsTestServer server;
    server.get("/api/v1/lernits", handlerFor(number, server));
    LernitAPIClient::Settings settings;
    settings.apiBase = server.url(QStringLiteral("/api/v1"));
    settings.session = std::make_shared<core::HttpClient>();
    settings.session->addTrustedAuthorities(server.authorities());
    settings.retryDelay = std::chrono::milliseconds(10);
    const LernitAPIClient client(std::move(settings));
    const auto result = test::await(client.fetchCatalog());
    if (result.ok())
        return QStringLiteral("%1 records%2").arg(result->lernits.size()).arg(result->isTruncated ? ", truncated" : "");
    return result.error().message();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        const int number = std::atoi(argv[1]);
        QElapsedTimer clock;
        clock.start();
        const QString outcome = runCase(number);
        std::printf("%.1f s\t%s", clock.elapsed() / 1000.0, outcome.toUtf8().constData());
        return 0;
    }
    std::printf("%-36s %10s %8s  %s\n", "case", "peak MB", "time", "outcome");
    for (size_t i = 0; i < cases.size(); ++i) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            const std::string number = std::to_string(i);
            ::execl("/proc/self/exe", argv[0], number.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string output;
        char buffer[512];
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, size_t(got));
        ::close(pipeFds[0]);
        int status = 0;
        struct rusage usage
        {
        };
        ::wait4(child, &status, 0, &usage);
        const std::string time = output.substr(0, output.find('\t'));
        const std::string outcome
            = output.find('\t') == std::string::npos ? output : output.substr(output.find('\t') + 1);
        std::printf("%-36s %10.1f %8s  %s\n", cases[i].name, usage.ru_maxrss / 1024.0, time.c_str(), outcome.c_str());
        std::fflush(stdout);
    }
    return 0;
}
