// A practice view of 50 questions over the real conversation store: what one recorded choice costs
// until the view is drawn again. Prints, per choice, the time of the store's record (publication
// and file write included) and of the view's redraw that follows, beside one full repaint of the
// same view. Goal: the redraw under one frame (16.7 ms). Runs offscreen.
// Usage: practice_view_redraw_bench

#include "BenchFigures.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/views/PracticeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int questionCount = 50;
constexpr int choices = 300;

ai::practice::PracticeSet fiftyQuestions()
{
    ai::practice::PracticeSet set;
    set.generatedBy = ai::practice::PracticeSet::GeneratedBy {QStringLiteral("Work"), QStringLiteral("m-practice")};
    for (int n = 0; n < questionCount; ++n) {
        ai::practice::PracticeSet::Item item;
        item.id = QStringLiteral("q%1").arg(n);
        item.type = QStringLiteral("mcq");
        item.question = QStringLiteral("Question %1: which bound holds for $\\sum_{i=1}^{n} i$?").arg(n + 1);
        item.options = QStringList {QStringLiteral("$O(n)$"), QStringLiteral("$O(n^2)$"),
            QStringLiteral("$O(\\log n)$"), QStringLiteral("$O(1)$")};
        item.answerIndex = 1;
        item.hint = QStringLiteral("Pair the first and last terms.");
        item.explanation = QStringLiteral("The sum is $\\frac{n(n+1)}{2}$ [p3].");
        item.citations = QStringList {QStringLiteral("p3")};
        set.items.append(item);
    }
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir root;
    ai::AIServices::Parts parts;
    parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
    parts.supportRoot = root.filePath(QStringLiteral("support"));
    parts.cachesRoot = root.filePath(QStringLiteral("caches"));
    ai::AIServices services(std::move(parts));
    ai::conversations::AIConversationStore &store = services.conversations();
    store.newConversation({});
    ai::conversations::AIMessage answer;
    answer.id = QUuid::createUuid();
    answer.role = ai::AIRole::assistant;
    answer.kind = ai::conversations::MessageKind::practiceSet();
    answer.state = ai::conversations::AIMessageState::Complete;
    answer.createdAt = QDateTime::currentDateTimeUtc();
    store.appendMessage(answer, std::nullopt);
    // Every question but the shown one carries an attempt, so the conversation is as full as it gets.
    ai::practice::PracticeAttempt other;
    other.checked = true;
    other.chosenIndex = 1;
    other.correct = true;
    for (int n = 1; n < questionCount; ++n)
        store.recordPracticeAttempt(other, answer.id, QStringLiteral("q%1").arg(n));

    ai::summaries::views::PracticeView view(fiftyQuestions(), answer.id, &store, {});
    view.resize(460, 760);
    view.show();
    QApplication::processEvents();

    std::vector<double> record;
    std::vector<double> redraw;
    std::vector<double> cpu;
    QElapsedTimer timer;
    for (int n = 0; n < choices; ++n) {
        ai::practice::PracticeAttempt attempt = store.practiceAttempt(answer.id, QStringLiteral("q0"));
        attempt.chosenIndex = n % 4;
        const double cpuBefore = bench::threadCpuMilliseconds();
        timer.start();
        // The store publishes, the view brings itself up to date; then the frame is drawn.
        store.recordPracticeAttempt(attempt, answer.id, QStringLiteral("q0"));
        const double recorded = double(timer.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        view.repaint();
        const double total = double(timer.nsecsElapsed()) / 1e6;
        cpu.push_back(bench::threadCpuMilliseconds() - cpuBefore);
        record.push_back(recorded);
        redraw.push_back(total - recorded);
    }
    std::vector<double> full;
    for (int n = 0; n < 50; ++n) {
        timer.start();
        (void)view.grab();
        full.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("practice view, %d questions, %d recorded choices\n", questionCount, choices);
    std::printf(
        "  record (publish + save): median %.2f ms, p99 %.2f ms\n", bench::median(record), bench::percentile99(record));
    std::printf("  redraw after it:         median %.2f ms, p99 %.2f ms (goal < 16.7 ms)\n", bench::median(redraw),
        bench::percentile99(redraw));
    std::printf("  GUI-thread CPU per choice: median %.2f ms\n", bench::median(cpu));
    std::printf("  full grab of the view:   median %.2f ms\n", bench::median(full));
    return 0;
}
