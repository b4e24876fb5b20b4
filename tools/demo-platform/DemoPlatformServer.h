#pragma once

// DemoPlatformServer: the demo platform as an HTTPS server on 127.0.0.1, with a certificate of its
// own test authority (made by tools/make-test-ca.sh in `certificateFolder`, kept and reused while
// valid). It serves the routes of DemoRoutes.h, DemoFileRoutes.h and DemoLearnerRoutes.h (the
// learner API, for tokens of `signIn`'s server only) and, for benchmarks and curious people,
//   GET /demo/stats   {"requests": N, "maxInFlight": M}   (this request not counted)
//   POST /demo/reset  starts both counts again
//
// Thread: construct and destroy on one thread; the server answers on its own threads. Listening
// when the constructor returns (check isListening()); the destructor wakes slow and stalled
// answers and joins the server's threads.

#include "DemoCatalogue.h"
#include "DemoFaults.h"
#include "DemoServing.h"
#include "DemoTokenCheck.h"

#include <QString>

#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace demo {

class DemoPlatformServer
{
public:
    // `port` 0 picks a free one. Without `signIn` the learner API refuses every request.
    DemoPlatformServer(const QString &certificateFolder, DemoCatalogueSettings settings, DemoFaults faults,
        int port = 0, std::optional<DemoSignInService> signIn = std::nullopt);
    ~DemoPlatformServer();
    DemoPlatformServer(const DemoPlatformServer &) = delete;
    DemoPlatformServer &operator=(const DemoPlatformServer &) = delete;

    bool isListening() const { return m_port > 0; }
    QString errorString() const { return m_error; }
    int port() const { return m_port; }
    QString origin() const; // https://127.0.0.1:<port>
    QString authorityPath() const; // the authority a client must trust
    const DemoCatalogue &catalogue() const { return *m_catalogue; }

    int requestCount() const;
    int maxInFlight() const;
    void resetCounts();

    void stop();

private:
    QString m_folder;
    QString m_error;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::shared_ptr<const DemoCatalogue> m_catalogue;
    int m_port = 0;
    // After the server: it stops before the server goes.
    DemoServing m_serving;

    mutable std::mutex m_countMutex;
    std::set<const httplib::Request *> m_inFlight;
    int m_requestCount = 0;
    int m_maxInFlight = 0;
};

// Makes (or keeps) the authority and server certificate in `folder`; false with a reason on failure.
bool makeCertificates(const QString &folder, QString &error);

} // namespace demo
