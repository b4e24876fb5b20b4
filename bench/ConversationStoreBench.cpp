// The conversation store's synchronous work on the GUI thread, beside one 16.7 ms frame:
// saving and opening a conversation of 500 messages (250 questions, 250 long cited answers) and
// 100 source packs of 8 chunks each (file size printed with it), and building and trimming the
// history of a conversation of 1,000 messages for a 200,000-token window and for an unknown
// (32,000-token) one, where nearly every pair is dropped. Each row prints the median and 99th
// percentile of the wall time and of the GUI thread's CPU time. A save's wall time includes the
// two fsyncs of each atomic write (conversation and index), so it depends on the disk under TMPDIR.
// Indented rows split a save and an open into their steps, to show where the time goes.
//
// Usage: conversation_store_bench [repetitions]   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "core/AtomicFile.h"
#include "core/JsonRead.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace ai::conversations;

namespace {

// The goal passed to every row: it decides between "met" and "MISSED" there and nothing else.
constexpr double frameMs = 16.7;

// Passed to the client as its wait function. It ignores the delay it is given and finishes without
// waiting, answering false only when the token is already cancelled.
QCoro::Task<bool> noWait(double, core::CancelToken cancel)
{
    co_return !cancel.isCancelled();
}

// UTC keeps the stamps independent of the time zone of the machine that runs the bench.
QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
}

// The seed goes into every sentence, so texts with different seeds differ while their lengths stay
// close. It is not a count, although the sentence reads like one: prose(3, 2) gives "Sentence 0 of
// 3 ..." and "Sentence 1 of 3 ...". Zero sentences give an empty string.
QString prose(int seed, int sentences)
{
    QStringList parts;
    for (int i = 0; i < sentences; ++i)
        parts << QStringLiteral("Sentence %1 of %2 says how the pivot splits the list into smaller and larger keys.")
                     .arg(i)
                     .arg(seed);
    return parts.join(QLatin1Char(' '));
}

// n is a page offset, not the pack's index: the chunks are pages n + 1 to n + 8. Callers step n by
// 8, so chunk ids do not repeat between packs: n = 0 gives p1 to p8, n = 8 gives p9 to p16. The
// prose seeds stay apart too, 1 to 8 and then 81 to 88.
ai::grounding::SourcePack benchPack(int n)
{
    using namespace ai::grounding;
    SourcePack pack;
    pack.id = QUuid::createUuid();
    pack.createdAt = at(1700000000000 + n);
    pack.scopeDescription = QStringLiteral("Sorting \u2014 pages %1\u2013%2").arg(n).arg(n + 7);
    for (int page = 1; page <= 8; ++page) {
        SourceRef ref;
        ref.lernitID = 42;
        ref.componentID = 7;
        ref.contentFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef");
        ref.locator = SourceLocator::page(n + page);
        pack.chunks.append(SourceChunk::make(QStringLiteral("p%1").arg(n + page), ref,
            QStringLiteral("Sorting, page %1 of 500").arg(n + page), prose(n * 10 + page, 14),
            ExtractionMethod::TextLayer, ExtractionQuality::Good));
    }
    // The 8 matches the number of chunks appended above; the token estimate below is a fixed
    // figure, not computed from their text.
    pack.selection = SelectionMode::retrieved(8);
    pack.estimatedTokens = 2400;
    pack.deckPageCount = 500;
    return pack;
}

// Question n is stamped n seconds after the first, and its answer 500 ms later, so the stamps rise
// in the order in which the messages are appended.
AIMessage question(int n, const QUuid &pack)
{
    AIMessage message;
    message.id = QUuid::createUuid();
    message.role = ai::AIRole::user;
    message.text = QStringLiteral("Question %1: how does quicksort choose its pivot, and why does it matter?").arg(n);
    // The prompt holds the question again behind a prefix, so each question puts its text into the
    // message twice.
    message.promptText = QStringLiteral("About the pages attached: ") + message.text;
    message.sourcePackID = pack;
    message.attachmentLabels = {QStringLiteral("Sorting \u2014 pages")};
    message.createdAt = at(1700000001000 + n * 1000);
    return message;
}

// Takes its id, name and model from the connection, so that historyTurns, called later with that
// same connection and its default model, meets answers that match both.
AIMessage answer(int n, const QUuid &pack, const ai::AIConnection &connection)
{
    AIMessage message;
    message.id = QUuid::createUuid();
    message.role = ai::AIRole::assistant;
    message.text = prose(n, 24) + QStringLiteral(" [p1] [p2]");
    message.state = AIMessageState::Complete;
    message.sourcePackID = pack;
    message.connectionID = connection.id;
    message.connectionName = connection.name;
    message.endpointHost = QStringLiteral("api.example.com");
    message.requestedModel = connection.defaultModel;
    message.serverModel = connection.defaultModel + QStringLiteral("-2025");
    message.grounding = ai::grounding::GroundingBadge::CourseMaterial;
    // The same three citations, to pages 1 to 3, go on every answer whichever pack it names, which
    // keeps the answers about equal in size.
    for (int c = 1; c <= 3; ++c) {
        ai::grounding::Citation citation;
        citation.marker = QStringLiteral("p%1").arg(c);
        citation.ref.lernitID = 42;
        citation.ref.componentID = 7;
        citation.ref.locator = ai::grounding::SourceLocator::page(c);
        citation.strength = ai::grounding::CitationStrength::Supported;
        citation.snippet = QStringLiteral("the pivot splits the list");
        message.citations.append(citation);
    }
    ai::AIUsage usage;
    usage.inputTokens = 3200;
    usage.outputTokens = 600;
    usage.source = ai::AIUsage::Source::reported;
    usage.requestCount = 1;
    message.usage = usage;
    message.adaptationNotes = {QStringLiteral("Some pages had no readable text.")};
    message.promptVersion = 1;
    message.task = QStringLiteral("explainCode");
    message.createdAt = at(1700000001500 + n * 1000);
    return message;
}

// Builds messages / 2 question and answer pairs, so an odd count is rounded down. Packs are handed
// out in turn: with 500 messages and 100 packs, pairs 0, 100 and 200 share the first pack, and
// packs 50 to 99 serve two pairs each.
AIConversation benchConversation(int messages, int packs, const ai::AIConnection &connection)
{
    AIConversation conversation;
    conversation.id = QUuid::createUuid();
    conversation.title = QStringLiteral("Sorting");
    conversation.scope.lernitID = 42;
    conversation.scope.lernitTitle = QStringLiteral("Sorting");
    QList<QUuid> packIDs;
    for (int p = 0; p < packs; ++p) {
        const ai::grounding::SourcePack pack = benchPack(p * 8);
        packIDs.append(pack.id);
        conversation.sourcePacks.insert(pack.id, pack);
    }
    for (int n = 0; n < messages / 2; ++n) {
        // With no packs the messages get a null id; the check also keeps the modulo from dividing
        // by zero.
        const QUuid pack = packIDs.isEmpty() ? QUuid() : packIDs.at(n % packIDs.size());
        conversation.messages.append(question(n, pack));
        conversation.messages.append(answer(n, pack, connection));
    }
    conversation.createdAt = at(1700000000000);
    // Later than the last message: for 500 messages this is 500 s after creation, while the last
    // answer is stamped at 250.5 s.
    conversation.updatedAt = at(1700000000000 + messages * 1000);
    return conversation;
}

// One entry per repetition in each vector, in milliseconds; the same index is the same run.
struct Figures
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

// Runs the work on the calling thread and times each repetition separately. The optional between
// step runs before every repetition, the first included, and stays outside both clocks, so it can
// reset state without showing up in the figures.
Figures measure(int repetitions, const std::function<void()> &work, const std::function<void()> &between = {})
{
    Figures figures;
    for (int i = 0; i < repetitions; ++i) {
        if (between)
            between();
        QElapsedTimer wall;
        const double cpuStart = bench::threadCpuMilliseconds();
        wall.start();
        work();
        figures.wall.push_back(double(wall.nsecsElapsed()) / 1e6);
        figures.cpu.push_back(bench::threadCpuMilliseconds() - cpuStart);
    }
    return figures;
}

// The verdict rests on the 99th percentile of CPU time, not on wall time, so waiting for the disk
// cannot miss the goal: 25 ms of wall time with 3 ms of CPU is "met" against 16.7.
void row(const char *what, const Figures &f, double goalMs)
{
    const double cpu99 = bench::percentile99(f.cpu);
    std::printf("%-44s %8.2f / %8.2f ms wall (p50/p99) %8.2f / %8.2f ms GUI CPU   goal < %.1f ms: %s\n", what,
        bench::median(f.wall), bench::percentile99(f.wall), bench::median(f.cpu), cpu99, goalMs,
        cpu99 < goalMs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Text that is not a number becomes 0 and is raised to 1, so the percentiles always have a
    // sample.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    // Declared before the stores, so it is destroyed after them and the folder outlives everything
    // that works in it.
    QTemporaryDir root;
    ai::AITransport transport;
    ai::InMemoryAICredentialVault vault;
    ai::AIClient client {vault, transport, ai::AIProviderCatalogue(), &noWait};
    ai::AIConnectionStore connections {vault, ai::AIProviderCatalogue(), QStringLiteral("local"), root.path()};
    AIConversationStore store {client, &connections, root.path()};
    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Work");
    connection.baseURL = QUrl(QStringLiteral("https://api.example.com/v1"));
    connection.defaultModel = QStringLiteral("m-large");

    // Saving and opening: 500 messages and 100 packs.
    const AIConversation big = benchConversation(500, 100, connection);
    // A separate copy, so the changing stamps leave the original as it was for the steps measured
    // below.
    AIConversation saving = big;
    int stamp = 0;
    // Each save gets a new updatedAt, one millisecond after the last, so no two saves hold the
    // same content.
    const Figures save = measure(
        repetitions, [&] { store.saveConversation(saving); }, [&] { saving.updatedAt = at(1800000000000 + ++stamp); });
    if (store.persistenceError()) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(*store.persistenceError()));
        return 1;
    }
    const qint64 fileBytes = QFileInfo(store.conversationPath(big.id)).size();
    // Where a save's time goes.
    QJsonObject tree;
    // The steps below feed one another and must keep their order: toJson fills the tree, encode
    // turns it into bytes, the write puts them in the scratch file, and the read, the parse and
    // fromJson go back the same way.
    QByteArray bytes;
    const Figures toJson = measure(repetitions, [&] { tree = *big.toJson(); });
    const Figures encode = measure(repetitions, [&] { bytes = *ai::AIFileStore::encode(tree); });
    const QString scratch = root.filePath(QStringLiteral("scratch.json"));
    const Figures write = measure(repetitions, [&] { (void)core::writeFileAtomically(scratch, bytes); });
    const Figures read = measure(repetitions, [&] { bytes = *core::readWholeFile(scratch); });
    const Figures parse = measure(repetitions, [&] { tree = *core::json::parseObject(bytes); });
    const Figures fromJson = measure(repetitions, [&] { (void)AIConversation::fromJson(tree); });
    // An untimed new conversation replaces the current one before each open, so no repetition
    // starts with the big one already open.
    const Figures open = measure(
        repetitions, [&] { store.openConversation(big.id); }, [&] { store.newConversation(big.scope); });
    // Compares the message count after the last open, so that an open that failed quickly is not
    // reported as a fast one.
    if (!store.currentConversation() || store.currentConversation()->messages.size() != big.messages.size()) {
        std::fprintf(stderr, "the conversation did not open\n");
        return 1;
    }

    // History: 1,000 messages (500 answered questions), every answer from this connection and model.
    const AIConversation long_ = benchConversation(1000, 0, connection);
    QList<ai::AITurn> turns;
    // Every repetition rebuilds the same turns; the last result is what the trimming below works
    // on.
    const Figures history = measure(
        repetitions, [&] { turns = AIConversationStore::historyTurns(long_, connection, connection.defaultModel); });
    const qint64 allTokens = AIConversationStore::historyTokens(turns);
    const qint64 wideBudget = AIConversationStore::historyBudget(200000, 4096);
    // The empty argument stands for a model whose window is unknown; the 4096 tokens for the
    // answer are the same as in the wide case.
    const qint64 narrowBudget = AIConversationStore::historyBudget(AIConversationStore::contextWindow({}), 4096);
    QList<ai::AITurn> kept;
    const Figures trimWide = measure(repetitions, [&] { kept = AIConversationStore::trimHistory(turns, wideBudget); });
    // Read before the narrow run, which overwrites the kept turns.
    const qsizetype keptWide = kept.size();
    const Figures trimNarrow
        = measure(repetitions, [&] { kept = AIConversationStore::trimHistory(turns, narrowBudget); });
    const qsizetype keptNarrow = kept.size();

    std::printf("conversation store, %d repetitions, one frame = %.1f ms\n", repetitions, frameMs);
    std::printf("file: 500 messages, 100 packs of 8 chunks: %.1f KiB\n", double(fileBytes) / 1024.0);
    // The indented steps were timed in loops of their own and cover the conversation file alone,
    // so they need not add up to the row above them.
    row("saveConversation (file + index)", save, frameMs);
    row("  AIConversation::toJson", toJson, frameMs);
    row("  AIFileStore::encode", encode, frameMs);
    row("  core::writeFileAtomically", write, frameMs);
    row("openConversation", open, frameMs);
    row("  core::readWholeFile", read, frameMs);
    row("  core::json::parseObject", parse, frameMs);
    row("  AIConversation::fromJson", fromJson, frameMs);
    std::printf("history: 1,000 messages, %lld turns, %lld tokens\n", static_cast<long long>(turns.size()),
        static_cast<long long>(allTokens));
    row("historyTurns", history, frameMs);
    std::printf("trimHistory to %lld tokens keeps %lld turns; to %lld keeps %lld\n", static_cast<long long>(wideBudget),
        static_cast<long long>(keptWide), static_cast<long long>(narrowBudget), static_cast<long long>(keptNarrow));
    row("trimHistory (200,000-token window)", trimWide, frameMs);
    row("trimHistory (unknown window, 32,000)", trimNarrow, frameMs);
    // A missed goal shows only in the printed rows; the exit code is 1 just for a failed save or
    // open.
    return 0;
}
