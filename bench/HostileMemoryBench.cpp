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
#include "core/PlatformHost.h"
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

// Gives only the "meta" member, without a comma or outer braces, so callers place it after their
// "data". The total follows from the other two: 200 pages of 20 give 4000.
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
        // Ids run on across pages, so no two records share one: with 1,000 a page, page 1 has 1000
        // to 1999 and page 2 starts at 2000.
        body += "{\"id\":" + std::to_string(page * perPage + i) + ",\"title\":\"Lernit\",\"summary\":\"S\","
            + "\"description\":\"" + description + "\"}";
    }
    return body + "]," + pageMeta(page, lastPage, perPage) + "}";
}

// A page of `perPage` records (Lernits or courses: both read these keys) with a title and summary
// of `letters` each, a description of `descriptionLetters` and `addresses` quiz addresses.
std::string longTextPage(int page, int lastPage, int perPage, int letters, int descriptionLetters, int addresses)
{
    const std::string text(size_t(letters), 'x');
    const std::string description(size_t(descriptionLetters), 'y');
    // Built once and put into each record of the page. With no addresses it stays empty and the
    // record carries an empty array.
    std::string quizzes;
    for (int i = 0; i < addresses; ++i)
        quizzes += (i ? ",\"https://example.org/quiz/" : "\"https://example.org/quiz/") + std::to_string(i) + "\"";
    std::string body = "{\"data\":[";
    for (int i = 0; i < perPage; ++i) {
        if (i)
            body += ',';
        body += "{\"id\":" + std::to_string(page * perPage + i) + ",\"title\":\"" + text + "\",\"summary\":\"" + text
            + "\",\"description\":\"" + description + "\",\"quiz_urls\":[" + quizzes + "]}";
    }
    return body + "]," + pageMeta(page, lastPage, perPage) + "}";
}

// A case is known by its index in the list below: the parent passes it to the child, and runCase()
// and handlerFor() choose by it.
struct Case
{
    const char *name;
    // Peer fetches the catalogue from the test server, Courses fetches the courses from it, and
    // Cache reads a file without a server.
    enum class Kind { Peer, Cache, Courses } kind;
};

// The order matters: handlerFor() has these indexes as its labels and runCase() tests for 6. A
// case put in the middle shifts those after it; indexes without a label, such as 5 and 13, get the
// default handler.
const std::vector<Case> cases = {
    {"2 GB body with a length", Case::Kind::Peer},
    {"2 GB body without a length", Case::Kind::Peer},
    {"gzip bomb (2 GB inflated)", Case::Kind::Peer},
    {"1,000,000 records on a page", Case::Kind::Peer},
    {"deep nesting (1,000,000 levels)", Case::Kind::Peer},
    {"200 pages at the body cap", Case::Kind::Peer},
    {"500 MB cache file", Case::Kind::Cache},
    {"cache file at its cap, tiny values", Case::Kind::Cache},
    {"200 x 20 records, 200,000-letter texts", Case::Kind::Peer},
    {"200 x 20 records, 1,000 quiz addresses", Case::Kind::Peer},
    {"200 x 20 records just within their caps", Case::Kind::Peer},
    {"courses: 200 x 20, 200,000-letter texts", Case::Kind::Courses},
    {"courses: 200 x 20 just within their caps", Case::Kind::Courses},
    {"courses: 200 pages at the body cap", Case::Kind::Courses},
};

httplib::Server::Handler longTextPages(int letters, int descriptionLetters, int addresses)
{
    // Captures by value, because the handler is called long after this function has returned. Each
    // request builds its page anew, so the server does not hold all 200 at once.
    return [=](const httplib::Request &request, httplib::Response &response) {
        const int page = std::atoi(request.get_param_value("page").c_str());
        response.set_content(
            longTextPage(page, 200, 20, letters, descriptionLetters, addresses), "application/octet-stream");
    };
}

// Gives the handler for a case's index. Peer and Courses cases share it, since the records carry
// keys both of them read; only the path it is registered under differs.
httplib::Server::Handler handlerFor(int number, test::HttpsTestServer &server)
{
    switch (number) {
    case 0:
        // The cast comes before the shift because 2 << 30 does not fit in a 32-bit int.
        return server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Length);
    case 1:
        return server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Chunked);
    case 2:
        return server.gzipBomb(uint64_t(2) << 30);
    case 3: {
        // A million empty objects take about 3 MB, which fits within the 4 MiB body cap, so the
        // load falls on the parser and the record handling. The meta still claims 20 records a
        // page.
        std::string body = "{\"data\":[";
        for (int i = 0; i < 1'000'000; ++i)
            body += i ? ",{}" : "{}";
        return server.status(200, body + "]," + pageMeta(1, 1, 20) + "}", {}, "application/json");
    }
    case 4:
        // The brackets are balanced and take 2 MB, again within the cap, so it is the depth that
        // is tested and not the size.
        return server.status(200,
            "{\"data\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "," + pageMeta(1, 1, 20) + "}",
            {}, "application/json");
    case 8:
    case 11:
        // 20 descriptions of 200,000 letters just fit a page's 4 MiB.
        return longTextPages(16, 200'000, 0);
    // A quiz address takes about 31 bytes, so a record has some 31 KB of them and a page about 620
    // KB: many small strings instead of a few long ones.
    case 9:
        return longTextPages(16, 16, 1000);
    // A record has 33,000 + 33,000 + 99,000 = 165,000 letters, so a page comes to about 3.3 MB and
    // the 200 pages to about 660 MB.
    case 10:
    case 12:
        // Each record just within its caps, each page within the body cap.
        return longTextPages(33'000, 99'000, 0);
    // Serves cases 5 and 13. A record is about 4,060 bytes with its keys, so a page is about 4.06
    // million bytes against a cap of 4,194,304.
    default:
        // Each page just under the 4 MiB cap: 1,000 records of 4 KB.
        return [](const httplib::Request &request, httplib::Response &response) {
            const int page = std::atoi(request.get_param_value("page").c_str());
            response.set_content(fatPage(page, 200, 1000, 4000), "application/octet-stream");
        };
    }
}

// Runs one case in this process and gives its outcome as text for the table; a refusal is a result
// like any other. The number must be a valid index into the list of cases.
QString runCase(int number)
{
    if (cases[size_t(number)].kind == Case::Kind::Cache) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("varnel-lernits.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write");
        if (number == 6) {
            // Sets the length without writing the content, so this process does not have to hold
            // 500 MB to make the file.
            file.resize(qint64(500) * 1024 * 1024);
        } else {
            // Just under the cap, as many tiny values as fit.
            QByteArray bytes = "{\"platformHost\":\"" + core::platformWebHost().toUtf8()
                + "\",\"catalogFetchedAt\":\"2025-01-01T00:00:00Z\",\"isComplete\":true,\"total\":1,\"lernits\":[";
            // Each turn adds two bytes and the loop stops 64 short of the cap, which leaves room
            // for the three closing bytes. The last 0 has no comma after it, so the file is
            // well-formed JSON and only its values are wrong.
            while (bytes.size() < LernitCacheDiskStore::maximumFileBytes - 64)
                bytes += "0,";
            bytes += "0]}";
            file.write(bytes);
        }
        // Closing flushes what is still buffered, so the store finds the whole file when it opens
        // the same path.
        file.close();
        LernitCacheDiskStore store(path);
        return store.load() ? QStringLiteral("read (!)") : QStringLiteral("no cache (damaged)");
    }
    test::HttpsTestServer server;
    const bool courses = cases[size_t(number)].kind == Case::Kind::Courses;
    server.get(courses ? "/api/v1/courses" : "/api/v1/lernits", handlerFor(number, server));
    LernitAPIClient::Settings settings;
    settings.apiBase = server.url(QStringLiteral("/api/v1"));
    // The client gets a session of its own, which must trust the test server's authority before
    // the first request.
    settings.session = std::make_shared<core::HttpClient>();
    settings.session->addTrustedAuthorities(server.authorities());
    // A short delay keeps cases that are retried from spending their time waiting.
    settings.retryDelay = std::chrono::milliseconds(10);
    const LernitAPIClient client(std::move(settings));
    if (courses) {
        const auto result = test::await(client.fetchCourses());
        if (result.ok())
            return QStringLiteral("%1 courses, %2 dropped").arg(result->courses.size()).arg(result->droppedRecords);
        return result.error().message();
    }
    const auto result = test::await(client.fetchCatalog());
    if (result.ok())
        return QStringLiteral("%1 records, %2 dropped%3")
            .arg(result->lernits.size())
            .arg(result->droppedRecords)
            .arg(result->isTruncated ? ", truncated" : "");
    return result.error().message();
}

} // namespace

int main(int argc, char **argv)
{
    // With an argument this is the child, which runs one case; without one it is the parent, which
    // only starts children and prints the table. The parent creates no Qt application, so it stays
    // small.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        const int number = std::atoi(argv[1]);
        QElapsedTimer clock;
        clock.start();
        const QString outcome = runCase(number);
        // The tab separates the time from the outcome, and the parent splits the text there.
        std::printf("%.1f s\t%s", clock.elapsed() / 1000.0, outcome.toUtf8().constData());
        return 0;
    }
    std::printf("%-42s %8s %8s %8s  %s\n", "case", "peak MB", "goal MB", "time", "outcome");
    for (size_t i = 0; i < cases.size(); ++i) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            // The child starts this same program afresh with the case's number, its standard
            // output now being the pipe. If that fails it leaves with 127 and the row has no
            // outcome.
            const std::string number = std::to_string(i);
            ::execl("/proc/self/exe", argv[0], number.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // The parent has just closed its own writing end. With that still open, the loop below
        // would never see the end of the output.
        std::string output;
        char buffer[512];
        // Reads to the end before waiting for the child, which could otherwise block on a full
        // pipe while the parent waits for it.
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, size_t(got));
        ::close(pipeFds[0]);
        int status = 0;
        // Starts zeroed; wait4 then fills it with the figures of this one child, so no case's peak
        // carries over into another's row.
        struct rusage usage
        {
        };
        ::wait4(child, &status, 0, &usage);
        // "1.5 s", a tab and "20 records" become two columns. Without a tab both columns show the
        // whole output.
        const std::string time = output.substr(0, output.find('\t'));
        const std::string outcome
            = output.find('\t') == std::string::npos ? output : output.substr(output.find('\t') + 1);
        // Linux gives ru_maxrss in KiB, so 307,200 would print as 300.0. The goal is only printed
        // beside it and does not change the exit code.
        std::printf("%-42s %8.1f %8.0f %8s  %s\n", cases[i].name, usage.ru_maxrss / 1024.0, 300.0, time.c_str(),
            outcome.c_str());
        // Shows each row as soon as its case is done, also when the output goes to a file or a
        // pipe.
        std::fflush(stdout);
    }
    return 0;
}
