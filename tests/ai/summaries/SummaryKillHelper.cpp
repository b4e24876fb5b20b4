// Child process of the summary job kill test, over one AI support root and one deck.
//
// "plan": plans a concise job over the whole deck (two pages a batch) in the test conversation,
// saves its file and prints "P <batches>".
// "run <n>": resumes the conversation's job against <base URL>/run/<n>/v1, so the server tells
// the requests of each run apart, and prints "R" as the job starts; when the run ends by
// itself it waits for the job's saves and prints "E <state>". With nothing to resume it prints "N".
//
// Usage: ai_summary_kill_helper <support root> <deck PDF> <server URL> <authority PEM> plan|run <n>

#include "SummaryJobSamples.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/JobState.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "core/HttpClient.h"
#include "study/viewer/AIStudyContext.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QPdfDocument>
#include <QSslCertificate>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const QString deckFingerprint = QStringLiteral("00112233445566778899aabbccddeeff");
const QString apiKey = QStringLiteral("sk-kill-test-123456");

void say(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), size_t(text.size())) != ssize_t(text.size()))
        std::_Exit(3);
}

std::unique_ptr<study::AIStudyContext> openDeck(const QString &path, const QString &cachesRoot)
{
    study::ComponentStudyContext lernit;
    lernit.lernitID = 120;
    lernit.lernitTitle = QStringLiteral("Algorithms");
    lernit.courseID = 3;
    lernit.courseTitle = QStringLiteral("Computing");
    catalogue::LernitComponent component;
    component.id = 7;
    component.title = QStringLiteral("Sorting");
    component.type = QStringLiteral("pdf");
    auto context = std::make_unique<study::AIStudyContext>(lernit, component);
    auto document = std::make_shared<QPdfDocument>();
    document->load(path);
    const std::shared_ptr<ai::grounding::PdfStructure> structure = ai::grounding::PdfStructure::fromFile(path);
    context->setExtractorFactory([structure, cachesRoot](std::shared_ptr<QPdfDocument> opened,
                                     QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        return ai::grounding::SourceExtractor::create(std::move(opened), std::move(cacheKey), structure, cachesRoot);
    });
    context->setDocument(document, deckFingerprint);
    context->setPageCount(document->pageCount());
    return context;
}

// The test provider at this run's own address, with its key in this process's memory and the
// learner's consent to its host.
std::optional<ai::AIConnection> connect(ai::AIConnectionStore &connections, const QUrl &baseURL)
{
    ai::AIConnection connection;
    connection.id = QUuid(QStringLiteral("{6f1c0c52-6c53-4d4b-9d1c-0d7b7b0f8a11}"));
    connection.name = QStringLiteral("Test provider");
    connection.wireProtocol = ai::AIWireProtocol::openAIChat;
    connection.authStyle = ai::AIAuthStyle::bearer;
    connection.baseURL = baseURL;
    connection.defaultModel = QStringLiteral("gpt-test");
    if (!connections.save(connection, apiKey, {}).ok())
        return std::nullopt;
    connections.recordDestinationConsent(connection.id);
    return connections.connection(connection.id);
}

QCoro::Task<> plan(ai::AIServices &services, ai::AIConnection connection, study::AIStudyContext *context)
{
    ai::summaries::JobLimits limits = ai::summaries::JobLimits::standard();
    limits.maxPagesPerBatch = 2;
    const std::optional<ai::summaries::SummaryPlan> planned
        = co_await services.jobs().plan(1, 999, ai::practice::SummaryStyle::concise, connection,
            ai::AIModelTier::everyday, context, summary_test::conversationID, limits);
    if (!planned || planned->refused
        || !ai::summaries::jobfiles::save(services.jobs().directory(), planned->job).ok()) {
        say("F");
        std::_Exit(4);
    }
    say("P " + QByteArray::number(planned->job.batches.size()));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    const QString supportRoot = QString::fromLocal8Bit(argv[1]);
    const QString deckPath = QString::fromLocal8Bit(argv[2]);
    const QString serverURL = QString::fromLocal8Bit(argv[3]);
    const QString authority = QString::fromLocal8Bit(argv[4]);
    const QByteArray mode = argv[5];
    const QString run = argc > 6 ? QString::fromLocal8Bit(argv[6]) : QStringLiteral("0");

    // Only the test authority: loading the system's would take most of a short run.
    core::HttpClient::setSystemAuthoritiesForThisProcess(core::SystemAuthorities::Left);
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(QSslCertificate::fromPath(authority));
    const QString cachesRoot = supportRoot + QStringLiteral("/caches");
    ai::AIServices::Parts parts;
    parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
    parts.transport = &transport;
    parts.supportRoot = supportRoot;
    parts.cachesRoot = cachesRoot;
    ai::AIServices services(std::move(parts));
    const std::unique_ptr<study::AIStudyContext> context = openDeck(deckPath, cachesRoot);
    const std::optional<ai::AIConnection> connection
        = connect(services.connections(), QUrl(serverURL + QStringLiteral("/run/") + run + QStringLiteral("/v1")));
    if (!connection)
        return 2;

    ai::summaries::SummaryJobRunner &runner = services.jobs();
    if (mode == "plan") {
        QCoro::Task<> planning = plan(services, *connection, context.get());
        return app.exec();
    }
    const QList<ai::summaries::SummaryJob> resumable = runner.resumableJobs(summary_test::conversationID);
    if (resumable.isEmpty()) {
        say("N");
        return 0;
    }
    QObject::connect(&runner, &ai::summaries::SummaryJobRunner::isRunningChanged, &app, [&runner] {
        if (runner.isRunning())
            return;
        runner.waitForWrites();
        say("E " + (runner.job() ? ai::summaries::rawValue(runner.job()->state).toUtf8() : QByteArray("none")));
        // Gone at once, as a kill would leave: what the test judges is in the files, and Qt's
        // teardown of the connections it keeps alive on its own thread is no part of it (at exit it
        // sometimes leaves their TLS state unfreed).
        std::_Exit(0);
    });
    // Said first: a job whose summary is already in the conversation ends inside start().
    say("R");
    runner.start(resumable.first(), context.get(), &services.conversations());
    return app.exec();
}
