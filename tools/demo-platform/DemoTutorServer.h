#pragma once

// DemoTutorServer: the demo tutor (DemoTutor.h) as an OpenAI-compatible Chat Completions endpoint
// over HTTPS on 127.0.0.1, with the demo platform's certificate (its authority must be trusted, as
// for the platform). Clients address it as https://localhost:<port>/v1: the app refuses AI
// connections to the platform's own host, which the demo calls 127.0.0.1.
//   GET  /v1/models             one model, "demo-tutor"
//   POST /v1/chat/completions   streamed as server-sent events in small pieces when "stream" is
//                               true, one JSON answer otherwise
// With a key set, requests must carry "Authorization: Bearer <key>"; answers never repeat it.
//
// Thread: construct and destroy on one thread; the server answers on its own threads. Listening
// when the constructor returns (check isListening()); the destructor ends streams still running
// and joins the server's threads.

#include "DemoServing.h"

#include <QString>

#include <httplib.h>

#include <chrono>
#include <memory>

namespace demo {

class DemoTutorServer
{
public:
    struct Settings
    {
        int port = 0; // 0 picks a free one
        std::chrono::milliseconds pieceDelay {30}; // between two streamed pieces
        QString key; // empty: no key asked for
    };

    DemoTutorServer(const QString &certificateFolder, Settings settings);
    ~DemoTutorServer();
    DemoTutorServer(const DemoTutorServer &) = delete;
    DemoTutorServer &operator=(const DemoTutorServer &) = delete;

    bool isListening() const { return m_port > 0; }
    QString errorString() const { return m_error; }
    int port() const { return m_port; }
    QString baseURL() const; // https://localhost:<port>/v1

    void stop();

private:
    void answer(const httplib::Request &request, httplib::Response &response);

    Settings m_settings;
    QString m_error;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    // After the server: it stops before the server goes.
    DemoServing m_serving;
};

} // namespace demo
