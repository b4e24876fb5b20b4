// What goes wrong beneath the learner on the path, through the app as main() builds it and driven
// through its widgets only: signed in, the lecture deck in the viewer and a Chat Completions
// connection made, the provider's answer breaks off, is refused for too many requests, runs to
// 2 MB or counts its usage in numbers that are none; "Save to notes" meets a folder it may not
// write; the conversation's save meets a full disk. Each time the learner reads what happened on
// the screen, and nothing already there is lost.

#include "LearnerPathFixture.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/services/AIServices.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "rendering/views/AIMarkdownView.h"
#include "study/pdf/views/FittingPDFView.h"
#include "support/SmallFileSystem.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <map>

using namespace apptest;
using ai::conversations::AIMessage;
using ai::conversations::AIMessageState;

namespace {

constexpr const char *providerKey = "sk-bad-input-4d1e7a90c3b2";
const std::string answerRoute = "/p/v1/chat/completions";

// Every regular file under `folder` with its bytes, by path.
std::map<QString, QByteArray> filesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files[file.fileName()] = file.readAll();
    }
    return files;
}

class LearnerPathBadInput : public testing::Test
{
protected:
    explicit LearnerPathBadInput(const QString &dataFolder = {}) : path(dataFolder) { }

    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
    }

    void TearDown() override { path.provider().release(gate); }

    void screenshot(const QString &name)
    {
        settlePath();
        path.screenshot(QStringLiteral("learner-path-bad-input-") + name, path.find(QStringLiteral("ask-ai-panel")));
    }

    void reachPanel()
    {
        ASSERT_NO_FATAL_FAILURE(path.signInAndOpenDeck());
        ASSERT_NO_FATAL_FAILURE(path.connectChatProvider(QString::fromLatin1(providerKey)));
    }

    // Asks and waits until the answer has ended, however it ended.
    void askAndWait(const QString &question)
    {
        ASSERT_NO_FATAL_FAILURE(path.send(question));
        ASSERT_TRUE(QTest::qWaitFor([&] { return path.answerSettled(); }, pathDeadline));
        settlePath();
    }

    ai::conversations::AIConversationStore &conversations() { return path.stores().aiServices().conversations(); }

    AIMessage lastMessage() { return conversations().currentConversation()->messages.last(); }

    // The text the last answer's view in the panel shows.
    QString shownAnswer() const
    {
        QWidget *panel = path.find(QStringLiteral("ask-ai-panel"));
        if (!panel)
            return {};
        const QList<rendering::AIMarkdownView *> views = panel->findChildren<rendering::AIMarkdownView *>();
        for (auto it = views.crbegin(); it != views.crend(); ++it) {
            if ((*it)->isVisible())
                return (*it)->text();
        }
        return {};
    }

    // The file of the open conversation.
    QString conversationFile()
    {
        const QString name = conversations().currentConversation()->id.toString(QUuid::WithoutBraces).toUpper()
            + QStringLiteral(".json");
        return path.stores().aiServices().currentAccountDirectory() + QStringLiteral("/conversations/") + name;
    }

    static constexpr qint64 lernitID = 1001;
    static inline const std::string gate = "bad-input";
    LearnerPathFixture path;
};

// The stream breaks off after the first half of the answer; the learner's Retry gets all of it.
TEST_F(LearnerPathBadInput, StreamDropsMidAnswer)
{
    const QStringList firstHalf {QStringLiteral("The slide's formula "), QStringLiteral("integrates x squared ")};
    const QStringList whole = firstHalf + QStringList {QStringLiteral("from 0 to 1 [p1].")};
    auto requests = std::make_shared<std::atomic<int>>(0);
    test::HttpsTestServer &provider = path.provider();
    provider.server().Post(
        answerRoute, [&provider, requests, firstHalf, whole](const httplib::Request &, httplib::Response &response) {
            if (++*requests > 1) {
                response.set_content(chatCompletionsReply(whole), "text/event-stream");
                return;
            }
            const std::vector<std::string> events = chatCompletionsEvents(firstHalf);
            const std::string sent = events[0] + events[1];
            response.set_chunked_content_provider(
                "text/event-stream", [&provider, sent](size_t offset, httplib::DataSink &sink) {
                    if (offset == 0)
                        return sink.write(sent.data(), sent.size());
                    // Once the app has shown what came, the connection closes before the end.
                    httplib::Request request;
                    httplib::Response held;
                    provider.held(gate, [](const httplib::Request &, httplib::Response &) {})(request, held);
                    return false;
                });
        });
    ASSERT_NO_FATAL_FAILURE(reachPanel());
    ASSERT_NO_FATAL_FAILURE(path.send(QStringLiteral("What does the formula on this slide say?")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return provider.heldAt(gate) == 1 && shownAnswer() == firstHalf.join(QString()); }, pathDeadline))
        << shownAnswer().toStdString();
    provider.release(gate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.answerSettled(); }, pathDeadline));
    settlePath();

    const AIMessage broken = lastMessage();
    EXPECT_TRUE(broken.state == AIMessageState::Interrupted || broken.state == AIMessageState::Failed)
        << int(broken.state);
    EXPECT_EQ(broken.text.toStdString(), firstHalf.join(QString()).toStdString());
    EXPECT_EQ(shownAnswer().toStdString(), firstHalf.join(QString()).toStdString());
    const QString message = path.shownText(QStringLiteral("ai-error-message"));
    std::cout << "[ SHOWN    ] " << message.toStdString() << std::endl;
    EXPECT_TRUE(message.startsWith(QStringLiteral("The connection was interrupted."))) << message.toStdString();
    ASSERT_NE(path.find(QStringLiteral("ai-retry")), nullptr);
    screenshot(QStringLiteral("stream-dropped"));

    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("ai-retry")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.answerSettled() && lastMessage().state == AIMessageState::Complete; }, pathDeadline))
        << int(lastMessage().state);
    EXPECT_EQ(lastMessage().text, whole.join(QString()));
    EXPECT_EQ(conversations().currentConversation()->messages.first().text,
        QStringLiteral("What does the formula on this slide say?"));
    EXPECT_EQ(path.find(QStringLiteral("ai-error-message")), nullptr);
}

// Too many requests, and a Retry-After: the app waits as told, then says so, and the question stays.
TEST_F(LearnerPathBadInput, RateLimitedWithRetryAfter)
{
    path.provider().server().Post(answerRoute,
        path.provider().rateLimited(
            "1", R"({"error":{"message":"Rate limit reached for requests","type":"requests","code":"rate_limit"}})"));
    ASSERT_NO_FATAL_FAILURE(reachPanel());
    const int before = path.provider().requestCount();
    ASSERT_NO_FATAL_FAILURE(askAndWait(QStringLiteral("What is this lecture about?")));

    EXPECT_EQ(lastMessage().state, AIMessageState::Failed);
    EXPECT_TRUE(lastMessage().text.isEmpty());
    // Two retries after the second the provider asked for, then the learner is told.
    EXPECT_EQ(path.provider().requestCount() - before, 3);
    const QString message = path.shownText(QStringLiteral("ai-error-message"));
    std::cout << "[ SHOWN    ] " << message.toStdString() << std::endl;
    EXPECT_TRUE(message.endsWith(QStringLiteral(" is limiting requests. Try again in 1 s."))) << message.toStdString();
    EXPECT_NE(path.find(QStringLiteral("ai-retry")), nullptr);
    const auto &messages = conversations().currentConversation()->messages;
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.first().text, QStringLiteral("What is this lecture about?"));
    screenshot(QStringLiteral("rate-limited"));
}

// The longest answer the app takes, 2,000,000 bytes: while half of it is in and the rest still to
// come, the viewer turns its pages; all of it arrives and shows.
TEST_F(LearnerPathBadInput, TwoMegabyteAnswer)
{
    const QString paragraph = QStringLiteral("Paragraph %1 of a very long answer, ")
        + QStringLiteral("with words that wrap on the panel's width. ").repeated(25);
    QString expected;
    for (int line = 0; expected.size() < 2'000'000; ++line)
        expected += paragraph.arg(line).left(1022) + QStringLiteral("\n\n");
    expected.truncate(2'000'000);
    ASSERT_EQ(expected.toUtf8().size(), 2'000'000);
    QStringList parts;
    for (qsizetype at = 0; at < expected.size(); at += 16384)
        parts << expected.mid(at, 16384);
    const std::vector<std::string> events = chatCompletionsEvents(parts);
    test::HttpsTestServer &provider = path.provider();
    // The app reads at the pace it shows the answer; a slow machine must not make the peer give up.
    provider.server().set_write_timeout(std::chrono::minutes(5));
    provider.server().Post(answerRoute, [&provider, events](const httplib::Request &, httplib::Response &response) {
        auto next = std::make_shared<size_t>(0);
        response.set_chunked_content_provider(
            "text/event-stream", [&provider, events, next](size_t, httplib::DataSink &sink) {
                if (*next == events.size() / 2) {
                    httplib::Request request;
                    httplib::Response held;
                    provider.held(gate, [](const httplib::Request &, httplib::Response &) {})(request, held);
                }
                if (*next < events.size()) {
                    const std::string &event = events[(*next)++];
                    return sink.write(event.data(), event.size());
                }
                sink.done();
                return true;
            });
    });
    ASSERT_NO_FATAL_FAILURE(reachPanel());
    ASSERT_NO_FATAL_FAILURE(path.send(QStringLiteral("Tell me everything about this lecture.")));

    // Half of it in, the rest held back: the learner turns the page and the viewer follows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto &conversation = conversations().currentConversation();
            return provider.heldAt(gate) == 1 && conversation && conversation->messages.size() >= 2
                && conversation->messages.last().text.size() >= expected.size() / 2 - 2048;
        },
        pathDeadline * 4));
    auto *pages = path.find<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    pages->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(pages, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 1; }, pathDeadline));
    EXPECT_TRUE(ai::conversations::isInFlight(lastMessage().state));
    screenshot(QStringLiteral("huge-answer-streaming"));

    provider.release(gate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.answerSettled(); }, pathDeadline * 4));
    EXPECT_EQ(lastMessage().state, AIMessageState::Complete);
    EXPECT_EQ(lastMessage().text.size(), expected.size());
    EXPECT_TRUE(lastMessage().text == expected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAnswer().size() == expected.size(); }, pathDeadline))
        << shownAnswer().size();
    EXPECT_TRUE(shownAnswer() == expected);
    screenshot(QStringLiteral("huge-answer-whole"));
}

struct BogusUsage
{
    const char *name;
    // The usage object's JSON, as the provider sends it.
    const char *usage;
};

[[maybe_unused]] void PrintTo(const BogusUsage &usage, std::ostream *out)
{
    *out << usage.name;
}

class LearnerPathBogusUsage : public LearnerPathBadInput, public testing::WithParamInterface<BogusUsage>
{
};

// Usage counts that are no numbers: the answer is whole and no usage line shows them.
TEST_P(LearnerPathBogusUsage, AnswerWholeAndNoBogusUsage)
{
    const QStringList parts {QStringLiteral("The first slide "), QStringLiteral("names the lecture's key idea [p1].")};
    const std::string stream = chatCompletionsReply(parts, GetParam().usage);
    path.provider().server().Post(answerRoute, [stream](const httplib::Request &, httplib::Response &response) {
        response.set_content(stream, "text/event-stream");
    });
    ASSERT_NO_FATAL_FAILURE(reachPanel());
    ASSERT_NO_FATAL_FAILURE(askAndWait(QStringLiteral("What is this lecture about?")));

    EXPECT_EQ(lastMessage().state, AIMessageState::Complete);
    EXPECT_EQ(lastMessage().text, parts.join(QString()));
    EXPECT_EQ(shownAnswer(), parts.join(QString()));
    const QString usage = path.shownText(QStringLiteral("ai-usage"));
    std::cout << "[ SHOWN    ] usage: " << usage.toStdString() << std::endl;
    // Only counts a provider could have made, if any.
    EXPECT_FALSE(usage.contains(QRegularExpression(QStringLiteral("(?i)nan|inf|-\\d|e\\+")))) << usage.toStdString();
    EXPECT_FALSE(usage.contains(QStringLiteral("9,223,372"))) << usage.toStdString();
    screenshot(QStringLiteral("usage-") + QString::fromLatin1(GetParam().name));
}

const BogusUsage bogusUsages[] = {
    {"NaNLiteral", R"({"prompt_tokens":NaN,"completion_tokens":NaN,"total_tokens":NaN})"},
    {"NaNString", R"({"prompt_tokens":"NaN","completion_tokens":"nan","total_tokens":"NaN"})"},
    {"Overflowing", R"({"prompt_tokens":1e999,"completion_tokens":-1e999,"total_tokens":1e400})"},
};

INSTANTIATE_TEST_SUITE_P(Counts, LearnerPathBogusUsage, testing::ValuesIn(bogusUsages),
    [](const testing::TestParamInfo<BogusUsage> &info) { return std::string(info.param.name); });

// A small file system of the case's own; a base of its own, so that it is there before the app
// and goes after it.
struct OwnDisk
{
    test::SmallFileSystem ownDisk {QStringLiteral("64m")};
};

// The app's data on a small file system of the case's own, so it can be made read-only or full.
class LearnerPathOwnDisk : private OwnDisk, public LearnerPathBadInput
{
protected:
    LearnerPathOwnDisk() : LearnerPathBadInput(ownDisk.path() + QStringLiteral("/data")) { }

    void SetUp() override
    {
        VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk());
        LearnerPathBadInput::SetUp();
    }

    void TearDown() override
    {
        disk().setReadOnly(false);
        disk().release();
        LearnerPathBadInput::TearDown();
    }

    test::SmallFileSystem &disk() { return ownDisk; }

    void answerWith(const QStringList &answers)
    {
        auto requests = std::make_shared<std::atomic<int>>(0);
        path.provider().server().Post(
            answerRoute, [requests, answers](const httplib::Request &, httplib::Response &response) {
                const QString text = answers.value(std::min<int>(requests->fetch_add(1), int(answers.size()) - 1));
                response.set_content(chatCompletionsReply(QStringList {text}), "text/event-stream");
            });
    }

    std::optional<learning::LernitLearningRecord> record() { return path.stores().learning().record(lernitID); }
};

// "Save to notes" into a folder the app may not write to: the panel says why, the note and the
// answer are as they were.
TEST_F(LearnerPathOwnDisk, SaveToNotesIntoReadOnlyFolder)
{
    const QString first = QStringLiteral("The first slide names the lecture's key idea [p1].");
    const QString second = QStringLiteral("The first slide says what comes next [p1].");
    answerWith({first, second});
    ASSERT_NO_FATAL_FAILURE(reachPanel());
    ASSERT_NO_FATAL_FAILURE(askAndWait(QStringLiteral("What is this lecture about?")));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("ai-save-to-notes")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return record() && record()->typedNote.contains(QStringLiteral("key idea")); }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(askAndWait(QStringLiteral("And the next slide?")));
    ASSERT_EQ(lastMessage().text.toStdString(), second.toStdString());
    settlePath();
    const QString noteBefore = record()->typedNote;
    const std::map<QString, QByteArray> filesBefore = filesUnder(path.dataFolder());

    const QString toastBefore = path.shownText(QStringLiteral("ai-toast-text"));
    // A write the app has under way keeps the file system writable until it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk().setReadOnly(true); }, pathDeadline));
    QSignalSpy saved(path.find(QStringLiteral("ask-ai-panel")), SIGNAL(noteSaveFinished()));
    const QList<QWidget *> saves
        = path.find(QStringLiteral("ask-ai-panel"))->findChildren<QWidget *>(QStringLiteral("ai-save-to-notes"));
    ASSERT_FALSE(saves.isEmpty());
    QWidget *save = saves.last();
    ASSERT_TRUE(save->isVisible());
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, pathDeadline));
    settlePath();
    const QString error = path.shownText(QStringLiteral("ai-error-line"));
    std::cout << "[ SHOWN    ] " << error.toStdString() << std::endl;
    EXPECT_FALSE(error.isEmpty());
    // The earlier save's toast is left as it was: this one added nothing.
    EXPECT_EQ(path.shownText(QStringLiteral("ai-toast-text")).toStdString(), toastBefore.toStdString());
    screenshot(QStringLiteral("notes-read-only"));

    EXPECT_EQ(record()->typedNote, noteBefore);
    EXPECT_EQ(lastMessage().text.toStdString(), second.toStdString());
    EXPECT_EQ(lastMessage().state, AIMessageState::Complete);
    EXPECT_EQ(shownAnswer().toStdString(), second.toStdString());
    EXPECT_TRUE(filesUnder(path.dataFolder()) == filesBefore);
}

// The disk is full when the conversation is saved: the answer stays on screen, the panel says the
// conversation is not being saved, and the file saved before is still whole.
TEST_F(LearnerPathOwnDisk, ConversationSaveOnFullDisk)
{
    const QString first = QStringLiteral("The first slide names the lecture's key idea [p1].");
    const QString second = QStringLiteral("The first slide says what comes next [p1].");
    answerWith({first, second});
    ASSERT_NO_FATAL_FAILURE(reachPanel());
    ASSERT_NO_FATAL_FAILURE(askAndWait(QStringLiteral("What is this lecture about?")));
    ASSERT_EQ(lastMessage().state, AIMessageState::Complete);
    const QString file = conversationFile();
    ASSERT_TRUE(file.startsWith(path.dataFolder())) << file.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(file).size() > 0; }, pathDeadline)) << file.toStdString();
    settlePath();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    ASSERT_TRUE(before.contains(first.toUtf8()));
    EXPECT_EQ(path.find(QStringLiteral("ai-store-notice")), nullptr);

    disk().fill();
    ASSERT_NO_FATAL_FAILURE(askAndWait(QStringLiteral("And the next slide?")));
    EXPECT_EQ(lastMessage().state, AIMessageState::Complete);
    EXPECT_EQ(lastMessage().text.toStdString(), second.toStdString());
    EXPECT_EQ(shownAnswer().toStdString(), second.toStdString());
    ASSERT_NE(path.waitFor(QStringLiteral("ai-store-notice")), nullptr);
    const QString notice = path.shownText(QStringLiteral("ai-store-notice"));
    std::cout << "[ SHOWN    ] " << notice.toStdString() << std::endl;
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Conversations are not being saved: "))) << notice.toStdString();
    screenshot(QStringLiteral("full-disk"));
    // The notice heads the message list, above the conversation.
    path.screenshot(
        QStringLiteral("learner-path-bad-input-full-disk-notice"), path.find(QStringLiteral("ai-store-notice")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == before);
}

} // namespace
