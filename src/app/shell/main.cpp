#include "account/SignInCallbackRelay.h"
#include "account/SignInSettings.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "app/AppStores.h"
#include "app/TrustAuthorityOption.h"
#include "app/shell/VarnelLernitsApp.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "study/media/MediaBackend.h"
#include "study/media/MediaTrust.h"
#include "ui/views/VarnelAppStyle.h"

#include <QApplication>
#include <QLocalSocket>

#include <cstdio>

namespace {

// Whether another instance of the app answers on the hand-over socket.
bool anotherInstanceRuns(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    return socket.waitForConnected(500);
}

} // namespace

int main(int argc, char **argv)
{
    study::useGStreamerMediaBackend();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Varnel"));
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setDesktopFileName(account::applicationIdentifier());
    QApplication::setStyle(new ui::VarnelAppStyle);

    // A local platform's own authority (the demo command's), trusted by this run only.
    const auto authorities = app::trustedAuthoritiesFromArguments(QApplication::arguments());
    if (!authorities.ok()) {
        std::fprintf(stderr, "varnel: %s\n", qPrintable(authorities.error()));
        return 2;
    }
    core::HttpClient::trustForThisProcess(authorities.value());
    // GStreamer fetches https videos itself and must hear of the same authority.
    if (const auto media = study::trustForMediaPlayback(authorities.value()); !media.ok()) {
        std::fprintf(stderr, "varnel: %s\n", qPrintable(media.error()));
        return 2;
    }

    // One instance at a time: the stores' files belong to one process. A second start carrying
    // the sign-in callback hands it to the running instance and leaves.
    const QString callback
        = account::SignInCallbackRelay::callbackArgument(QApplication::arguments(), account::redirectUrlScheme());
    account::SignInCallbackRelay relay;
    if (!relay.listen()) {
        if (!callback.isEmpty())
            return account::SignInCallbackRelay::forward(relay.socketPath(), callback) ? 0 : 1;
        // A start without a callback brings the running instance's window forward instead.
        if (anotherInstanceRuns(relay.socketPath()))
            return account::SignInCallbackRelay::requestActivation(relay.socketPath()) ? 0 : 1;
        // No socket could be made: the app runs, but a sign-in cannot come back to it.
    }

    app::VarnelLernitsApp varnel;
    QObject::connect(&relay, &account::SignInCallbackRelay::callbackReceived,
        &varnel.stores().webAuthenticationSession(), &account::VarnelWebAuthenticationSession::deliverCallback);
    QObject::connect(
        &relay, &account::SignInCallbackRelay::activationRequested, &varnel, &app::VarnelLernitsApp::showWindow);
    varnel.openWindow();
    const int status = application.exec();
    // Work started without a handle (refreshes, sign-in, covers) is cancelled and given a moment
    // to end while the stores it reads still exist.
    core::DetachedTasks::instance().finishOnQuit(std::chrono::seconds(3));
    return status;
}
