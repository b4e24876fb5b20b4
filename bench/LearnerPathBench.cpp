// The learner's path through the whole app as main() builds it, offscreen, in temporary folders
// (the learner-path tests' fixture): the OpenID Connect server of tools/oidc and the demo platform
// on loopback, its lecture deck at 300 pages, a 200-message conversation about that deck on file,
// and an instant Chat Completions provider on the HTTPS test server. Driven through the widgets as
// the learner goes: first start, Home, sign-in, Explore and a search, the Lernit page, its deck in
// the viewer, the Ask-AI panel and a streamed 30,000-character answer. It prints
//   - the cold start to the first painted window, and each screen's first paint and the paint that
//     shows its content, beside the benchmark that measures that step alone;
//   - the GUI thread's longest block on each step (goal: none over one 16.7 ms frame);
//   - the peak resident memory over the path (goal: under 300 MB) and the memory once idle after it.
//
//   learner_path_bench        (build in Release; run inside tools/with-test-session.sh, as the
//                              connection's key goes to the keyring)

#include "BenchFigures.h"
#include "GuiBlocks.h"
#include "LearnerPathFixture.h"
#include "ProcessMemory.h"
#include "StreamedAnswer.h"
#include "account/AuthenticationStore.h"
#include "ai/conversations/AIConversation.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/panel/AskAIPanel.h"
#include "ai/panel/MessageList.h"
#include "ai/services/AIServices.h"
#include "app/shell/RootView.h"
#include "study/pdf/views/FittingPDFView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Phase = account::AuthenticationStore::Phase;
constexpr int deckPages = 300;
constexpr int conversationMessages = 200;
constexpr double frameMilliseconds = 1000.0 / 60.0;
// The demo learner is enrolled in it; its first component is the platform's lecture deck.
constexpr qint64 lernitID = 1001;
constexpr qint64 deckComponentID = lernitID * 10 + 1;
constexpr int stepDeadline = 60'000;
// Work a screen defers past its first paint (covers, lazy rows) is caught this long after it.
constexpr int settleMilliseconds = 300;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The moment a widget of interest paints while a condition holds: the first paint of a screen, or
// the first one that shows its content.
class PaintProbe : public QObject
{
public:
    PaintProbe() { qApp->installEventFilter(this); }
    ~PaintProbe() override { qApp->removeEventFilter(this); }

    // `accepts` gets each painted widget while the probe waits.
    void arm(std::function<bool(QWidget *)> accepts)
    {
        m_accepts = std::move(accepts);
        at.reset();
    }
    bool painted() const { return at.has_value(); }
    std::optional<Clock::time_point> at;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !at && m_accepts && watched->isWidgetType()
            && m_accepts(static_cast<QWidget *>(watched)))
            at = Clock::now();
        return false;
    }

private:
    std::function<bool(QWidget *)> m_accepts;
};

// The widget or one of its ancestors is named `name`; that one, else none.
QWidget *namedAncestor(QWidget *widget, const QString &name)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

std::function<bool(QWidget *)> within(const QString &name, std::function<bool(QWidget *)> ready = {})
{
    return [name, ready](QWidget *painted) {
        QWidget *root = namedAncestor(painted, name);
        return root && (!ready || ready(root));
    };
}

struct Figure
{
    const char *what;
    double milliseconds = -1;
    const char *alone; // the benchmark that measures this step by itself
};

struct StepBlock
{
    QString step;
    double longest = 0;
    double wall = 0; // the step's time from its act to its end
    double cpu = 0; // the GUI thread's CPU time in it
};

class PathBench
{
public:
    explicit PathBench(apptest::LearnerPathFixture &path) : path(path) { }

    apptest::LearnerPathFixture &path;
    std::vector<StepBlock> blocks;
    std::vector<Figure> figures;
    QStringList timedOut; // steps whose end did not come: the figures after them may be missing

    // Runs `act` (a click, a keystroke) and turns the event loop until `until` holds, noting the
    // longest time the GUI thread went without a turn, the act's own handling included.
    bool step(const QString &name, const std::function<void()> &act, const std::function<bool()> &until)
    {
        bool done = false;
        bool late = false;
        QElapsedTimer deadline;
        deadline.start();
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            late = deadline.elapsed() > stepDeadline;
            done = late || until();
        });
        const double cpuStart = bench::threadCpuMilliseconds();
        QElapsedTimer block;
        block.start();
        act();
        watch.start();
        const double longest = bench::longestBlockUntil(block, done);
        blocks.push_back(
            {name, longest, double(deadline.nsecsElapsed()) / 1e6, bench::threadCpuMilliseconds() - cpuStart});
        std::fprintf(stderr, "  %-40s %8.1f ms, longest block %6.1f ms%s\n", qPrintable(name),
            double(deadline.nsecsElapsed()) / 1e6, longest, late ? "  TIMED OUT" : "");
        if (late)
            timedOut << name;
        return !late;
    }

    // Turns the event loop for `milliseconds`, noting its longest block under `name`.
    bool idle(const QString &name, int milliseconds)
    {
        QElapsedTimer since;
        since.start();
        return step(
            name, [] {}, [&] { return since.elapsed() >= milliseconds; });
    }

    // The visible widget of that name, once it is there.
    template <class T = QWidget> T *waitFor(const QString &name)
    {
        T *found = nullptr;
        step(
            QStringLiteral("(wait for %1)").arg(name), [] {}, [&] { return (found = path.find<T>(name)) != nullptr; });
        return found;
    }

    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Clicks the sidebar row of a section, as the learner does.
    static void clickSection(app::RootView &root, app::RootView::Section section)
    {
        QListWidget *sidebar = root.sidebar();
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == app::RootView::rawValue(section)) {
                QTest::mouseClick(
                    sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(i)).center());
                return;
            }
        }
    }
};

// Sets VmHWM back to the resident size now, so the peak is the path's; false where the kernel
// does not offer it.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double megabytes(qint64 kib)
{
    return kib < 0 ? -1 : double(kib) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    apptest::LearnerPathFixture path(QString(), deckPages);
    if (!path.ready()) {
        std::fprintf(stderr, "learner_path_bench: %s\n", qPrintable(path.whyNot));
        return 1;
    }
    // The fixture asks for reduced motion, as the tests do; a learner's desktop has it full.
    ui::setMotionPreference(ui::Motion::Full);

    // The provider streams the panel benchmark's answer: 250 deltas 20 ms apart.
    int formulas = 0;
    const QString answerText = bench::longAnswer(200, &formulas);
    const std::vector<std::string> events = bench::chatEvents(answerText);
    std::atomic<Clock::time_point::rep> firstContentSent {0};
    std::atomic<Clock::time_point::rep> lastByteSent {0};
    test::HttpsTestServer &provider = path.provider();
    provider.server().Post(".*", [&](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider(
            "text/event-stream", [&, index = size_t(0)](size_t, httplib::DataSink &sink) mutable {
                if (index == events.size()) {
                    lastByteSent = Clock::now().time_since_epoch().count();
                    sink.done();
                    return true;
                }
                if (!provider.pause(std::chrono::milliseconds(20)))
                    return false;
                if (index == 1)
                    firstContentSent = Clock::now().time_since_epoch().count();
                const std::string &event = events[index++];
                return sink.write(event.data(), event.size());
            });
    });

    PathBench run(path);
    PaintProbe first;
    PaintProbe content;
    const bool peakReset = resetPeakMemory();
    const qint64 rssBefore = bench::statusKiB("VmRSS");

    // Cold start: the app made as main() makes it, to the first paint of its window. The block of
    // this step is the start itself, before any window shows.
    first.arm([](QWidget *painted) { return qobject_cast<app::MainWindow *>(painted->window()) != nullptr; });
    const auto startAt = Clock::now();
    run.step(
        QStringLiteral("start"), [&] { path.startApp(); }, [&] { return first.painted(); });
    run.figures.push_back({"cold start to the first painted window", first.at ? msSince(startAt, *first.at) : -1,
        "catalogue_cold_start_bench (the catalogue store alone, 10,000 Lernits)"});
    auto *root = run.waitFor<app::RootView>(QStringLiteral("root-view"));
    run.waitFor(QStringLiteral("welcome-browse-button"));
    run.idle(QStringLiteral("welcome, settling"), settleMilliseconds);

    // Home, from the welcome's "browse".
    if (QWidget *browse = path.find(QStringLiteral("welcome-browse-button"))) {
        first.arm(within(QStringLiteral("home-view")));
        content.arm([](QWidget *painted) {
            return painted->objectName().startsWith(QLatin1String("home-featured-lernit-"))
                && namedAncestor(painted, QStringLiteral("home-view"));
        });
        const auto at = Clock::now();
        run.step(
            QStringLiteral("Home"), [&] { PathBench::click(browse); }, [&] { return first.painted(); });
        run.step(
            QStringLiteral("Home, featured Lernits"), [] {}, [&] { return content.painted(); });
        run.figures.push_back({"Home, first paint", first.at ? msSince(at, *first.at) : -1,
            "home_redraw_bench (redraw after a position report, 500 enrolled)"});
        run.figures.push_back(
            {"Home, featured Lernits painted", content.at ? msSince(at, *content.at) : -1, "home_redraw_bench"});
        run.idle(QStringLiteral("Home, settling"), settleMilliseconds);
    }

    // Sign-in through the account sheet, the scripted browser and the relay: its blocks count, its
    // time is the sign-in service's.
    account::AuthenticationStore &session = path.stores().authentication();
    if (QWidget *account = run.waitFor(QStringLiteral("varnel-account-button"))) {
        run.step(
            QStringLiteral("sign-in: account sheet"), [&] { PathBench::click(account); },
            [&] { return path.find(QStringLiteral("varnel-sign-in-button")) != nullptr; });
        if (QWidget *signIn = path.find(QStringLiteral("varnel-sign-in-button")))
            run.step(
                QStringLiteral("sign-in: service and callback"), [&] { PathBench::click(signIn); },
                [&] { return session.phase() == Phase::signedIn; });
        if (QWidget *done = run.waitFor(QStringLiteral("account-done-button")))
            run.step(
                QStringLiteral("sign-in: sheet closes"), [&] { PathBench::click(done); },
                [&] { return !path.find(QStringLiteral("account-sheet")); });
    }

    // The connection and the deck's long conversation, as an earlier session left them.
    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Bench");
    connection.wireProtocol = ai::AIWireProtocol::openAIChat;
    connection.authStyle = ai::AIAuthStyle::bearer;
    QUrl providerURL = provider.url(QStringLiteral("/v1"));
    // No AI connection may point at the sign-in service's 127.0.0.1: the provider goes by name.
    providerURL.setHost(QStringLiteral("localhost"));
    connection.baseURL = providerURL;
    connection.defaultModel = QStringLiteral("m-bench");
    connection.parameters.maxOutputTokens = 8192;
    ai::AIServices &services = path.stores().aiServices();
    if (const auto saved = services.connections().save(connection, QStringLiteral("sk-bench-123456"), {});
        !saved.ok()) {
        std::fprintf(stderr, "learner_path_bench: could not save the connection\n");
        return 1;
    }
    services.connections().recordDestinationConsent(connection.id);
    {
        ai::conversations::AIConversation conversation;
        conversation.id = QUuid::createUuid();
        conversation.title = QStringLiteral("Merge sort, again");
        conversation.scope.lernitID = lernitID;
        conversation.scope.componentID = deckComponentID;
        conversation.scope.componentTitle = QStringLiteral("Slides");
        conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc();
        conversation.messages = bench::longConversationMessages(
            conversationMessages, deckPages, connection.id, connection.name, connection.defaultModel);
        services.conversations().saveConversation(conversation);
    }

    // Explore, and a search for the Lernit as the learner types it.
    if (root) {
        first.arm(within(QStringLiteral("discover-view")));
        content.arm([](QWidget *painted) {
            return painted->objectName().startsWith(QLatin1String("lernit-card-"))
                && namedAncestor(painted, QStringLiteral("discover-view"));
        });
        const auto at = Clock::now();
        run.step(
            QStringLiteral("Explore"), [&] { PathBench::clickSection(*root, app::RootView::Section::Explore); },
            [&] { return first.painted() && content.painted(); });
        run.figures.push_back({"Explore, first paint", first.at ? msSince(at, *first.at) : -1,
            "browsing_bench (first painted grid of 10,000 Lernits)"});
        run.figures.push_back(
            {"Explore, Lernit cards painted", content.at ? msSince(at, *content.at) : -1, "browsing_bench"});
        run.idle(QStringLiteral("Explore, settling"), settleMilliseconds);
    }
    const QString card = QStringLiteral("lernit-card-%1").arg(lernitID);
    if (auto *search = run.waitFor<QLineEdit>(QStringLiteral("catalog-search-field"))) {
        QTest::mouseClick(search, Qt::LeftButton);
        for (const QChar key : QStringLiteral("Topology"))
            run.step(
                QStringLiteral("Explore: keystroke"), [&] { QTest::keyClick(search, key.toLatin1()); },
                [] { return true; });
        run.step(
            QStringLiteral("Explore: search results"), [&] { QTest::keyClick(search, Qt::Key_Return); },
            [&] { return !path.find(QStringLiteral("lernit-card-%1").arg(lernitID + 1)) && path.find(card); });
    }

    // The Lernit page, until its Start button is painted ready.
    const QString detail = QStringLiteral("lernit-detail-%1").arg(lernitID);
    if (QWidget *cardWidget = path.find(card)) {
        first.arm(within(detail));
        content.arm([](QWidget *painted) {
            auto *start = qobject_cast<QAbstractButton *>(painted);
            return start && start->objectName() == QLatin1String("lernit-primary-study-button") && start->isEnabled();
        });
        const auto at = Clock::now();
        run.step(
            QStringLiteral("Lernit page"), [&] { PathBench::click(cardWidget); },
            [&] { return first.painted() && content.painted(); });
        run.figures.push_back({"Lernit page, first paint", first.at ? msSince(at, *first.at) : -1,
            "lernit_detail_bench (opening to first paint, 200 components)"});
        run.figures.push_back(
            {"Lernit page, Start painted ready", content.at ? msSince(at, *content.at) : -1, "lernit_detail_bench"});
        run.idle(QStringLiteral("Lernit page, settling"), settleMilliseconds);
    }

    // The deck in the viewer: its download, the document and the first page drawn.
    study::FittingPDFView *pages = nullptr;
    if (QWidget *start = path.find(QStringLiteral("lernit-primary-study-button"))) {
        first.arm(within(QStringLiteral("component-viewer")));
        content.arm([](QWidget *painted) {
            auto *view = qobject_cast<study::FittingPDFView *>(painted);
            if (!view) {
                QWidget *named = namedAncestor(painted, QStringLiteral("pdf-page-view"));
                view = qobject_cast<study::FittingPDFView *>(named);
            }
            return view && view->renderedPageIndex() == 0 && !view->isRendering();
        });
        const auto at = Clock::now();
        run.step(
            QStringLiteral("deck in the viewer"), [&] { PathBench::click(start); },
            [&] { return first.painted() && content.painted(); });
        run.figures.push_back({"viewer, first paint", first.at ? msSince(at, *first.at) : -1,
            "pdf_study_bench (render at 150 DPI, 500 pages)"});
        run.figures.push_back(
            {"viewer, the deck's first page painted", content.at ? msSince(at, *content.at) : -1, "pdf_study_bench"});
        run.idle(QStringLiteral("deck, settling"), settleMilliseconds);
        pages = path.find<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    }

    // The Ask-AI panel opens on the deck's 200-message conversation.
    ai::conversations::AIConversationStore &conversations = services.conversations();
    ai::panel::AskAIPanel *panel = nullptr;
    if (QWidget *ask = path.find(QStringLiteral("component-ask-ai"))) {
        first.arm(within(QStringLiteral("ask-ai-panel")));
        content.arm([](QWidget *painted) {
            for (QWidget *widget = painted; widget; widget = widget->parentWidget()) {
                if (auto *list = qobject_cast<ai::panel::MessageList *>(widget))
                    return list->rowCount() >= conversationMessages;
            }
            return false;
        });
        const auto at = Clock::now();
        run.step(
            QStringLiteral("Ask-AI panel"), [&] { PathBench::click(ask); },
            [&] { return first.painted() && content.painted(); });
        run.figures.push_back({"Ask-AI panel, first paint", first.at ? msSince(at, *first.at) : -1,
            "ask_ai_panel_bench (b): open to first paint, 200 messages"});
        run.figures.push_back({"Ask-AI panel, the conversation painted", content.at ? msSince(at, *content.at) : -1,
            "ask_ai_panel_bench (b)"});
        run.idle(QStringLiteral("Ask-AI panel, settling"), settleMilliseconds);
        panel = path.find<ai::panel::AskAIPanel>(QStringLiteral("ask-ai-panel"));
    }
    const qsizetype shownMessages
        = conversations.currentConversation() ? conversations.currentConversation()->messages.size() : 0;
    if (QWidget *consent = path.find(QStringLiteral("ai-consent-continue")))
        run.step(
            QStringLiteral("consent"), [&] { PathBench::click(consent); },
            [&] { return !path.find(QStringLiteral("ai-consent-card")); });

    // A question, and the streamed answer to its last paint.
    bool answered = false;
    qsizetype storedAnswer = 0;
    if (panel) {
        auto *question = panel->findChild<QPlainTextEdit *>();
        auto *send = panel->findChild<QAbstractButton *>(QStringLiteral("ai-send"));
        if (question && send) {
            question->setFocus(Qt::OtherFocusReason);
            question->setPlainText(QStringLiteral("Derive the least-squares estimate step by step."));
            run.step(
                QStringLiteral("(send enabled)"), [] {}, [&] { return send->isEnabled(); });
            const auto answer = [&]() -> const ai::conversations::AIMessage * {
                const auto &conversation = conversations.currentConversation();
                if (!conversation || conversation->messages.size() < shownMessages + 2)
                    return nullptr;
                return &conversation->messages.last();
            };
            const auto inList = [](QWidget *painted) {
                for (QWidget *widget = painted; widget; widget = widget->parentWidget()) {
                    if (qobject_cast<ai::panel::MessageList *>(widget))
                        return true;
                }
                return false;
            };
            first.arm([&](QWidget *painted) {
                const auto *message = answer();
                return message && !message->text.isEmpty() && inList(painted);
            });
            content.arm([&](QWidget *painted) {
                const auto *message = answer();
                return message && !ai::conversations::isInFlight(message->state) && !conversations.isBusy()
                    && inList(painted);
            });
            const auto sent = Clock::now();
            run.step(
                QStringLiteral("streamed answer"), [&] { PathBench::click(send); },
                [&] { return lastByteSent != 0 && content.painted(); });
            const auto *message = answer();
            answered = message && message->state == ai::conversations::AIMessageState::Complete;
            storedAnswer = message ? message->text.size() : 0;
            const auto firstSent = Clock::time_point(Clock::duration(firstContentSent.load()));
            const auto lastSent = Clock::time_point(Clock::duration(lastByteSent.load()));
            run.figures.push_back({"answer: Send to the first text painted", first.at ? msSince(sent, *first.at) : -1,
                "ask_ai_panel_bench (a): first text sent to painted"});
            run.figures.push_back({"answer: first text sent to painted",
                first.at && firstContentSent ? msSince(firstSent, *first.at) : -1, "ask_ai_panel_bench (a)"});
            run.figures.push_back({"answer: last byte sent to its last paint",
                content.at && lastByteSent ? msSince(lastSent, *content.at) : -1,
                "ask_ai_panel_bench (a): last byte sent to the finished answer painted"});
            // The probes' conditions read this block's locals.
            first.arm({});
            content.arm({});
        }
    }
    const qint64 peak = bench::statusKiB("VmHWM");

    // Idle after the path: what the app keeps once the learner stops.
    run.idle(QStringLiteral("idle after the path"), 3000);
    const qint64 idleRss = bench::statusKiB("VmRSS");
    const int deckShown = pages && pages->document() ? pages->document()->pageCount() : 0;
    const QStringList failed = run.timedOut;
    path.closeApp();

    std::printf("The learner's path in the app as main() builds it (offscreen, signed in through tools/oidc, demo\n"
                "platform in this process), a %d-page deck, a %lld-message conversation, a %lld-character answer with\n"
                "%d formulas in %zu deltas 20 ms apart%s\n",
        deckShown, qlonglong(shownMessages), qlonglong(answerText.size()), formulas, events.size() - 2,
        answered ? "" : "  (THE ANSWER DID NOT COMPLETE)");
    // Markers citing a page that was not sent are taken out of the finished answer, which then
    // differs from the streamed text in every part that had one.
    std::printf("(the demo platform's lecture deck made at %d pages; the answer kept %lld of its characters once "
                "finished)\n",
        deckPages, qlonglong(storedAnswer));
    if (!failed.isEmpty())
        std::printf(
            "NOT REACHED within %d s: %s\n", stepDeadline / 1000, qPrintable(failed.join(QStringLiteral(", "))));
    std::printf("\n  %-42s %10s   %s\n", "step (from the click)", "time", "the same step alone");
    for (const Figure &figure : run.figures)
        std::printf("  %-42s %7.1f ms   %s\n", figure.what, figure.milliseconds, figure.alone);

    std::printf("\n  GUI thread's longest block per step (goal: none over one %.1f ms frame)\n", frameMilliseconds);
    std::printf("  %-42s %10s %12s %12s\n", "step", "longest", "step time", "GUI CPU");
    // Steps of one name (the keystrokes, the waits of one screen) print once, with their sum.
    std::vector<std::pair<StepBlock, int>> merged;
    for (const StepBlock &block : run.blocks) {
        auto same = std::find_if(
            merged.begin(), merged.end(), [&](const auto &entry) { return entry.first.step == block.step; });
        if (same == merged.end()) {
            merged.push_back({block, 1});
            continue;
        }
        same->first.longest = std::max(same->first.longest, block.longest);
        same->first.wall += block.wall;
        same->first.cpu += block.cpu;
        ++same->second;
    }
    StepBlock worst;
    for (const auto &[block, count] : merged) {
        if (block.step != QLatin1String("start") && block.longest > worst.longest)
            worst = block;
        const QString name = count > 1 ? QStringLiteral("%1 (%2)").arg(block.step).arg(count) : block.step;
        std::printf("  %-42s %7.1f ms %9.1f ms %9.1f ms%s\n", qPrintable(name), block.longest, block.wall, block.cpu,
            block.longest > frameMilliseconds ? "   OVER A FRAME" : "");
    }
    std::printf("  longest over the path (the start left out): %.1f ms in \"%s\"   (goal: under %.1f ms)   | "
                "summary_job_bench, ask_ai_panel_bench (d): longest GUI stall of one job\n",
        worst.longest, qPrintable(worst.step), frameMilliseconds);

    std::printf("\n  peak RSS over the path   %7.1f MB%s   (goal: under 300 MB)   | ask_ai_panel_bench (b): peak RSS, "
                "panel and 300-page deck alone\n",
        megabytes(peak), peakReset ? "" : " (peak of the whole process: the kernel kept VmHWM)");
    std::printf("  RSS before the app       %7.1f MB   (the peers and Qt)\n", megabytes(rssBefore));
    std::printf("  idle RSS 3 s after       %7.1f MB\n", megabytes(idleRss));
    std::printf("  (the demo platform, the provider and the sign-in relay run in this process and count in both)\n");
    return failed.isEmpty() && answered ? 0 : 1;
}
