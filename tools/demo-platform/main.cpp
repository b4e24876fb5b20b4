// demo-platform: a stand-in for the platform's public catalogue API on this computer, over HTTPS
// with a test authority of its own. See README.md ("Demo platform") for pointing the app at it.

#include "DemoPlatformServer.h"
#include "DemoTutor.h"
#include "DemoTutorServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// Returns the exit status instead of exiting, so that `return fail(...)` in main still runs the
// destructors of servers already started.
int fail(const QString &message)
{
    std::fprintf(stderr, "demo-platform: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Runs in a fixed order: block the signals, read and check the options, start the platform server
// and then the tutor if asked for, print where they listen, and sleep until a stop signal. Exit
// status is 2 when an option value or a server start fails in the code below, and 0 after a
// requested stop.
int main(int argc, char **argv)
{
    // Blocked before any thread starts, so that every thread inherits it and the main thread alone
    // receives the signal in sigwait below.
    sigset_t stopSignals;
    // The set must be emptied before signals are added, as its initial content is undefined. A
    // Ctrl-C during start-up is not lost: being blocked, it stays pending until sigwait takes it.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnel-demo-platform"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a generated Varnel catalogue over HTTPS on 127.0.0.1 for the app, tests and benchmarks."));
    parser.addHelpOption();
    // Defaults are given as text and go through the same parsing and range check as typed values.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
        QStringLiteral("port"), QStringLiteral("8443"));
    // The generic cache location is shared by all applications and does not contain the
    // application name, so the default adds a folder of its own.
    const QCommandLineOption certsOption(QStringLiteral("cert-dir"),
        QStringLiteral("Folder of the demo authority and server certificate (made when missing)."),
        QStringLiteral("dir"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("varnel-demo-platform")));
    const QCommandLineOption lernitsOption(
        QStringLiteral("lernits"), QStringLiteral("Number of Lernits."), QStringLiteral("n"), QStringLiteral("640"));
    const QCommandLineOption perPageOption(
        QStringLiteral("per-page"), QStringLiteral("Lernits per page."), QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption coursesOption(
        QStringLiteral("courses"), QStringLiteral("Number of courses."), QStringLiteral("n"), QStringLiteral("36"));
    const QCommandLineOption delayOption(QStringLiteral("page-delay-ms"),
        QStringLiteral("Delay before every Lernit page."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption slowOption(QStringLiteral("slow-pages"),
        QStringLiteral("Lernit pages answered slowly, e.g. 3,7."), QStringLiteral("pages"));
    const QCommandLineOption slowDelayOption(QStringLiteral("slow-ms"),
        QStringLiteral("Extra delay of the slow pages."), QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption failOption(QStringLiteral("fail-pages"),
        QStringLiteral("Lernit pages answered with an error status, e.g. 5:503,9:429."), QStringLiteral("page:status"));
    const QCommandLineOption failCountOption(QStringLiteral("fail-count"),
        QStringLiteral("How often each failing page fails (-1: always)."), QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption retryAfterOption(QStringLiteral("retry-after"),
        QStringLiteral("Retry-After value sent with 429 answers."), QStringLiteral("value"));
    const QCommandLineOption stallOption(QStringLiteral("stall-pages"),
        QStringLiteral("Lernit pages that are accepted and never answered."), QStringLiteral("pages"));
    const QCommandLineOption signInHostOption(QStringLiteral("signin-host"),
        QStringLiteral("host:port of the OpenID Connect server (tools/oidc) whose tokens the learner API accepts."),
        QStringLiteral("host:port"));
    const QCommandLineOption signInAuthorityOption(QStringLiteral("signin-authority"),
        QStringLiteral("Authority of that server's certificate (default: this server's own)."), QStringLiteral("file"));
    const QCommandLineOption secretFileOption(QStringLiteral("introspection-secret-file"),
        QStringLiteral("File whose first line is this platform's secret at that server (for token introspection)."),
        QStringLiteral("file"));
    const QCommandLineOption mediaOption(QStringLiteral("media-dir"),
        QStringLiteral("Folder holding the demo's video (talk.webm, made by scripts/demo.sh); each Lernit then "
                       "lists it as a recorded talk."),
        QStringLiteral("dir"));
    // Has no default value on purpose of the code below, which uses isSet() to decide whether the
    // tutor runs at all; port 0 is a valid request and cannot mean "off".
    const QCommandLineOption tutorPortOption(QStringLiteral("tutor-port"),
        QStringLiteral("Also serve the demo tutor, an OpenAI-compatible stand-in AI provider that answers from the "
                       "slides it is sent, on this port (0: any free one); off without the option."),
        QStringLiteral("port"));
    const QCommandLineOption tutorDelayOption(QStringLiteral("tutor-delay-ms"),
        QStringLiteral("Pause between two streamed pieces of a tutor answer."), QStringLiteral("ms"),
        QStringLiteral("30"));
    const QCommandLineOption tutorKeyOption(QStringLiteral("tutor-key-file"),
        QStringLiteral("File whose first line is the key the tutor asks for (default: none asked)."),
        QStringLiteral("file"));
    parser.addOptions({portOption, certsOption, lernitsOption, perPageOption, coursesOption, delayOption, slowOption,
        slowDelayOption, failOption, failCountOption, retryAfterOption, stallOption, signInHostOption,
        signInAuthorityOption, secretFileOption, mediaOption, tutorPortOption, tutorDelayOption, tutorKeyOption});
    // Ends the program itself for --help and for unknown options. Values are still unchecked text
    // after this.
    parser.process(app);

    demo::DemoCatalogueSettings settings;
    demo::DemoFaults faults;
    bool ok = true;
    // Gathers failures in `ok` instead of stopping, so one check further down covers all the
    // numbers. For "--port abc" it returns 0 and clears `ok`, which no later call can set again;
    // the returned value means nothing until that check has passed.
    const auto number = [&](const QCommandLineOption &option, int minimum) {
        bool valid = false;
        const int value = parser.value(option).toInt(&valid);
        ok = ok && valid && value >= minimum;
        return value;
    };
    const int port = number(portOption, 0);
    settings.lernitCount = number(lernitsOption, 0);
    // A page must hold at least one Lernit, while the number of Lernits and courses may be 0.
    settings.lernitsPerPage = number(perPageOption, 1);
    settings.courseCount = number(coursesOption, 0);
    if (parser.isSet(mediaOption)) {
        // Checked at start, so that a wrong folder is reported here and not when a client asks for
        // the video.
        const QString video = QDir(parser.value(mediaOption)).filePath(QLatin1String(demo::demoVideoName));
        if (!QFileInfo(video).isFile())
            return fail(QStringLiteral("--media-dir holds no %1").arg(QLatin1String(demo::demoVideoName)));
        // Made absolute so that the folder no longer depends on the working directory.
        settings.mediaFolder = QFileInfo(parser.value(mediaOption)).absoluteFilePath();
    }
    faults.pageDelay = std::chrono::milliseconds(number(delayOption, 0));
    faults.slowDelay = std::chrono::milliseconds(number(slowDelayOption, 0));
    // The one number that may be negative: -1 stands for failing without end.
    faults.failCount = number(failCountOption, -1);
    faults.retryAfter = parser.value(retryAfterOption);
    // Once a value was invalid, the && skips the remaining lists. They are not needed then, as the
    // check below ends the program.
    ok = ok && demo::DemoFaults::parsePages(parser.value(slowOption), faults.slowPages)
        && demo::DemoFaults::parsePages(parser.value(stallOption), faults.stalledPages)
        && demo::DemoFaults::parseFailingPages(parser.value(failOption), faults.failingPages);
    demo::DemoTutorServer::Settings tutor;
    // Read only when given: without a default, its empty text would fail to parse and clear `ok`
    // for everyone who runs without the tutor. The pause below has a default and is checked either
    // way.
    tutor.port = parser.isSet(tutorPortOption) ? number(tutorPortOption, 0) : 0;
    tutor.pieceDelay = std::chrono::milliseconds(number(tutorDelayOption, 0));
    // number() knows only a lower bound, so the upper limit of a TCP port is applied here; 70000
    // gets through there and is refused at this point.
    if (!ok || port > 65535 || tutor.port > 65535)
        return fail(QStringLiteral("invalid option value (see --help)"));
    if (parser.isSet(tutorKeyOption)) {
        QFile keyFile(parser.value(tutorKeyOption));
        if (!keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read --tutor-key-file"));
        // Reads one line of limited length and trims it, because the line break at its end would
        // otherwise become part of the key and no request would match.
        tutor.key = QString::fromUtf8(keyFile.readLine(1024)).trimmed();
    }

    // Stays empty without --signin-host; the platform server is then started without a sign-in
    // service.
    std::optional<demo::DemoSignInService> signIn;
    if (parser.isSet(signInHostOption)) {
        // Without the secret option the file name is empty and opening fails, so the one message
        // covers both a forgotten option and an unreadable file.
        QFile secretFile(parser.value(secretFileOption));
        if (!secretFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("--signin-host needs a readable --introspection-secret-file"));
        demo::DemoSignInService service;
        service.host = parser.value(signInHostOption);
        service.clientSecret = QString::fromLatin1(secretFile.readLine(1024)).trimmed();
        // Falls back to ca.pem in this server's own certificate folder, which fits a sign-in
        // server whose certificate comes from the same authority. Only the path is put together
        // here; the file is not opened.
        service.authorityPath = parser.isSet(signInAuthorityOption)
            ? parser.value(signInAuthorityOption)
            : QDir(parser.value(certsOption)).filePath(QStringLiteral("ca.pem"));
        signIn = service;
    }

    // Listening or not is settled by the time the constructor returns, so the result is checked
    // right away and the address printed below is the real one, also when port 0 let the system
    // choose.
    demo::DemoPlatformServer server(parser.value(certsOption), settings, faults, port, signIn);
    if (!server.isListening())
        return fail(server.errorString());

    std::printf("Varnel demo platform on %s (%d Lernits on %d pages, %d courses)\n", qPrintable(server.origin()),
        settings.lernitCount, server.catalogue().lastPage(), settings.courseCount);
    std::printf("Authority: %s\n", qPrintable(server.authorityPath()));
    if (signIn)
        std::printf("Learner API: tokens of the sign-in service on %s\n", qPrintable(signIn->host));
    else
        std::printf("Learner API: off (no --signin-host); every learner request is answered 401\n");
    // Declared after `server`, so it is destroyed first on every way out of main from here on.
    std::optional<demo::DemoTutorServer> tutorServer;
    if (parser.isSet(tutorPortOption)) {
        tutorServer.emplace(parser.value(certsOption), tutor);
        // A tutor that cannot listen ends the whole program, although the platform is already up;
        // returning takes both down.
        if (!tutorServer->isListening())
            return fail(QStringLiteral("demo tutor: ") + tutorServer->errorString());
        std::printf("Demo tutor (AI provider, model %s) on %s%s\n", demo::DemoTutor::modelName,
            qPrintable(tutorServer->baseURL()), tutor.key.isEmpty() ? "" : " (key from --tutor-key-file)");
    }
    std::printf("Start the app with VARNEL_PLATFORM_HOST=127.0.0.1:%d after trusting the authority (see README.md).\n",
        server.port());
    std::printf("Ctrl-C stops the server.\n");
    // Output to a pipe or file is buffered in blocks. Without the flush, a script waiting for
    // these lines would see nothing while main sleeps below.
    std::fflush(stdout);

    int received = 0;
    // There is no Qt event loop: the main thread sleeps here while other threads answer requests.
    // sigwait needs the signals blocked, as done at the top. Which of the two arrived makes no
    // difference, so `received` is not looked at.
    sigwait(&stopSignals, &received);
    // Both servers are stopped explicitly, the tutor first, before the destructors run.
    if (tutorServer)
        tutorServer->stop();
    server.stop();
    return 0;
}
