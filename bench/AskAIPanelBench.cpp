// The Ask-AI panel as the app builds it, offscreen, over the real AI services (a Chat Completions
// provider on the HTTPS test server over loopback), a real 300-page deck in a real study context and
// the learning store, all in a temporary folder:
//   (b) a 200-message conversation: panel construction to first paint, scrolling the list from the
//       bottom to the top a step at a time (the worst step), and the peak resident memory;
//   (c) the source tray with pages 1-300 attached, redrawn once the pages were read;
//   (d) the longest GUI-thread stall while a page is read on this device, beside the tesseract
//       command reading the same page picture;
//   (a) a 30,000-character answer with 200 formulas streamed into the panel in 120-character
//       deltas: the GUI-thread cost of each delta (store publication, list, card, layout, paint)
//       beside AIMessageView alone on the same texts; first token and last byte to paint.
// Each figure is printed beside its goal.
//
//   ask_ai_panel_bench        (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "GuiBlocks.h"
#include "ProcessMemory.h"
#include "StreamedAnswer.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversation.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TextRecognizer.h"
#include "ai/panel/AIMessageView.h"
#include "ai/panel/AIReachability.h"
#include "ai/panel/AskAIPanel.h"
#include "ai/panel/AskAIPanelTexts.h"
#include "ai/panel/MessageList.h"
#include "ai/panel/PageReading.h"
#include "ai/panel/SourceTray.h"
#include "ai/services/AIServices.h"
#include "learning/LearningStore.h"
#include "study/viewer/AIStudyContext.h"
#include "support/HttpsTestServer.h"
#include "support/TestPdf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int deckPages = 300;
// Counted from 1, as the study context and the menu texts count pages; calls on the PDF document
// take one less.
constexpr int scannedPage = 150;
constexpr double frameMilliseconds = 16.0;

// The default end is evaluated at each call, so leaving it out means "until now". The clock is
// steady, so a change of the system time cannot bend a figure.
double msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Takes the value at index size times p of a sorted copy, held to the last one: of 50 values, p
// 0.95 picks index 47. The list must not be empty.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

// Keeps the GUI thread's events running until the condition holds or the time is up. It does not
// report which of the two happened, so callers look at the state themselves. With a condition that
// is never true it is a plain wait during which the panel goes on working.
void spin(const std::function<bool()> &until, int timeoutMs = 120'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!until() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Counts paints of a widget and its children, and notes when the first one came.
class PaintWatch : public QObject
{
public:
    // An event filter on the application sees the events of all widgets, so children made after
    // this point are covered without being registered. The root is used in every check and must
    // outlive the watch.
    explicit PaintWatch(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    std::optional<Clock::time_point> first;
    Clock::time_point last;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is tested first because this runs for every event of the application. A filter
        // is called before the widget handles the event, so the times noted are those at which a
        // paint begins.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && (watched == m_root || m_root->isAncestorOf(static_cast<QWidget *>(watched)))) {
            ++paints;
            last = Clock::now();
            if (!first)
                first = last;
        }
        // Never swallows the event; the widget still has to paint.
        return false;
    }

private:
    QWidget *m_root;
};

// Holds everything the four measurements share. Members are destroyed in reverse order, so the
// panel goes before the reachability, learning store, study context and services it holds bare
// pointers to, and the services go before the transport they point to.
struct Bench
{
    QTemporaryDir root;
    test::HttpsTestServer server;
    ai::AITransport transport;
    std::unique_ptr<ai::AIServices> services;
    std::unique_ptr<study::AIStudyContext> study;
    std::shared_ptr<QPdfDocument> document;
    std::unique_ptr<learning::LearningStore> learning;
    std::unique_ptr<ai::panel::AIReachability> reachability;
    std::unique_ptr<ai::panel::AskAIPanel> panel;
    ai::AIConnection connection;

    // Guards events, which the GUI thread replaces and the server's handler copies.
    std::mutex mutex;
    std::vector<std::string> events;
    std::chrono::milliseconds delay {20};
    // Written by the handler and read by the GUI thread, hence atomic. They hold raw ticks of the
    // steady clock, and zero means that the moment has not come yet.
    std::atomic<Clock::time_point::rep> firstContentSent {0};
    std::atomic<Clock::time_point::rep> lastByteSent {0};

    // Builds the parts in the order they depend on each other: server and transport, services with
    // a saved connection, deck and study context, learning store, reachability. It returns false
    // if the connection, the deck or the route table cannot be written. The panel is left to
    // makePanel(), so that its construction can be timed.
    bool setUp()
    {
        // The test server has its own certificate authorities, and the client has to accept them
        // before its first HTTPS request.
        transport.httpClient().addTrustedAuthorities(server.authorities());
        // The pattern matches every path, so whatever address the provider derives from the base
        // URL gets the same stream.
        server.server().Post(".*", [this](const httplib::Request &, httplib::Response &response) {
            std::vector<std::string> body;
            {
                // The lock is held only for the copy. Streaming then works on that copy, and the
                // list can be replaced while an answer is still going out.
                const std::lock_guard lock(mutex);
                body = events;
            }
            // The provider is called again and again, and index, kept in the mutable lambda,
            // remembers the next event. Each call waits for the delay and then sends one event;
            // with an empty list the first call ends the response.
            response.set_chunked_content_provider(
                "text/event-stream", [this, body, index = size_t(0)](size_t, httplib::DataSink &sink) mutable {
                    if (index == body.size()) {
                        // Reached on the call after the last event was written, so the stamp comes
                        // just after that write and before the stream is closed.
                        lastByteSent = Clock::now().time_since_epoch().count();
                        sink.done();
                        return true;
                    }
                    // A pause that reports false ends the response early, and lastByteSent then
                    // stays unset.
                    if (!server.pause(delay))
                        return false;
                    // Index 1 is the second event, taken as the first that carries text. The stamp
                    // is set after the pause and before the write, so the pause does not count
                    // towards the time to paint.
                    if (index == 1)
                        firstContentSent = Clock::now().time_since_epoch().count();
                    const std::string &event = body[index++];
                    return sink.write(event.data(), event.size());
                });
        });

        ai::AIServices::Parts parts;
        // The key is held in memory, and the support and cache folders lie in the temporary
        // folder, so a run leaves nothing in the user's own data.
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        parts.transport = &transport;
        parts.supportRoot = root.filePath(QStringLiteral("support"));
        parts.cachesRoot = root.filePath(QStringLiteral("caches"));
        services = std::make_unique<ai::AIServices>(std::move(parts));
        connection.id = QUuid::createUuid();
        connection.name = QStringLiteral("Bench");
        connection.wireProtocol = ai::AIWireProtocol::openAIChat;
        connection.authStyle = ai::AIAuthStyle::bearer;
        connection.baseURL = server.url(QStringLiteral("/v1"));
        connection.defaultModel = QStringLiteral("m-bench");
        connection.parameters.maxOutputTokens = 8192;
        if (!services->connections().save(connection, QStringLiteral("sk-bench-123456"), {}).ok()) {
            std::fprintf(stderr, "could not save the connection\n");
            return false;
        }
        // Consent is recorded under the connection's id, so the connection is saved first.
        services->connections().recordDestinationConsent(connection.id);

        // 300 pages of slide text; one page whose words only a picture holds, for reading on the device.
        const QString path = root.filePath(QStringLiteral("deck.pdf"));
        test::TestPdf::Deck pdf;
        for (int page = 1; page <= deckPages; ++page) {
            test::TestPdf::DeckPage slide;
            if (page == scannedPage) {
                slide.printedLines = {QStringLiteral("Chlorophyll absorbs red light and releases oxygen"),
                    QStringLiteral("in the thylakoid membranes of the leaf")};
            } else {
                // The page number is written into the first and the last line, so no two pages
                // have the same text.
                slide.lines = {QStringLiteral("Lecture %1: sorting by merging halves").arg(page),
                    QStringLiteral("The merge step takes the smaller head element at every step"),
                    QStringLiteral("and costs O(n log n) comparisons over the whole input %1.").arg(page)};
            }
            pdf.pages << slide;
        }
        if (!test::TestPdf::writeDeck(path, pdf)) {
            std::fprintf(stderr, "could not write the deck\n");
            return false;
        }
        study::ComponentStudyContext lernit;
        lernit.lernitID = 120;
        lernit.lernitTitle = QStringLiteral("Algorithms");
        catalogue::LernitComponent component;
        component.id = 7;
        component.title = QStringLiteral("Sorting");
        component.type = QStringLiteral("pdf");
        study = std::make_unique<study::AIStudyContext>(lernit, component);
        const QString caches = root.filePath(QStringLiteral("deck-caches"));
        const std::shared_ptr<ai::grounding::PdfStructure> structure = ai::grounding::PdfStructure::fromFile(path);
        // The factory outlives this function inside the study context, so it captures the
        // structure and the cache path by value. The structure is read from the file once and
        // shared by every extractor made here. The document parameter hides the member of the same
        // name.
        study->setExtractorFactory([structure, caches](std::shared_ptr<QPdfDocument> document,
                                       QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
            return ai::grounding::SourceExtractor::create(std::move(document), std::move(cacheKey), structure, caches);
        });
        document = std::make_shared<QPdfDocument>();
        // Loading from a path is finished when the call returns, so the page count can be read
        // below.
        document->load(path);
        // A fixed key is enough, because the cache folder belongs to this run alone and starts
        // empty.
        study->setDocument(document, QStringLiteral("0123456789abcdef0123456789abcdef"));
        study->setPageCount(document->pageCount());
        study->setCurrentPage(2);

        learning = std::make_unique<learning::LearningStore>(root.filePath(QStringLiteral("learning")));
        bool loaded = false;
        // The store and the flag are passed as arguments, not captured: a coroutine copies its
        // arguments into its own frame, while captures would stay behind in the lambda object. The
        // flag is a local of setUp(), which waits for it below.
        auto load = [](learning::LearningStore *store, bool *done) -> QCoro::Task<> {
            co_await store->whenLoaded();
            *done = true;
        };
        QCoro::Task<> loading = load(learning.get(), &loaded);
        spin([&] { return loaded; });

        const QString routes = root.filePath(QStringLiteral("route"));
        QFile table(routes);
        if (!table.open(QIODevice::WriteOnly))
            return false;
        // One row in the layout of the Linux route table, with destination and mask zero, which
        // makes it a default route. Reachability is judged from this file, so the state of the
        // machine's real network does not change the run.
        table.write("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                    "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
        // QFile buffers what is written, so the file is closed before the reachability object is
        // made to read it.
        table.close();
        ai::panel::AIReachability::Options options;
        options.source = ai::panel::AIReachability::Source::RouteTables;
        options.routeTables.ipv4 = routes;
        // Nothing is written at this path, so the IPv4 table is the only one supplied.
        options.routeTables.ipv6 = root.filePath(QStringLiteral("ipv6_route"));
        reachability = std::make_unique<ai::panel::AIReachability>(options);
        return true;
    }

    // Replaces the bench's panel and returns it unshown, so the caller decides when it first
    // paints. The reference holds until the next makePanel() or reset. The new panel is
    // constructed before an old one is destroyed; a caller that wants only one alive at a time
    // resets the old one first, as streaming() does.
    ai::panel::AskAIPanel &makePanel()
    {
        ai::panel::AskAIPanel::Inputs inputs;
        inputs.study = study.get();
        inputs.learningStore = learning.get();
        inputs.services = services.get();
        inputs.reachability = reachability.get();
        inputs.onClose = [] {};
        panel = std::make_unique<ai::panel::AskAIPanel>(std::move(inputs));
        panel->resize(400, 760);
        return *panel;
    }

    // Writes the conversation as a file where the store keeps its own and then opens it by id, so
    // the 200 messages come in the way a saved conversation does and none has to be sent. If the
    // write fails, a line goes to stderr and the run goes on.
    void openLongConversation()
    {
        ai::conversations::AIConversation conversation;
        conversation.id = QUuid::createUuid();
        conversation.title = QStringLiteral("Long");
        // Taken from the same study context the panel is built on.
        conversation.scope = ai::grounding::scope(*study);
        conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc();
        conversation.messages
            = bench::longConversationMessages(200, deckPages, connection.id, connection.name, connection.defaultModel);
        auto &store = services->conversations();
        const auto json = conversation.toJson();
        // The JSON is dereferenced only when ok() held, because the second test is skipped
        // otherwise.
        if (!json.ok() || !ai::AIFileStore::writeFile(store.conversationPath(conversation.id), *json).ok())
            std::fprintf(stderr, "could not write the conversation\n");
        store.openConversation(conversation.id);
    }
};

// Times the panel with the long conversation already opened in the store, then walks the list from
// bottom to top. The panel it makes stays in the bench, and pageRead() and trayRedraw() go on
// using it.
void longConversation(Bench &bench)
{
    bench.openLongConversation();
    const auto start = Clock::now();
    ai::panel::AskAIPanel &panel = bench.makePanel();
    PaintWatch paints(&panel);
    panel.show();
    spin([&] { return paints.first.has_value(); });
    // Minus one is printed if no paint came before spin() gave up.
    const double toFirstPaint = paints.first ? msSince(start, *paints.first) : -1;
    // Lets work that follows the first paint finish, so it does not fall into the first scroll
    // steps.
    spin([&] { return false; }, 200);

    ai::panel::MessageList *list = panel.messageList();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    std::vector<double> steps;
    const int step = 120; // about three wheel notches
    while (bar->value() > bar->minimum()) {
        const auto before = Clock::now();
        // The last step is cut short at the top: with a minimum of 0, a value of 70 would go to
        // -50 and is held at 0.
        bar->setValue(std::max(bar->minimum(), bar->value() - step));
        // Rows that come into view may ask for a new layout. Delivering those requests before the
        // repaint puts their cost into the step that caused it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list->viewport()->repaint();
        steps.push_back(msSince(before));
        // The scroll range can change as rows are laid out, so the number of steps is capped to
        // make sure that the walk ends.
        if (steps.size() > 20'000)
            break;
    }
    std::printf("(b) 200-message conversation, %d-page deck, panel 400x760\n", deckPages);
    std::printf("    open to first paint        %8.2f ms   (goal: under 500 ms)\n", toFirstPaint);
    std::printf("    scrolling, %zu steps of %d px: p50 %6.2f ms  p95 %6.2f ms  worst %6.2f ms   (goal: worst under "
                "%.0f ms)\n",
        steps.size(), step, bench::median(steps), percentile(steps, 0.95),
        *std::max_element(steps.begin(), steps.end()), frameMilliseconds);
    std::printf(
        "    rows built after the walk  %lld of %lld\n", qlonglong(list->builtRowCount()), qlonglong(list->rowCount()));
    // VmHWM is the highest resident size of the whole process so far, set-up included. It is read
    // here so that the later measurements cannot raise it. The value is in KiB: 204,800 prints as
    // 200.0.
    std::printf(
        "    peak RSS                   %8.1f MB  (goal: under 300 MB)\n", double(bench::statusKiB("VmHWM")) / 1024.0);
}

// Attaches the whole deck through the panel's own range sheet, as a user would, then times the
// tray alone and after it the whole panel. It needs the panel left by longConversation().
void trayRedraw(Bench &bench)
{
    ai::panel::AskAIPanel &panel = *bench.panel;
    bench.services->conversations().newConversation(ai::grounding::scope(*bench.study));
    spin([&] { return false; }, 100);
    panel.openPageRange();
    QWidget *sheet = panel.openSheet();
    auto *from = sheet ? sheet->findChild<QSpinBox *>(QStringLiteral("ai-range-from")) : nullptr;
    auto *to = sheet ? sheet->findChild<QSpinBox *>(QStringLiteral("ai-range-to")) : nullptr;
    auto *attach = sheet ? sheet->findChild<QAbstractButton *>(QStringLiteral("ai-range-attach")) : nullptr;
    // Also covers a sheet that did not open, since the three pointers are then null.
    if (!from || !to || !attach) {
        std::printf("(c) the page-range sheet did not open\n");
        return;
    }
    from->setValue(1);
    to->setValue(deckPages);
    const auto attachStart = Clock::now();
    attach->click();
    // click() runs its slots before it returns, so this figure holds the work done inside the
    // click. Whatever the click posts for later runs in the wait below and is not in it.
    const double firstRedraw = msSince(attachStart);
    spin([&] { return false; }, 100);

    ai::panel::SourceTray *tray = panel.tray();
    std::vector<double> redraws;
    qint64 estimate = 0;
    for (int i = 0; i < 100; ++i) {
        const auto before = Clock::now();
        // The token estimate is worked out afresh in every round, so its cost over 300 pages is
        // part of the redraw figure.
        estimate = panel.estimatedTokens();
        tray->setSources(
            panel.currentAttachments(), panel.sources().followsPage, panel.sources().pinnedPage.has_value(), estimate);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        tray->repaint();
        redraws.push_back(msSince(before));
    }
    std::vector<double> refreshes;
    // Each round changes the pin, so there is always something new to show. The number of rounds
    // is even, which leaves the pin as it was found.
    for (int i = 0; i < 50; ++i) {
        const auto before = Clock::now();
        panel.togglePinnedPage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        panel.repaint();
        refreshes.push_back(msSince(before));
    }
    std::printf("(c) source tray with pages 1-%d attached (estimate %lld tokens)\n", deckPages, qlonglong(estimate));
    std::printf("    attach (pages read the first time) %8.2f ms\n", firstRedraw);
    std::printf("    tray redraw once read: p50 %6.3f ms  p95 %6.3f ms  max %6.3f ms   (goal: under 2 ms)\n",
        bench::median(redraws), percentile(redraws, 0.95), *std::max_element(redraws.begin(), redraws.end()));
    std::printf("    whole panel redraw after a tray change: p50 %6.2f ms  p95 %6.2f ms\n", bench::median(refreshes),
        percentile(refreshes, 0.95));
}

// The tesseract command on the page drawn as the reading draws it (longer side 2200 px, JPEG at
// quality 80), with the recogniser's engine (LSTM only, one OpenMP thread); below zero when missing.
double tesseractCommandMilliseconds(Bench &bench, const QString &language)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (tool.isEmpty())
        return -1;
    const QSizeF points = bench.document->pagePointSize(scannedPage - 1);
    // Scales the page so that its longer side has the reading's length and the proportions stay:
    // 595 by 842 points become 1555 by 2200 pixels.
    const QSize size = (points * (ai::panel::pageReadingLongSide / std::max(points.width(), points.height()))).toSize();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The page is drawn over white because JPEG has no transparency. The inner block ends the
        // painter before the picture is saved.
        QPainter painter(&picture);
        painter.drawImage(0, 0, bench.document->render(scannedPage - 1, size));
    }
    const QString file = bench.root.filePath(QStringLiteral("page.jpg"));
    picture.save(file, "JPEG", 80);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // Starts from the full system environment and adds one variable, so settings that the command
    // may need, such as where its language data lies, stay in force.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The "-" in place of an output name sends the text to standard output, so no result file is
    // written.
    process.start(tool,
        {file, QStringLiteral("-"), QStringLiteral("-l"), language, QStringLiteral("--oem"), QStringLiteral("1")});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Starts the reading from the panel's source menu and measures how long the GUI thread was held up
// until it ended. It uses the panel made by longConversation() and leaves the study on the scanned
// page.
void pageRead(Bench &bench)
{
    ai::panel::AskAIPanel &panel = *bench.panel;
    const QStringList languages = ai::grounding::TextRecognizer::languagesPresent({});
    if (languages.isEmpty()) {
        std::printf("(d) page read on the device: skipped, no Tesseract language data\n");
        return;
    }
    // The menu is searched for the reading of this page, so the page has to be the current one
    // before the menu opens.
    bench.study->setCurrentPage(scannedPage);
    spin([&] { return false; }, 100);
    auto *add = panel.findChild<QAbstractButton *>(QStringLiteral("ai-add-source"));
    add->click();
    QAction *read = nullptr;
    for (QAction *action : panel.addSourceMenu()->actions()) {
        // Ampersands mark keyboard shortcuts in menu texts, so they are removed on both sides
        // before comparing.
        if (action->text().remove(u'&') == ai::panel::panelTexts::readPageOnDevice(scannedPage).remove(u'&'))
            read = action;
    }
    // Closed before the reading starts, so the open menu does not take part in the measurement.
    // The action found above is triggered afterwards and therefore has to survive the closing.
    panel.addSourceMenu()->close();
    if (!read) {
        std::printf("(d) the source menu offers no reading of page %d\n", scannedPage);
        return;
    }
    bool done = false;
    // Asks every millisecond, on the GUI thread, whether the reading is over. It is started only
    // after the trigger, so the idle state before the reading is not mistaken for its end.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] { done = !panel.isReadingPage(); });
    QElapsedTimer block;
    const auto start = Clock::now();
    // Already running when the action is triggered, so GUI work done inside trigger() is on this
    // clock too.
    block.start();
    read->trigger();
    watch.start();
    const double longest = bench::longestBlockUntil(block, done);
    const double readMs = msSince(start);
    // Runs after the reading has ended, so the two do not compete for the processor.
    const double peer = tesseractCommandMilliseconds(bench, languages.first());
    std::printf("(d) page %d read on this device\n", scannedPage);
    std::printf("    longest GUI stall %6.2f ms   (goal: under one %.0f ms frame); read took %7.1f ms", longest,
        frameMilliseconds, readMs);
    if (peer >= 0)
        std::printf("   | tesseract command on the same picture: %7.1f ms\n", peer);
    else
        std::printf("   | tesseract command: missing\n");
}

// Wall times in milliseconds, except that cpu is the GUI thread's processor time averaged over the
// deltas.
struct DeltaFigures
{
    double p50 = 0, p95 = 0, max = 0, cpu = 0;
    size_t count = 0;
};

DeltaFigures figuresOf(const std::vector<double> &deltas, double cpu)
{
    // With no deltas there is no largest element and the average would divide by zero, so all
    // figures stay zero.
    if (deltas.empty())
        return {};
    return {bench::median(deltas), percentile(deltas, 0.95), *std::max_element(deltas.begin(), deltas.end()),
        cpu / double(deltas.size()), deltas.size()};
}

// Sends a question through the panel and times each change of the answer, then feeds the same
// answer to a lone message view. The difference between the two rows of figures is what the store,
// list and panel add.
void streaming(Bench &bench)
{
    int formulas = 0;
    const QString answer = bench::longAnswer(200, &formulas);
    {
        // The server's handler copies the list under the same lock.
        const std::lock_guard lock(bench.mutex);
        bench.events = bench::chatEvents(answer);
    }
    // A fresh panel on a fresh conversation; one pass of the answer through a view first fills the
    // typeset-formula cache that both runs share.
    bench.panel.reset();
    bench.services->conversations().newConversation(ai::grounding::scope(*bench.study));
    {
        ai::conversations::AIMessage warm;
        warm.id = QUuid::createUuid();
        warm.role = ai::AIRole::assistant;
        warm.state = ai::conversations::AIMessageState::Complete;
        warm.text = answer;
        ai::panel::AIMessageView view(warm, std::nullopt, std::nullopt);
        view.resize(376, view.heightForWidth(376));
        view.show();
        view.repaint();
    }
    auto &store = bench.services->conversations();
    std::vector<double> deltas;
    double cpu = 0;
    Clock::time_point deltaStart;
    bool inDelta = false;
    double cpuStart = 0;
    // Connected before the panel's own slots (which the panel connects when it is made) and after
    // them: the first starts the clock, the last draws the panel as the next frame would and stops it.
    QObject started;
    // The receiver is a local object, so this connection ends with the function whose variables
    // the lambda refers to.
    QObject::connect(&store, &ai::conversations::AIConversationStore::messageChanged, &started, [&] {
        deltaStart = Clock::now();
        cpuStart = bench::threadCpuMilliseconds();
        inDelta = true;
    });
    // Back to the page that setUp() chose, since pageRead() may have left the study on the scanned
    // one.
    bench.study->setCurrentPage(2);
    ai::panel::AskAIPanel &panel = bench.makePanel();
    panel.show();
    spin([&] { return false; }, 200);
    std::optional<Clock::time_point> firstTextPainted;
    std::optional<Clock::time_point> endPainted;
    // Counts a delta only when the first slot has opened one, and closes it, so every start is
    // matched by at most one end. The forced layout and repaint stand in for the next frame, and
    // the clock is read once they are done.
    auto end = [&] {
        if (!inDelta)
            return;
        inDelta = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        panel.repaint();
        const auto now = Clock::now();
        deltas.push_back(msSince(deltaStart, now));
        cpu += bench::threadCpuMilliseconds() - cpuStart;
        const auto &conversation = store.currentConversation();
        // The last message is taken to be the answer; with no conversation or no messages the
        // length is zero and nothing counts as painted.
        const qsizetype length
            = conversation && !conversation->messages.isEmpty() ? conversation->messages.last().text.size() : 0;
        if (length > 0 && !firstTextPainted)
            firstTextPainted = now;
        // Noted once, at the first delta that is drawn with the answer no longer in flight.
        if (conversation && !conversation->messages.isEmpty()
            && !ai::conversations::isInFlight(conversation->messages.last().state) && !endPainted)
            endPainted = now;
    };
    // This connection lasts as long as the panel, while the lambda refers to variables of this
    // function. No message may change between the return from here and the reset of the panel,
    // which main does next.
    QObject::connect(&store, &ai::conversations::AIConversationStore::messageChanged, &panel, end);

    panel.setQuestion(QStringLiteral("Derive the least-squares estimate step by step."));
    auto *send = panel.findChild<QAbstractButton *>(QStringLiteral("ai-send"));
    const auto sent = Clock::now();
    send->click();
    // Both conditions are needed: the server's last byte goes out before the client has worked
    // through it, and the store by itself may look idle before the answer has begun.
    spin([&] { return bench.lastByteSent != 0 && !store.isBusy(); });
    spin([&] { return false; }, 300);
    // Taken before the lone view is run, which collects its own list of times.
    const DeltaFigures inPanel = figuresOf(deltas, cpu);
    // Turns the ticks back into points of the same steady clock, so moments on the server's thread
    // can be subtracted from moments on this one.
    const auto firstSent = Clock::time_point(Clock::duration(bench.firstContentSent.load()));
    const auto lastSent = Clock::time_point(Clock::duration(bench.lastByteSent.load()));
    const auto &conversation = store.currentConversation();
    // Markers that cite no source sent are taken out of the finished answer, so the stored text is
    // shorter than the streamed one.
    const bool whole = conversation
        && conversation->messages.last().state == ai::conversations::AIMessageState::Complete
        && conversation->messages.last().text.startsWith(answer.left(100));

    // The same texts through AIMessageView alone, at the width the panel gives its rows.
    ai::conversations::AIMessage message;
    message.id = QUuid::createUuid();
    message.role = ai::AIRole::assistant;
    message.state = ai::conversations::AIMessageState::Streaming;
    message.connectionName = bench.connection.name;
    message.requestedModel = bench.connection.defaultModel;
    ai::panel::AIMessageView view(message, std::nullopt, std::nullopt);
    view.show();
    std::vector<double> alone;
    const double aloneCpuStart = bench::threadCpuMilliseconds();
    const int width = panel.messageList()->viewport()->width();
    // Goes one step past the length so the rest is drawn as well: 300 characters give 120, 240 and
    // 360, the last being the whole text.
    for (qsizetype at = 120; at < answer.size() + 120; at += 120) {
        const auto before = Clock::now();
        message.text = answer.left(at);
        view.setMessage(message, std::nullopt, std::nullopt);
        view.resize(width, view.heightForWidth(width));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.repaint();
        alone.push_back(msSince(before));
    }
    // Processor time is taken over the whole loop and divided by the number of deltas in
    // figuresOf().
    const DeltaFigures viewAlone = figuresOf(alone, bench::threadCpuMilliseconds() - aloneCpuStart);

    // Two of the events are not counted as text deltas.
    std::printf(
        "(a) a %lld-character answer with %d formulas streamed in %zu deltas of 120 characters, %lld ms apart%s\n",
        qlonglong(answer.size()), formulas, bench.events.size() - 2, qlonglong(bench.delay.count()),
        whole ? "" : "  (THE ANSWER DID NOT COMPLETE)");
    std::printf("    %-30s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms  GUI CPU %6.2f ms/delta (%zu)   (goal: p95 under "
                "%.0f ms)\n",
        "through the panel", inPanel.p50, inPanel.p95, inPanel.max, inPanel.cpu, inPanel.count, frameMilliseconds);
    std::printf("    %-30s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms  GUI CPU %6.2f ms/delta (%zu)\n",
        "AIMessageView alone", viewAlone.p50, viewAlone.p95, viewAlone.max, viewAlone.cpu, viewAlone.count);
    // A figure whose start or end was never noted prints as -1.
    std::printf("    Send to first byte of text sent %8.1f ms;  first text sent to painted %8.1f ms   (goal: under "
                "%.0f ms)\n",
        bench.firstContentSent ? msSince(sent, firstSent) : -1.0,
        firstTextPainted && bench.firstContentSent ? msSince(firstSent, *firstTextPainted) : -1.0,
        frameMilliseconds * 2);
    std::printf("    last byte sent to the finished answer painted %8.1f ms   (goal: under %.0f ms)\n",
        bench.lastByteSent && endPainted ? msSince(lastSent, *endPainted) : -1.0, frameMilliseconds * 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Set for every run, whatever the caller's environment says, and before QApplication is
    // constructed, which is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Declared after the application, so its widgets and timers are destroyed while the
    // application still exists.
    Bench bench;
    if (!bench.setUp())
        return 1;
    // Comes first because it makes the panel the next two use, and because its peak memory figure
    // would otherwise include their work.
    longConversation(bench);
    // Before the 300-page range is attached, so the stall is the reading's own.
    pageRead(bench);
    trayRedraw(bench);
    streaming(bench);
    bench.panel.reset();
    // The handler uses the mutex, events and time stamps, which are declared after the server and
    // so destroyed before it. It is stopped while they still exist.
    bench.server.stop();
    return 0;
}
