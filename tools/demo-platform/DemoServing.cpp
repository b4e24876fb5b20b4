/*
 * Binds first and serves second, so the caller knows the port before the thread starts. serve()
 * works on the server pointer that bind() stored. stop() and pause() meet in one flag under a
 * mutex.
 */
#include "DemoServing.h"

namespace demo {

DemoServing::~DemoServing()
{
    stop();
}

int DemoServing::bind(httplib::Server &server, int port, QString &error)
{
    m_server = &server;
    const int bound
        = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
    if (bound > 0)
        return bound;
    error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
    return 0;
}

bool DemoServing::serve(QString &error)
{
    m_thread = std::thread([server = m_server] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = QStringLiteral("the server did not start");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DemoServing::stop()
{
    {
        // Set under the lock, so a pause() that has tested the flag but does not sleep yet cannot
        // miss the wake-up.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool DemoServing::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(m_stopMutex);
    // wait_for returns the flag's value, so a pause() begun after the stop gives false without
    // waiting.
    return !m_wake.wait_for(lock, delay, [this] { return m_stopping; });
}

} // namespace demo
