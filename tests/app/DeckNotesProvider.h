#pragma once

// DeckNotesProvider: the Chat Completions provider of the deck-summary paths, on the HTTPS test
// server. A map request (one that asks to cover every marker) gets a note for each SOURCE page it
// carries, and its pages are recorded in the order the requests arrive; a map request holding the
// deck's last page waits at `gate`, so a job of three batches sends it in its second wave, after
// the first wave's notes are kept. Anything else is a question: its answer streams whole, or, held
// midway, streams its first words and then stays open (a usage event now and then keeps the
// store saving them) until releaseAnswers() or until the client is gone.
//
// Thread: the handler runs on the server's threads; the counts are read from the test's thread.
// Lifetime: outlives the server it is registered on.

#include "support/HttpsTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <string>

namespace apptest {

class DeckNotesProvider
{
public:
    enum class Answers { Whole, HeldMidway };

    static constexpr const char *gate = "later-batches";
    static constexpr int lastPage = 60;
    static inline const QString answerText = QStringLiteral("The first slide names the lecture's key idea [p1].");
    // What an answer held midway has sent when it starts to wait.
    static inline const QString answerStart = QStringLiteral("The first slide names ");

    explicit DeckNotesProvider(test::HttpsTestServer &server, Answers answers = Answers::Whole)
    {
        server.server().Post("/p/v1/chat/completions",
            [this, &server, answers](const httplib::Request &request, httplib::Response &response) {
                {
                    std::lock_guard lock(m_mutex);
                    ++m_requests;
                }
                if (request.body.find("Cover every marker, in order") != std::string::npos) {
                    const QList<int> pages = sourcePages(request.body);
                    {
                        std::lock_guard lock(m_mutex);
                        m_mapRequests.append(pages);
                    }
                    if (pages.contains(lastPage))
                        server.held(gate, [](const httplib::Request &, httplib::Response &) {})(request, response);
                    QString text;
                    for (int page : pages)
                        text += QStringLiteral("[p%1]\n- Key idea %1 and how it follows from the last.\n").arg(page);
                    response.set_content(reply(text), "text/event-stream");
                } else if (answers == Answers::Whole) {
                    response.set_content(reply(answerText), "text/event-stream");
                } else {
                    holdAnswer(server, response);
                }
            });
    }

    int requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The SOURCE pages of each map request, in the order they came.
    QList<QList<int>> mapRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_mapRequests;
    }
    // Answers held midway whose stream is open now.
    int answersHeld() const { return m_answersHeld.load(); }
    void releaseAnswers() { m_answersReleased.store(true); }

    // One Chat Completions stream holding `text` in a single delta, with the usage the runner counts.
    static std::string reply(const QString &text)
    {
        return chunk(QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")},
                         {QStringLiteral("content"), text}},
                   QJsonValue::Null)
            + ending();
    }

private:
    static std::string chunk(const QJsonObject &delta, const QJsonValue &finish)
    {
        const QJsonObject choice {
            {QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta}, {QStringLiteral("finish_reason"), finish}};
        const QJsonObject event {{QStringLiteral("id"), QStringLiteral("chatcmpl-summary")},
            {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
            {QStringLiteral("created"), 1766000000}, {QStringLiteral("model"), QStringLiteral("gpt-5-mini")},
            {QStringLiteral("choices"), QJsonArray {choice}}};
        return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    }
    static std::string usage()
    {
        return "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":100,\"completion_tokens\":10}}\n\n";
    }
    static std::string ending() { return chunk(QJsonObject {}, QStringLiteral("stop")) + usage() + "data: [DONE]\n\n"; }

    static QList<int> sourcePages(const std::string &body)
    {
        static const std::regex source(R"(SOURCE \[p(\d+)\])");
        QList<int> pages;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), source); it != std::sregex_iterator(); ++it)
            pages << std::stoi((*it)[1].str());
        return pages;
    }

    // The first words, then a usage event every tenth of a second: the store saves an answer
    // that streams on only every two seconds, so the words reach its file while the answer waits.
    void holdAnswer(test::HttpsTestServer &server, httplib::Response &response)
    {
        response.set_chunked_content_provider(
            "text/event-stream", [this, &server, sent = false](size_t, httplib::DataSink &sink) mutable {
                const auto send = [&sink](const std::string &bytes) { return sink.write(bytes.data(), bytes.size()); };
                if (!sent) {
                    sent = true;
                    ++m_answersHeld;
                    if (!send(chunk(QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")},
                                        {QStringLiteral("content"), answerStart}},
                            QJsonValue::Null))) {
                        --m_answersHeld;
                        return false;
                    }
                }
                while (!m_answersReleased.load()) {
                    if (!server.pause(std::chrono::milliseconds(100)) || !send(usage())) {
                        --m_answersHeld;
                        return false;
                    }
                }
                --m_answersHeld;
                const QString rest = answerText.mid(answerStart.size());
                if (!send(chunk(QJsonObject {{QStringLiteral("content"), rest}}, QJsonValue::Null) + ending()))
                    return false;
                sink.done();
                return true;
            });
    }

    mutable std::mutex m_mutex;
    int m_requests = 0;
    QList<QList<int>> m_mapRequests;
    std::atomic<int> m_answersHeld = 0;
    std::atomic<bool> m_answersReleased = false;
};

} // namespace apptest
