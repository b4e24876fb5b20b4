// A deck summary of a 500-page deck end to end: planned with the plan sheet's limits, then run
// through the real AI client against a provider on the HTTPS test server (loopback, in this
// process) that answers at once: map replies written from the SOURCE markers, a short summary for
// the reduce. Prints beside their goals: the run's wall time, the job file writes per map wave
// (counted with inotify by the temporary file each atomic write makes; goal one), the peak RSS of
// the process, server included (goal 300 MB), and the GUI thread's longest block between two
// turns of its event loop, with where the run stood when it ended (goal one 16.7 ms frame).
//
// Run: QT_QPA_PLATFORM=offscreen build-bench/bench/summary_job_bench [pages]

#include "BenchDeck.h"
#include "BenchFigures.h"
#include "ProcessMemory.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIJson.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "support/HttpsTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>
#include <regex>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using ai::summaries::SummaryBatch;
using ai::summaries::SummaryJob;
using ai::summaries::SummaryJobRunner;

// Counts the writes into one folder by the temporary files they create (each atomic write makes
// one of its own name). Renames into place would not do: the kernel merges unread events that
// name the same file, and every save of a job renames onto the same name.
class WriteCounter
{
public:
    explicit WriteCounter(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (!core::ensurePrivateDirectory(folder).ok())
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE);
    }
    ~WriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;

    // Writes of files named `fileName` since the last call.
    int take(const QByteArray &fileName)
    {
        if (m_fd < 0)
            return -1;
        alignas(inotify_event) std::array<char, 64 * 1024> buffer {};
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
                if (event->len > 0 && core::isTemporaryFileName(QFile::decodeName(event->name)))
                    m_created << QByteArray(event->name);
                offset += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        const QByteArray prefix = '.' + fileName + '.';
        const qsizetype writes = std::count_if(
            m_created.cbegin(), m_created.cend(), [&](const QByteArray &name) { return name.startsWith(prefix); });
        m_created.removeIf([&](const QByteArray &name) { return name.startsWith(prefix); });
        return int(writes);
    }

private:
    int m_fd;
    QList<QByteArray> m_created;
};

// One streamed chat completion holding `text` (no line breaks or quotes to escape but "\n").
std::string chatStream(const std::string &text)
{
    return "data: "
           "{\"id\":\"r1\",\"model\":\"model\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\"}}]}\n\n"
           "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\""
        + text
        + "\"},\"finish_reason\":null}]}\n\n"
          "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
          "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":100,\"completion_tokens\":10}}\n\n"
          "data: [DONE]\n\n";
}

// The provider: a note for every SOURCE block of a map request, a short summary for the reduce.
void answer(const httplib::Request &request, httplib::Response &response)
{
    static const std::regex source(R"(SOURCE \[p(\d+)\])");
    std::string text;
    if (request.body.find("Below are page-by-page notes for") != std::string::npos) {
        text = "The deck in short: water moves from root to leaf, see [p1].";
    } else {
        for (auto it = std::sregex_iterator(request.body.begin(), request.body.end(), source);
             it != std::sregex_iterator(); ++it)
            text += "[p" + (*it)[1].str() + "]\\n- Transpiration pulls water up the xylem, point by point.\\n";
    }
    response.set_content(chatStream(text), "text/event-stream");
}

struct Deck
{
    std::shared_ptr<QPdfDocument> document;
    std::unique_ptr<study::AIStudyContext> context;
};

Deck openDeck(const QString &path, const QString &cachesRoot)
{
    Deck deck;
    deck.document = std::make_shared<QPdfDocument>();
    deck.document->load(path);
    const std::shared_ptr<ai::grounding::PdfStructure> structure = ai::grounding::PdfStructure::fromFile(path);
    catalogue::LernitComponent component;
    component.id = 7;
    component.title = QStringLiteral("Deck");
    component.type = QStringLiteral("pdf");
    study::ComponentStudyContext lernit;
    lernit.lernitID = 120;
    lernit.lernitTitle = QStringLiteral("Plant Biology");
    deck.context = std::make_unique<study::AIStudyContext>(lernit, component);
    deck.context->setExtractorFactory([structure, cachesRoot](std::shared_ptr<QPdfDocument> opened,
                                          QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        return ai::grounding::SourceExtractor::create(std::move(opened), std::move(cacheKey), structure, cachesRoot);
    });
    deck.context->setDocument(deck.document, QStringLiteral("0123456789abcdef0123456789abcdef"));
    deck.context->setPageCount(deck.document->pageCount());
    return deck;
}

struct Block
{
    double ms = 0;
    QString endedIn; // the runner's phase and job state when the longest block ended
};

struct Blocks
{
    Block longest;
    Block mapPhase; // the longest that ended while the job was in its map waves
};

// bench::longestBlockUntil, also telling where the run stood when its longest blocks ended.
Blocks longestBlocksUntil(QElapsedTimer &block, const bool &done, const SummaryJobRunner &runner)
{
    Blocks longest;
    const auto measure = [&] {
        const double ms = double(block.nsecsElapsed()) / 1e6;
        const bool mapPhase = runner.job() && runner.job()->state == ai::summaries::JobState::running;
        for (Block *kept : {&longest.longest, mapPhase ? &longest.mapPhase : nullptr}) {
            if (!kept || ms <= kept->ms)
                continue;
            kept->ms = ms;
            kept->endedIn
                = QStringLiteral("phase \"%1\", job %2")
                      .arg(runner.phase(),
                          runner.job() ? ai::summaries::rawValue(runner.job()->state) : QStringLiteral("none"));
        }
        block.restart();
    };
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, measure);
    ticker.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    measure();
    return longest;
}

QCoro::Task<> planJob(SummaryJobRunner *runner, ai::AIConnection connection, QPointer<study::AIStudyContext> context,
    int last, QUuid conversationID, std::optional<SummaryJob> *job, bool *done)
{
    const std::optional<SummaryJobRunner::Plan> plan
        = co_await runner->plan(1, last, ai::practice::SummaryStyle::concise, connection, ai::AIModelTier::everyday,
            context, conversationID, ai::summaries::JobLimits::standard());
    if (plan && !plan->refused)
        *job = plan->job;
    *done = true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int pageCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deck.pdf"));
    if (!bench::writeLectureDeck(path, pageCount))
        return 1;

    test::HttpsTestServer server;
    server.server().Post("/v1/chat/completions", &answer);
    core::HttpClient::setSystemAuthoritiesForThisProcess(core::SystemAuthorities::Left);
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(server.authorities());
    ai::AIServices::Parts parts;
    parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
    parts.transport = &transport;
    parts.supportRoot = folder.filePath(QStringLiteral("support"));
    parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
    ai::AIServices services(std::move(parts));
    const QString caches = folder.filePath(QStringLiteral("caches"));
    Deck deck = openDeck(path, caches);

    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Bench provider");
    connection.wireProtocol = ai::AIWireProtocol::openAIChat;
    connection.authStyle = ai::AIAuthStyle::bearer;
    connection.baseURL = server.url(QStringLiteral("/v1"));
    connection.defaultModel = QStringLiteral("model");
    if (!services.connections().save(connection, QStringLiteral("sk-bench-123456"), {}).ok())
        return 1;
    services.connections().recordDestinationConsent(connection.id);
    connection = *services.connections().connection(connection.id);

    SummaryJobRunner &runner = services.jobs();
    const QUuid conversationID = QUuid::createUuid();
    std::optional<SummaryJob> job;
    bool planned = false;
    QElapsedTimer planWall;
    planWall.start();
    QCoro::Task<> planning
        = planJob(&runner, connection, deck.context.get(), pageCount, conversationID, &job, &planned);
    while (!planned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double planMs = double(planWall.nsecsElapsed()) / 1e6;
    if (!job) {
        std::fprintf(stderr, "planning failed\n");
        return 1;
    }

    // Waves: each publication that marks batches running opens one.
    int waves = 0;
    QObject::connect(&runner, &SummaryJobRunner::jobChanged, [&runner, &waves, wasRunning = false]() mutable {
        const bool running = runner.job()
            && std::any_of(runner.job()->batches.cbegin(), runner.job()->batches.cend(),
                [](const SummaryBatch &batch) { return batch.state == SummaryBatch::State::running; });
        waves += running && !wasRunning;
        wasRunning = running;
    });
    WriteCounter jobWrites(ai::summaries::jobfiles::conversationFolder(runner.directory(), conversationID));
    WriteCounter conversationWrites(QDir(runner.directory()).filePath(QStringLiteral("conversations")));

    bool done = false;
    QObject::connect(&runner, &SummaryJobRunner::isRunningChanged, [&runner, &done] { done = !runner.isRunning(); });
    QElapsedTimer wall;
    QElapsedTimer block;
    const double cpuStart = bench::threadCpuMilliseconds();
    wall.start();
    block.start();
    runner.start(*job, deck.context.get(), &services.conversations());
    const Blocks blocks = longestBlocksUntil(block, done, runner);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuMs = bench::threadCpuMilliseconds() - cpuStart;
    runner.waitForWrites();
    const int jobFileWrites = jobWrites.take(ai::aijson::uuidText(job->id).toUtf8() + ".json");
    const int conversationFileWrites = conversationWrites.take(ai::aijson::uuidText(conversationID).toUtf8() + ".json");
    const int indexWrites = conversationWrites.take("index.json");
    const qint64 peakKiB = bench::statusKiB("VmHWM");

    const SummaryJob &finished = *runner.job();
    const qsizetype summarised = finished.pagesWith(ai::summaries::PageCoverage::summarised).size();
    std::printf("deck summary of %d pages: %lld batches, %lld requests, %lld pages summarised, job %s, phase \"%s\"\n",
        pageCount, static_cast<long long>(finished.batches.size()), static_cast<long long>(finished.requestsMade),
        static_cast<long long>(summarised), qPrintable(ai::summaries::rawValue(finished.state)),
        qPrintable(runner.phase()));
    std::printf("planning (cold, every page read)   %8.1f ms wall\n", planMs);
    std::printf("run, start to finish               %8.1f ms wall %8.1f ms GUI CPU\n", wallMs, cpuMs);
    // One save at the start and one at the finish; the rest are the waves'.
    const int waveWrites = jobFileWrites - 2;
    std::printf("job file writes                    %8d in all, %d waves: %.2f per wave   (goal 1 per wave)\n",
        jobFileWrites, waves, waves > 0 ? double(waveWrites) / waves : 0.0);
    std::printf("conversation file writes           %8d, and %d of the conversation index\n", conversationFileWrites,
        indexWrites);
    std::printf("peak RSS                           %8.1f MB   (goal 300 MB)\n", double(peakKiB) / 1024);
    std::printf("longest GUI-thread block           %8.1f ms   (goal 16.7 ms), ended in %s\n", blocks.longest.ms,
        qPrintable(blocks.longest.endedIn));
    std::printf("  of them in the map waves         %8.1f ms   (goal 16.7 ms)\n", blocks.mapPhase.ms);
    server.stop();
    return 0;
}
