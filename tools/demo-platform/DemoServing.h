#pragma once

// DemoServing: the life of a demo server's listening thread, shared by the platform and the tutor:
// binding to loopback, serving on a thread of its own, and stopping, which also wakes the answers
// that wait between streamed pieces so that none holds the stop up.

#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace demo {

class DemoServing
{
public:
    DemoServing() = default;
    ~DemoServing();
    DemoServing(const DemoServing &) = delete;
    DemoServing &operator=(const DemoServing &) = delete;

    // Binds `server` to 127.0.0.1 (`port` 0: a free one): the port, or 0 with `error` set.
    int bind(httplib::Server &server, int port, QString &error);
    // Serves the bound server on a thread of its own; false with `error` when it did not start
    // within 10 s.
    bool serve(QString &error);
    void stop();
    // Waits `delay` unless the server stops first: false when it stopped.
    bool pause(std::chrono::milliseconds delay);

private:
    httplib::Server *m_server = nullptr;
    std::thread m_thread;
    std::mutex m_stopMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace demo
