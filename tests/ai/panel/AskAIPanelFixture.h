#pragma once

// The Ask-AI panel as the app builds it, over the real stores: the AI services in temporary
// folders with a provider on the HTTPS test server, a real deck in a real study context, the
// learning store in a temporary folder, and a reachability monitor that reads a route table the
// test writes (so online and offline are the test's to choose).

#include "ai/conversations/SendingTestSupport.h"
#include "ai/panel/AIComposer.h"
#include "ai/panel/AIMessageView.h"
#include "ai/panel/AIReachability.h"
#include "ai/panel/AskAIPanel.h"
#include "ai/panel/DeckSummaries.h"
#include "ai/panel/MessageList.h"
#include "ai/panel/PanelButton.h"
#include "ai/panel/PanelHeader.h"
#include "ai/panel/QuickActionsRow.h"
#include "ai/panel/SourceTray.h"
#include "ai/panel/ToastRow.h"
#include "learning/LearningStore.h"
#include "support/TestPdf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace askpanel {

using namespace sendingtest;

inline void settleEvents()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A kernel route table with a default route (online) or without one (offline).
inline void writeRoutes(const QString &path, bool online)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
    if (online)
        file.write("eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    file.write("eth0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
}

class AskAIPanelTest : public SendingTest
{
protected:
    AskAIPanelTest()
    {
        // The reply language lives in the settings: each case keeps its own, so cases running at the
        // same time in one session never read each other's choice.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, services.path(QStringLiteral("settings")));
        QSettings().remove(QLatin1String(ai::panel::AskAIPanel::replyLanguageKey));
        test::TestPdf::Deck pdf;
        for (const char *word : {"merge", "pivot", "heap", "radix", "bucket"})
            pdf.pages.append(test::TestPdf::DeckPage {context_test::goodLines(QString::fromLatin1(word))});
        deck = context_test::openStudyDeck(pdf);
        deck->context->setCurrentPage(2);
        writeRoutes(routes(), true);
        ai::panel::AIReachability::Options options;
        options.source = ai::panel::AIReachability::Source::RouteTables;
        options.routeTables.ipv4 = routes();
        options.routeTables.ipv6 = services.path(QStringLiteral("ipv6_route"));
        options.pollInterval = std::chrono::milliseconds(50);
        reachability = std::make_unique<ai::panel::AIReachability>(options);
        learningStore = std::make_unique<learning::LearningStore>(services.path(QStringLiteral("learning")));
        ::test::await(learningStore->whenLoaded());
    }
    ~AskAIPanelTest() override
    {
        panel.reset();
        settleEvents();
    }

    QString routes() const { return services.path(QStringLiteral("route")); }

    // Builds the panel and shows it at the side panel's width.
    ai::panel::AskAIPanel &makePanel(int width = 400, int height = 760)
    {
        ai::panel::AskAIPanel::Inputs inputs;
        inputs.study = deck->context.get();
        inputs.learningStore = learningStore.get();
        inputs.services = services.operator->();
        inputs.reachability = reachability.get();
        inputs.onCitationOpened = [this] { ++citationsOpened; };
        inputs.onClose = [this] { ++closed; };
        inputs.toastDuration = toastDuration;
        inputs.extensions.summaries = summaries;
        panel = std::make_unique<ai::panel::AskAIPanel>(std::move(inputs));
        panel->resize(width, height);
        panel->show();
        settleEvents();
        return *panel;
    }

    template <class T = QWidget> T *find(const QString &name) const { return panel->findChild<T *>(name); }
    bool shows(const QString &name) const
    {
        QWidget *widget = find(name);
        return widget && widget->isVisibleTo(panel.get());
    }
    QAbstractButton *button(const QString &name) const { return find<QAbstractButton>(name); }
    QPlainTextEdit *field() const { return panel->findChild<QPlainTextEdit *>(); }

    void type(const QString &text)
    {
        panel->setQuestion(text);
        settleEvents();
    }
    // Presses Send as the learner does and waits for the outcome.
    void send()
    {
        QAbstractButton *sendButton = button(QStringLiteral("ai-send"));
        ASSERT_TRUE(sendButton && sendButton->isEnabled());
        QSignalSpy outcome(panel.get(), &ai::panel::AskAIPanel::outcomeHandled);
        sendButton->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.count() > 0; }, 20'000));
        settleEvents();
    }
    void waitForAnswer()
    {
        settle();
        settleEvents();
    }

    // The text of the items of a menu, without mnemonics.
    static QStringList itemTitles(QMenu *menu)
    {
        QStringList titles;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            QString text = action->text();
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            text.remove(u'&');
            text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
            titles << text;
        }
        return titles;
    }
    static QAction *item(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            QString text = action->text();
            text.remove(u'&');
            if (text == title)
                return action;
        }
        return nullptr;
    }

    std::unique_ptr<context_test::StudyDeck> deck;
    std::unique_ptr<ai::panel::AIReachability> reachability;
    std::unique_ptr<learning::LearningStore> learningStore;
    std::chrono::milliseconds toastDuration {10000};
    ai::panel::DeckSummaries *summaries = nullptr;
    std::unique_ptr<ai::panel::AskAIPanel> panel;
    int citationsOpened = 0;
    int closed = 0;
};

} // namespace askpanel
