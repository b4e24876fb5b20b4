// The learner's path again, by keyboard alone: Tab and Backtab move the focus, Space presses,
// Escape closes a sheet, Ctrl and a digit pick a section, the arrows turn the slides. Every key
// goes to the widget that has the focus, as it does for someone who cannot use a mouse; at each
// step the control needed next must be a few Tabs away, visibly focused, and tell assistive
// technology its name and what it is. The browser's sign-in pages stay scripted.

#include "LearnerPathFixture.h"
#include "account/AuthenticationStore.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "app/AppStores.h"
#include "app/shell/RootView.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "study/pdf/views/FittingPDFView.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace apptest;
using Phase = account::AuthenticationStore::Phase;

namespace {

// A widget as the failure messages name it: its objectName, or its class when it has none.
std::string describe(QWidget *widget)
{
    if (!widget)
        return "(nothing)";
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return name.toStdString();
}

class LearnerPathKeyboard : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
    }

    // Where the keys go: the focused widget, or the active window when nothing holds the focus.
    static QWidget *focused()
    {
        if (QWidget *widget = QApplication::focusWidget())
            return widget;
        return QApplication::activeWindow();
    }

    static void key(Qt::Key which, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClick(target, which, modifiers);
        settlePath();
    }

    static void type(const QString &text)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClicks(target, text);
        settlePath();
    }

    // The focus is where the learner can see it, and assistive technology can say what it is on.
    static void expectReachable(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->hasFocus()) << describe(widget);
        EXPECT_TRUE(widget->isVisible()) << describe(widget);
        EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus) << describe(widget) << " takes no focus by Tab";
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(spoken, nullptr) << describe(widget) << " has no accessible interface";
        EXPECT_FALSE(spoken->text(QAccessible::Name).trimmed().isEmpty())
            << describe(widget) << " has no accessible name";
        EXPECT_NE(spoken->role(), QAccessible::NoRole) << describe(widget);
        if (qobject_cast<QAbstractButton *>(widget))
            EXPECT_NE(spoken->role(), QAccessible::Client)
                << describe(widget) << " is a button without a button's role";
    }

    // Tabs (or Backtabs) until the focus is on what `wanted` accepts; fails with every widget
    // the focus visited on the way.
    void tabUntil(const std::string &what, const std::function<bool(QWidget *)> &wanted, int maxTabs,
        Qt::Key direction = Qt::Key_Tab)
    {
        std::string visited;
        for (int tabs = 0;; ++tabs) {
            QWidget *now = QApplication::focusWidget();
            if (now && wanted(now)) {
                std::cout << "[ KEYS     ] " << what << ": " << tabs << (tabs ? " via " + visited : std::string())
                          << std::endl;
                ASSERT_NO_FATAL_FAILURE(expectReachable(now));
                return;
            }
            if (tabs == maxTabs && path.window) {
                // Where the focus got lost, as the learner sees it, for the test's output folder.
                const QString folder = qEnvironmentVariable("VARNEL_TEST_OUTPUT",
                                           QDir::tempPath() + QStringLiteral("/varnel-test-output"))
                    + QStringLiteral("/screenshots");
                QDir().mkpath(folder);
                path.window->grab().save(folder + QStringLiteral("/learner-path-keyboard-lost.png"));
            }
            if (tabs == maxTabs)
                FAIL() << what << " not reached in " << maxTabs << " keys; the focus went " << visited;
            ASSERT_NO_FATAL_FAILURE(key(direction));
            QWidget *stop = QApplication::focusWidget();
            visited += (visited.empty() ? "" : " → ") + describe(stop);
            // A stop on the way that says nothing is a fault too, though not the step's own.
            if (QAccessibleInterface *spoken = stop ? QAccessible::queryAccessibleInterface(stop) : nullptr;
                spoken && spoken->text(QAccessible::Name).trimmed().isEmpty())
                ADD_FAILURE() << describe(stop) << " on the way to " << what << " has no accessible name";
        }
    }

    void tabTo(const QString &objectName, int maxTabs, Qt::Key direction = Qt::Key_Tab)
    {
        ASSERT_NE(path.waitFor(objectName), nullptr) << "no " << objectName.toStdString();
        tabUntil(
            objectName.toStdString(), [&](QWidget *now) { return now->objectName() == objectName; }, maxTabs,
            direction);
    }

    // Presses the focused control: Space as any button takes it, Return as our own drawn cards and
    // rows take it too.
    void press(const QString &objectName, Qt::Key with = Qt::Key_Space)
    {
        QWidget *now = QApplication::focusWidget();
        ASSERT_TRUE(now && now->objectName() == objectName) << "the focus is on " << describe(now);
        ASSERT_NO_FATAL_FAILURE(key(with));
    }

    void waitForFocusedWindow(QWidget *window)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::activeWindow() == window->window() && QApplication::focusWidget(); },
            pathDeadline))
            << "active: " << describe(QApplication::activeWindow());
    }

    // The demo learner is enrolled in it; its slides are the platform's lecture deck.
    static constexpr qint64 lernitID = 1001;
    static inline const QStringList answerParts {QStringLiteral("The slide's formula "),
        QStringLiteral("integrates x squared "), QStringLiteral("from 0 to 1 [p1].\n\n"),
        QStringLiteral("The next slide shows the area under the curve.")};
    static inline const QString providerKey = QStringLiteral("sk-keys-3c91a7e0b254");
    LearnerPathFixture path;
};

} // namespace

TEST_F(LearnerPathKeyboard, ChatCompletionsWithTheKeyboardAlone)
{
    // 1. First start: the welcome screen, finished with "browse".
    path.startApp();
    auto *root = path.waitFor<app::RootView>(QStringLiteral("root-view"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingWelcome(); }, pathDeadline));
    path.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(path.window));
    ASSERT_NE(path.waitFor(QStringLiteral("welcome-browse-button")), nullptr);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("welcome-browse-button"), 6));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("welcome-browse-button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isShowingWelcome(); }, pathDeadline));
    ASSERT_NE(path.waitFor(QStringLiteral("home-view")), nullptr);

    // 2. Sign in from the account button; Escape closes the sheet once the learner is shown.
    account::AuthenticationStore &session = path.stores().authentication();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedOut; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("varnel-account-button"), 8));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("varnel-account-button")));
    QWidget *sheet = path.waitFor(QStringLiteral("account-sheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NO_FATAL_FAILURE(waitForFocusedWindow(sheet));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("varnel-sign-in-button"), 6));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("varnel-sign-in-button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedIn; }, pathDeadline))
        << session.errorMessage().value_or(QString()).toStdString();
    ASSERT_NE(path.waitFor(QStringLiteral("account-done-button")), nullptr);
    ASSERT_NO_FATAL_FAILURE(waitForFocusedWindow(sheet));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("account-sheet")); }, pathDeadline));
    // A desktop's window manager gives the window back its activation when a sheet closes; the
    // offscreen platform has none, so the test does what it would.
    path.window->activateWindow();
    ASSERT_NO_FATAL_FAILURE(waitForFocusedWindow(path.window));
    // The focus comes back to the control that opened the sheet.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("varnel-account-button"), 0));

    // 3. Ctrl+3 is Explore: a search typed into the field, Return, the Lernit's card, Start.
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_3, Qt::ControlModifier));
    ASSERT_NE(path.waitFor(QStringLiteral("catalog-search-field")), nullptr);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("catalog-search-field"), 4));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Topology")));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Return));
    const QString card = QStringLiteral("lernit-card-%1").arg(lernitID);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !path.find(QStringLiteral("lernit-card-%1").arg(lernitID + 1)) && path.find(card); },
        pathDeadline));
    ASSERT_NO_FATAL_FAILURE(tabTo(card, 10));
    ASSERT_NO_FATAL_FAILURE(press(card, Qt::Key_Return));
    ASSERT_NE(path.waitFor(QStringLiteral("lernit-detail-%1").arg(lernitID)), nullptr);
    auto *start = path.waitFor<QAbstractButton>(QStringLiteral("lernit-primary-study-button"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("lernit-primary-study-button"), 6));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("lernit-primary-study-button")));
    ASSERT_NE(path.waitFor(QStringLiteral("component-viewer")), nullptr);
    auto *pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pages->renderedPageIndex() == 0 && !pages->isRendering(); }, pathDeadline));

    // 4. Ask AI opens the panel beside the deck.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("component-ask-ai"), 8));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("component-ask-ai")));
    ASSERT_NE(path.waitFor(QStringLiteral("ask-ai-panel")), nullptr);

    // 5. A connection from the OpenAI preset over Chat Completions, the provider's address and
    // the key typed into the form, saved.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-add-connection"), 14));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-add-connection")));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-preset-openai"), 4));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-preset-openai"), Qt::Key_Return));
    auto *protocol = path.waitFor<QComboBox>(QStringLiteral("ai-connection-protocol"));
    ASSERT_NE(protocol, nullptr);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-connection-protocol"), 8));
    const QString chat = QStringLiteral("OpenAI-compatible Chat Completions");
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Home));
    for (int i = 0; i < protocol->count() && protocol->currentText() != chat; ++i)
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
    ASSERT_EQ(protocol->currentText(), chat);
    QUrl providerURL = path.provider().url(QStringLiteral("/p/v1"));
    // No AI connection may point at the sign-in service's 127.0.0.1: the provider is reached by name.
    providerURL.setHost(QStringLiteral("localhost"));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-connection-base-url"), 3));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_A, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(type(providerURL.toString()));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-connection-key"), 5));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_A, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(type(providerKey));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-connection-save"), 16));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-connection-save")));
    ai::AIConnectionStore &connections = path.stores().aiServices().connections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.connections().size() == 1; }, pathDeadline));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-connection-editor")); }, pathDeadline));
    path.window->activateWindow(); // the window manager's part again
    ASSERT_NO_FATAL_FAILURE(waitForFocusedWindow(path.window));
    EXPECT_EQ(connections.connections().first().wireProtocol, ai::AIWireProtocol::openAIChat);

    // 6. The consent card's Continue, a question typed and sent; the answer streams in.
    std::vector<std::string> pieces;
    const QByteArray stream = QByteArray::fromStdString(chatCompletionsReply(answerParts));
    for (qsizetype at = 0; at < stream.size(); at += 23)
        pieces.push_back(stream.mid(at, 23).toStdString());
    path.provider().server().Post(
        "/p/.*", path.provider().slowBody(pieces, std::chrono::milliseconds(2), "text/event-stream"));
    QWidget *panel = path.find(QStringLiteral("ask-ai-panel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(path.waitFor(QStringLiteral("ai-consent-card")), nullptr);
    // With the first connection the focus moves on to what the panel asks next.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-consent-continue"), 0));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-consent-continue")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-consent-card")); }, pathDeadline));
    auto *question = panel->findChild<QPlainTextEdit *>();
    ASSERT_NE(question, nullptr);
    // The card leaves with Continue, and the question field has the focus.
    ASSERT_NO_FATAL_FAILURE(tabUntil(
        "the question field", [&](QWidget *now) { return now == question; }, 0));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("What does the formula on this slide say?")));
    auto *send = path.waitFor<QAbstractButton>(QStringLiteral("ai-send"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-send"), 3));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-send")));
    ai::conversations::AIConversationStore &conversations = path.stores().aiServices().conversations();
    const auto answered = [&] {
        const auto &conversation = conversations.currentConversation();
        return conversation && conversation->messages.size() >= 2 && !conversations.isBusy()
            && !ai::conversations::isInFlight(conversation->messages.last().state);
    };
    ASSERT_TRUE(QTest::qWaitFor(answered, pathDeadline));
    settlePath();
    EXPECT_EQ(conversations.currentConversation()->messages.last().state, ai::conversations::AIMessageState::Complete);

    // 7. The arrows turn two slides; the answer's citation, reached by Tab, brings the viewer back.
    ASSERT_NO_FATAL_FAILURE(tabUntil(
        "the slides", [&](QWidget *now) { return now == pages; }, 12));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Right));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Right));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 2; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-citation-p1"), 14));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-citation-p1"), Qt::Key_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 0; }, pathDeadline))
        << pages->currentPageIndex();

    // 8. Save to notes: the Lernit's note holds the answer.
    const auto noteCount = [&] {
        const auto record = path.stores().learning().record(lernitID);
        return record ? record->typedNote.count(QStringLiteral("integrates x squared")) : 0;
    };
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ai-save-to-notes"), 5));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ai-save-to-notes")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteCount() == 1; }, pathDeadline));
}
