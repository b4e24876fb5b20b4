#pragma once

// AIReachability: whether this computer has a usable network path, for the Ask-AI panel's
// offline banner and its rule against sending to a remote endpoint while offline. Requests never
// consult it.
//
// It listens to Qt's network information (the default backend: NetworkManager, else GLib's
// network monitor): Disconnected and Local read as offline; Online, Site and Unknown as online.
// Where no backend loads, it reads the kernel's default routes every few seconds instead
// (DefaultRoutes.h): a usable default route is online, none is offline, unreadable tables are
// online. Until the first report it is online.
//
// Signals: reported(online) for every report, also one that repeats the last value;
// isOnlineChanged(online) only when the value changes. Thread: GUI thread. shared() is created on
// first use and lives for the rest of the run; nothing stops or restarts it from outside.

#include "ai/panel/DefaultRoutes.h"

#include <QNetworkInformation>
#include <QObject>

#include <chrono>
#include <optional>

class QTimer;

namespace ai::panel {

class AIReachability : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)

public:
    enum class Source {
        NetworkInformation, // Qt's backend, with the route tables where none loads
        RouteTables, // the route tables only
    };

    struct Options
    {
        Source source = Source::NetworkInformation;
        RouteTablePaths routeTables;
        std::chrono::milliseconds pollInterval {5000};
    };

    explicit AIReachability(Options options, QObject *parent = nullptr);

    static AIReachability &shared();

    bool isOnline() const { return m_isOnline; }
    // The Qt backend in use; empty while the route tables are read instead.
    QString backendName() const { return m_backendName; }

    // What a backend's reading means here.
    static bool isOnline(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    void reported(bool online);
    void isOnlineChanged(bool online);

private:
    bool loadBackend();
    void pollRoutes();
    void report(bool online);

    Options m_options;
    bool m_isOnline = true;
    QString m_backendName;
    QTimer *m_poll = nullptr;
};

} // namespace ai::panel
