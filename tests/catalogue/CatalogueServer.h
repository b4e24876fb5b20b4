#pragma once

// Test helpers for the catalogue service: platform replies made from ids, a client pointed at the
// in-process HTTPS test server (trusting its authority, with a short time-out and a sleep that
// records the waits it was asked for instead of waiting), a settable clock, and per-path request
// counts. Everything runs on the test's (GUI) thread except the server handlers.

#include "catalogue/LernitAPIClient.h"
#include "core/HttpClient.h"
#include "support/HttpsTestServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// A Lernit as the platform sends it; an instructor name marks a detailed record.
inline QJsonObject lernitJson(qint64 id, const QString &instructor = {})
{
    QJsonObject o {{"id", id}, {"title", QStringLiteral("<b>Lernit</b> %1").arg(id)}, {"summary", "Summary"}};
    if (!instructor.isEmpty())
        o.insert("instructor_name", instructor);
    return o;
}

inline std::string compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

inline std::string compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// {"data": [...], "meta": {...}} with the given rows.
inline std::string pageBody(const QJsonArray &rows, qint64 page, qint64 lastPage, qint64 total)
{
    return compact(QJsonObject {{"data", rows},
        {"meta", QJsonObject {{"current_page", page}, {"last_page", lastPage}, {"per_page", 2}, {"total", total}}}});
}

inline std::string lernitPage(std::vector<qint64> ids, qint64 page, qint64 lastPage, qint64 total)
{
    QJsonArray rows;
    for (const qint64 id : ids)
        rows.append(lernitJson(id));
    return pageBody(rows, page, lastPage, total);
}

class FakeClock
{
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(8, 30), QTimeZone::utc()))
        : m_now(std::make_shared<QDateTime>(std::move(now)))
    { }
    QDateTime now() const { return *m_now; }
    void set(const QDateTime &now) { *m_now = now; }
    void advance(std::chrono::seconds by) { *m_now = m_now->addSecs(by.count()); }
    catalogue::Clock clock() const
    {
        return [now = m_now] { return *now; };
    }

private:
    std::shared_ptr<QDateTime> m_now;
};

// The waits a client was asked for; the waits themselves end at once (or report cancellation).
class RecordedSleeps
{
public:
    std::vector<std::chrono::milliseconds> waits() const { return *m_waits; }

    catalogue::LernitAPIClient::Sleep sleep() const
    {
        return [waits = m_waits](std::chrono::milliseconds duration, core::CancelToken cancel) -> QCoro::Task<bool> {
            waits->push_back(duration);
            return immediate(!cancel.isCancelled());
        };
    }

private:
    static QCoro::Task<bool> immediate(bool result) { co_return result; }
    std::shared_ptr<std::vector<std::chrono::milliseconds>> m_waits
        = std::make_shared<std::vector<std::chrono::milliseconds>>();
};

// Requests per path and query, counted by handlers wrapped with counted().
class PathCounter
{
public:
    httplib::Server::Handler counted(httplib::Server::Handler handler)
    {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            {
                std::lock_guard lock(m_mutex);
                ++m_counts[key(request)];
            }
            handler(request, response);
        };
    }
    int count(const std::string &pathAndQuery) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_counts.find(pathAndQuery);
        return it == m_counts.end() ? 0 : it->second;
    }

private:
    static std::string key(const httplib::Request &request)
    {
        std::string out = request.path;
        for (const auto &[name, value] : request.params)
            out += (out.find('?') == std::string::npos ? "?" : "&") + name + "=" + value;
        return out;
    }
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
};

// A client for `server`: its authority trusted, a 20-second time-out unless told otherwise.
inline catalogue::LernitAPIClient clientFor(
    const HttpsTestServer &server, catalogue::LernitAPIClient::Settings settings = {})
{
    settings.apiBase = server.url(QStringLiteral("/api/v1"));
    if (!settings.session)
        settings.session = std::make_shared<core::HttpClient>();
    settings.session->addTrustedAuthorities(server.authorities());
    return catalogue::LernitAPIClient(std::move(settings));
}

} // namespace test

namespace test {

// One handler for a paged collection, answering each "page" with its own handler (404 for pages
// not listed) and counting the requests per page.
class PagedRoute
{
public:
    void page(int number, httplib::Server::Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_pages[number] = std::move(handler);
    }
    int requests(int number) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_requests.find(number);
        return it == m_requests.end() ? 0 : it->second;
    }
    int totalRequests() const
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (const auto &[page, count] : m_requests)
            total += count;
        return total;
    }
    // One log of the requests' arrivals and answers, in the order they happened: {Started, page}
    // when a request reached the handler, {Answered, page} when its handler was done (before the
    // client can have read the answer).
    enum class Event { Started, Answered };
    std::vector<std::pair<Event, int>> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    httplib::Server::Handler handler()
    {
        return [this](const httplib::Request &request, httplib::Response &response) {
            const int number = request.has_param("page") ? std::atoi(request.get_param_value("page").c_str()) : -1;
            httplib::Server::Handler handler;
            {
                std::lock_guard lock(m_mutex);
                ++m_requests[number];
                m_events.emplace_back(Event::Started, number);
                const auto it = m_pages.find(number);
                if (it != m_pages.end())
                    handler = it->second;
            }
            if (handler) {
                handler(request, response);
            } else {
                response.status = 404;
            }
            std::lock_guard lock(m_mutex);
            m_events.emplace_back(Event::Answered, number);
        };
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, httplib::Server::Handler> m_pages;
    std::map<int, int> m_requests;
    std::vector<std::pair<Event, int>> m_events;
};

inline httplib::Server::Handler json(std::string body, int status = 200)
{
    return [body, status](const httplib::Request &, httplib::Response &response) {
        response.status = status;
        response.set_content(body, "application/json");
    };
}

} // namespace test
