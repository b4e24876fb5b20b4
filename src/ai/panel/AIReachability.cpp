#include "ai/panel/AIReachability.h"

#include <QCoreApplication>
#include <QTimer>

namespace ai::panel {

AIReachability::AIReachability(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (m_options.source == Source::NetworkInformation && loadBackend())
        return;
    m_poll = new QTimer(this);
    m_poll->setInterval(m_options.pollInterval);
    connect(m_poll, &QTimer::timeout, this, &AIReachability::pollRoutes);
    m_poll->start();
    // The first reading comes from the event loop, as a backend's would, so a panel built now
    // still starts online.
    QTimer::singleShot(0, this, &AIReachability::pollRoutes);
}

AIReachability &AIReachability::shared()
{
    // Parented to the application so it goes before QNetworkInformation's own teardown.
    static AIReachability *instance = new AIReachability(Options {}, QCoreApplication::instance());
    return *instance;
}

bool AIReachability::isOnline(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    return true;
}

bool AIReachability::loadBackend()
{
    // Qt 6.4's default on Linux is NetworkManager alone; GLib's monitor (netlink) also works
    // where NetworkManager does not run.
    if (!QNetworkInformation::loadDefaultBackend() && !QNetworkInformation::loadBackendByName(QStringLiteral("glib")))
        return false;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return false;
    m_backendName = information->backendName();
    connect(information, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) { report(isOnline(reachability)); });
    // What the backend knows already is its first report; Unknown says nothing yet.
    const QNetworkInformation::Reachability now = information->reachability();
    if (now != QNetworkInformation::Reachability::Unknown) {
        QTimer::singleShot(0, this, [this] {
            if (QNetworkInformation *current = QNetworkInformation::instance())
                report(isOnline(current->reachability()));
        });
    }
    return true;
}

void AIReachability::pollRoutes()
{
    report(readDefaultRoutes(m_options.routeTables).value_or(true));
}

void AIReachability::report(bool online)
{
    const bool changed = online != m_isOnline;
    m_isOnline = online;
    Q_EMIT reported(online);
    if (changed)
        Q_EMIT isOnlineChanged(online);
}

} // namespace ai::panel
