#pragma once

// LearnerPathSteps: the steps of the learner's path that several cases walk, through the widgets
// of the app a LearnerPathFixture runs: signing in and opening the platform's 60-page lecture deck,
// connecting the provider on the test server, asking a question, coming back to the deck from
// Home after a restart, and reading the deck summary's job. Failures are gtest assertions: wrap a
// step in ASSERT_NO_FATAL_FAILURE.
//
// Thread: GUI thread. Lifetime: borrows the fixture.

#include "LearnerPathFixture.h"
#include "account/AuthenticationStore.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "app/shell/RootView.h"
#include "study/pdf/views/FittingPDFView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace apptest {

class LearnerPathSteps
{
public:
    // The demo learner is enrolled in it; its slides are the platform's 60-page lecture deck.
    static constexpr qint64 lernitID = 1001;

    // `screenshotPrefix` begins the names of the case's screenshots.
    LearnerPathSteps(LearnerPathFixture &path, QString screenshotPrefix)
        : m_path(path), m_prefix(std::move(screenshotPrefix))
    { }

    void click(const QString &name) { m_path.click(name); }
    // Clicks a widget of that name once it is there and enabled.
    void clickEnabled(const QString &name) { m_path.clickEnabled(name); }
    // Saved as "<prefix>-<name>.png".
    void screenshot(const QString &name, QWidget *widget = nullptr)
    {
        m_path.screenshot(m_prefix + u'-' + name, widget);
    }
    static void retype(QLineEdit *field, const QString &text) { LearnerPathFixture::retype(field, text); }
    static void clickSection(app::RootView &root, app::RootView::Section section)
    {
        LearnerPathFixture::clickSection(root, section);
    }
    void studyFromLernitPage(bool fromResume = false) { m_path.studyFromLernitPage(fromResume); }
    void signInAndOpenDeck() { m_path.signInAndOpenDeck(); }
    // A Chat Completions connection from the preset to the test provider, consent given.
    void connectProvider() { m_path.connectChatProvider(QStringLiteral("sk-summary-5b2e81c9d0f4")); }

    // A question about the slide typed into the composer and sent.
    void sendQuestion()
    {
        QWidget *panel = m_path.find(QStringLiteral("ask-ai-panel"));
        ASSERT_NE(panel, nullptr);
        auto *question = panel->findChild<QPlainTextEdit *>();
        ASSERT_NE(question, nullptr);
        QTest::mouseClick(question->viewport(), Qt::LeftButton);
        QTest::keyClicks(question, QStringLiteral("What is this lecture about?"));
        settlePath();
        ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("ai-send")));
    }

    // A question sent, and its answer complete with `answer`.
    void askQuestion(const QString &answer)
    {
        ASSERT_NO_FATAL_FAILURE(sendQuestion());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_path.answerSettled(); }, pathDeadline));
        EXPECT_EQ(m_path.stores().aiServices().conversations().currentConversation()->messages.last().text, answer);
    }

    // After a start of the app signed in: Home's card back to the deck studied last, and the
    // Ask-AI panel open beside it.
    void backToDeckFromHome()
    {
        using Phase = account::AuthenticationStore::Phase;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_path.stores().authentication().phase() == Phase::signedIn; }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("home-continue-learning")));
        ASSERT_NO_FATAL_FAILURE(studyFromLernitPage(true));
        if (!m_path.find(QStringLiteral("ask-ai-panel")))
            ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
        ASSERT_NE(m_path.waitFor(QStringLiteral("ask-ai-panel")), nullptr);
    }

    ai::summaries::SummaryJobRunner &runner() { return m_path.stores().aiServices().jobs(); }

    qsizetype batchesIn(ai::summaries::SummaryBatch::State state)
    {
        const auto &job = runner().job();
        if (!job)
            return 0;
        return std::count_if(job->batches.cbegin(), job->batches.cend(),
            [state](const ai::summaries::SummaryBatch &batch) { return batch.state == state; });
    }

    // The runner's job as a failure shows it: its state, and each batch's pages and state.
    std::string describeJob()
    {
        const auto &job = runner().job();
        if (!job)
            return "no job";
        std::string text
            = "job state " + std::to_string(int(job->state)) + ", phase " + runner().phase().toStdString() + ";";
        for (const ai::summaries::SummaryBatch &batch : job->batches)
            text += " [" + std::to_string(batch.pages.value(0)) + "-"
                + std::to_string(batch.pages.value(batch.pages.size() - 1)) + ": " + std::to_string(int(batch.state))
                + "]";
        return text;
    }

private:
    LearnerPathFixture &m_path;
    QString m_prefix;
};

} // namespace apptest
