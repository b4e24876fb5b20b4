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

    void click(const QString &name)
    {
        QWidget *widget = m_path.waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    // Clicks a widget of that name once it is there and enabled.
    void clickEnabled(const QString &name)
    {
        QWidget *widget = m_path.waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isEnabled(); }, pathDeadline)) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    void screenshot(const QString &name, QWidget *widget = nullptr)
    {
        const QString folder
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
            + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QWidget *shown = widget ? widget : m_path.window.data();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->grab().save(folder + QStringLiteral("/%1-%2.png").arg(m_prefix, name)));
    }

    static void retype(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        settlePath();
    }

    static void clickSection(app::RootView &root, app::RootView::Section section)
    {
        QListWidget *sidebar = root.sidebar();
        ASSERT_NE(sidebar, nullptr);
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == app::RootView::rawValue(section)) {
                const QRect area = sidebar->visualItemRect(sidebar->item(i));
                QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, area.center());
                settlePath();
                return;
            }
        }
        FAIL() << "no sidebar row " << app::RootView::rawValue(section).toStdString();
    }

    // Opens the Lernit's deck from its page and waits for the first slide shown.
    // `fromResume`: Home's card opened the Lernit on the component studied last, which opens the
    // viewer by itself.
    void studyFromLernitPage(bool fromResume = false)
    {
        if (!fromResume) {
            ASSERT_NE(m_path.waitFor(QStringLiteral("lernit-detail-%1").arg(lernitID)), nullptr);
            ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("lernit-primary-study-button")));
        }
        ASSERT_NE(m_path.waitFor(QStringLiteral("component-viewer")), nullptr);
        auto *pages = m_path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pages->document() && pages->document()->pageCount() == 60 && !pages->isRendering(); },
            pathDeadline));
    }

    // Signed in from the account button, the Lernit found in Explore and its deck in the viewer.
    void signInAndOpenDeck()
    {
        using Phase = account::AuthenticationStore::Phase;
        m_path.startApp();
        auto *root = m_path.waitFor<app::RootView>(QStringLiteral("root-view"));
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingWelcome(); }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("welcome-browse-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isShowingWelcome(); }, pathDeadline));
        account::AuthenticationStore &session = m_path.stores().authentication();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedOut; }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-account-button")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-sign-in-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedIn; }, pathDeadline))
            << session.errorMessage().value_or(QString()).toStdString();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("account-done-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_path.find(QStringLiteral("account-sheet")); }, pathDeadline));

        ASSERT_NO_FATAL_FAILURE(clickSection(*root, app::RootView::Section::Explore));
        auto *search = m_path.waitFor<QLineEdit>(QStringLiteral("catalog-search-field"));
        ASSERT_NE(search, nullptr);
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("Topology"));
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("lernit-card-%1").arg(lernitID)));
        ASSERT_NO_FATAL_FAILURE(studyFromLernitPage());
    }

    // A Chat Completions connection from the preset, to the provider by name, and the panel's
    // consent given.
    void connectProvider()
    {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
        ASSERT_NE(m_path.waitFor(QStringLiteral("ai-no-connection")), nullptr);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-add-connection")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-preset-openai")));
        auto *protocol = m_path.waitFor<QComboBox>(QStringLiteral("ai-connection-protocol"));
        ASSERT_NE(protocol, nullptr);
        QTest::mouseClick(protocol, Qt::LeftButton);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        protocol->setFocus(Qt::TabFocusReason);
        QTest::keyClick(protocol, Qt::Key_Home);
        const QString label = QStringLiteral("OpenAI-compatible Chat Completions");
        for (int i = 0; i < protocol->count() && protocol->currentText() != label; ++i)
            QTest::keyClick(protocol, Qt::Key_Down);
        ASSERT_EQ(protocol->currentText(), label);
        // The sign-in service is 127.0.0.1, and no AI connection may point at it.
        QUrl providerURL = m_path.provider().url(QStringLiteral("/p/v1"));
        providerURL.setHost(QStringLiteral("localhost"));
        auto *baseURL = m_path.waitFor<QLineEdit>(QStringLiteral("ai-connection-base-url"));
        ASSERT_NE(baseURL, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(baseURL, providerURL.toString()));
        auto *key = m_path.waitFor<QLineEdit>(QStringLiteral("ai-connection-key"));
        ASSERT_NE(key, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(key, QStringLiteral("sk-summary-5b2e81c9d0f4")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-connection-save")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_path.stores().aiServices().connections().connections().size() == 1; }, pathDeadline));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !m_path.find(QStringLiteral("ai-connection-editor")); }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-consent-continue")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_path.find(QStringLiteral("ai-consent-card")); }, pathDeadline));
    }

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
        ai::conversations::AIConversationStore &conversations = m_path.stores().aiServices().conversations();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto &conversation = conversations.currentConversation();
                return conversation && conversation->messages.size() >= 2 && !conversations.isBusy()
                    && !ai::conversations::isInFlight(conversation->messages.last().state);
            },
            pathDeadline));
        EXPECT_EQ(conversations.currentConversation()->messages.last().text, answer);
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
