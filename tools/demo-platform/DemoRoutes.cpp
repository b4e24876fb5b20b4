/*
 * Answers the catalogue's GET requests on an httplib server. The list of Lernits passes through
 * the faults in a fixed order: a stall, then the delay, then a failure status, and the real page
 * last. The other routes answer straight from the catalogue. Handlers run after
 * installDemoRoutes() has returned, so they hold copies of what they use, and the failure counter
 * is shared through a shared_ptr.
 */
#include "DemoRoutes.h"

#include <QMap>

#include <mutex>
#include <string>

namespace demo {

namespace {

// With a charset the type is not one httplib compresses on the fly: answers leave at once
// instead of after a Brotli pass, so the client's work is what tests and benchmarks measure.
constexpr const char *jsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response &response, const QByteArray &body)
{
    response.set_content(body.constData(), size_t(body.size()), jsonType);
}

int pageOf(const httplib::Request &request)
{
    // A missing parameter means page 1. Text that is no number or overflows an int gives 0, while
    // leading digits are enough: "3x" gives 3.
    if (!request.has_param("page"))
        return 1;
    try {
        return std::stoi(request.get_param_value("page"));
    } catch (...) {
        return 0;
    }
}

// Counts the failures answered per page, for faults that end after a few times.
class FailureCounter
{
public:
    // A negative `failCount` fails without end. With 2, the first two calls for a page give true
    // and the third gives false; other pages keep their own count.
    bool shouldFail(int page, int failCount)
    {
        std::lock_guard lock(m_mutex);
        int &answered = m_answered[page];
        if (failCount >= 0 && answered >= failCount)
            return false;
        ++answered;
        return true;
    }

private:
    std::mutex m_mutex;
    QMap<int, int> m_answered;
};

} // namespace

void installDemoRoutes(
    httplib::Server &server, std::shared_ptr<const DemoCatalogue> catalogue, DemoFaults faults, Pause pause)
{
    auto counter = std::make_shared<FailureCounter>();

    server.Get("/api/v1/lernits", [=](const httplib::Request &request, httplib::Response &response) {
        const int page = pageOf(request);
        if (faults.stalledPages.contains(page)) {
            // Each true from pause() is one second waited, so this holds its server thread until
            // the server stops.
            while (pause(std::chrono::seconds(1))) { }
            response.status = 503;
            return;
        }
        std::chrono::milliseconds delay = faults.pageDelay;
        if (faults.slowPages.contains(page))
            delay += faults.slowDelay;
        if (delay.count() > 0 && !pause(delay))
            return;
        // The counter is asked last, so requests for pages without a fault do not use up any
        // failures.
        if (const auto failing = faults.failingPages.constFind(page);
            failing != faults.failingPages.constEnd() && counter->shouldFail(page, faults.failCount)) {
            response.status = *failing;
            if (*failing == 429 && !faults.retryAfter.isEmpty())
                response.set_header("Retry-After", faults.retryAfter.toStdString());
            response.set_content(R"({"message":"Demo fault"})", jsonType);
            return;
        }
        sendJson(response, catalogue->lernitPage(page));
    });

    // At most twelve digits reach std::stoll, so the number fits and the conversion cannot throw.
    server.Get(R"(/api/v1/lernits/(\d{1,12}))", [=](const httplib::Request &request, httplib::Response &response) {
        const std::optional<QByteArray> detail = catalogue->lernitDetail(std::stoll(request.matches[1].str()));
        if (!detail) {
            response.status = 404;
            response.set_content(R"({"message":"Not found"})", jsonType);
            return;
        }
        sendJson(response, *detail);
    });

    server.Get("/api/v1/courses", [=](const httplib::Request &request, httplib::Response &response) {
        sendJson(response, catalogue->coursePage(pageOf(request)));
    });
    server.Get("/api/v1/featured/lernits", [=](const httplib::Request &, httplib::Response &response) {
        sendJson(response, catalogue->featuredLernits());
    });
    server.Get("/api/v1/featured/courses", [=](const httplib::Request &, httplib::Response &response) {
        sendJson(response, catalogue->featuredCourses());
    });
    server.Get(R"(/covers/(\d{1,12})\.png)", [](const httplib::Request &request, httplib::Response &response) {
        const QByteArray png = DemoCatalogue::coverImage(std::stoll(request.matches[1].str()));
        response.set_content(png.constData(), size_t(png.size()), "image/png");
    });
}

} // namespace demo
