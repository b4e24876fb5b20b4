/*
 * Builds practice sets and shows them in a view that reads and records attempts through a real
 * conversation store. A test calls addConnection first, then openConversation, which copies that
 * connection's ID and name into the answer message, and then show, which ties the view to this
 * message by its ID. From there attempts can be read back from the store and widgets looked up by
 * object name. The server, transport, services and view depend on each other in that order, and
 * the members are declared to match.
 */
#pragma once

// The practice and flashcard views over the real conversation store as the AI services build it,
// in a temporary folder, with the connection that wrote the set pointing at a provider on the
// HTTPS test server (so short answers are marked through the real AI client).

#include "../client/AIClientTestSupport.h"
#include "../conversations/ConversationTestSupport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/views/PracticeView.h"
#include "support/Settle.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace practiceviewtest {

using ai::practice::PracticeAttempt;
using ai::practice::PracticeSet;

// The answer index counts from zero: the default 2 picks "A random pivot", the option that the
// explanation supports. It is not checked against the four options, so a test can pass one outside
// 0 to 3.
inline PracticeSet::Item choiceItem(const QString &id, qint64 answer = 2, std::optional<QString> hint = std::nullopt)
{
    PracticeSet::Item item;
    item.id = id;
    item.type = QStringLiteral("mcq");
    item.question = QStringLiteral("Which step keeps quicksort at $O(n \\log n)$ on average?");
    item.options = QStringList {QStringLiteral("Sorting the pivot first"), QStringLiteral("Merging halves"),
        QStringLiteral("A random pivot"), QStringLiteral("Counting keys")};
    item.answerIndex = answer;
    item.hint = std::move(hint);
    item.explanation = QStringLiteral("A random pivot splits the range evenly on average [p3].");
    item.citations = QStringList {QStringLiteral("p3"), QStringLiteral("p5-7")};
    return item;
}

// Has no options or answer index; a written answer is compared with the reference answer instead.
inline PracticeSet::Item shortItem(const QString &id)
{
    PracticeSet::Item item;
    item.id = id;
    item.type = QStringLiteral("short");
    item.question = QStringLiteral("Why is binary search $O(\\log n)$?");
    item.referenceAnswer = QStringLiteral("Each step halves the range.");
    item.hint = QStringLiteral("Think of the range after one step.");
    item.explanation = QStringLiteral("The range shrinks by half each time, so $\\log_2 n$ steps suffice.");
    item.citations = QStringList {QStringLiteral("p4")};
    return item;
}

inline PracticeSet practiceSet(QList<PracticeSet::Item> items)
{
    PracticeSet set;
    set.generatedBy = PracticeSet::GeneratedBy {QStringLiteral("Work"), QStringLiteral("m-practice")};
    set.items = std::move(items);
    return set;
}

class PracticeViewFixture : public ::testing::Test
{
protected:
    PracticeViewFixture()
    {
        // The test server's certificate comes from its own authority, so the client has to trust
        // that before its first request.
        transport.httpClient().addTrustedAuthorities(server.authorities());
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        parts.transport = &transport;
        parts.supportRoot = root.filePath(QStringLiteral("support"));
        parts.cachesRoot = root.filePath(QStringLiteral("caches"));
        parts.sleep = aitest::recordingSleep(&waits);
        services = std::make_unique<ai::AIServices>(std::move(parts));
    }

    ~PracticeViewFixture() override
    {
        // The view holds a pointer to the store, so it goes first. Detached work is then waited
        // for while the services, transport and server still exist, as members are destroyed only
        // after this body.
        view.reset();
        EXPECT_TRUE(test::waitForDetachedWork());
    }

    ai::conversations::AIConversationStore &store() const { return services->conversations(); }

    // The connection that wrote the set, with or without the learner's agreement to send to it.
    void addConnection(bool agreed)
    {
        ai::AIConnection made = aitest::chatConnection(server);
        ASSERT_TRUE(services->connections().save(made, QStringLiteral("sk-test-123456"), {}).ok());
        if (agreed)
            services->connections().recordDestinationConsent(made.id);
        // The consent is recorded in the store, not in the local copy, so the connection is read
        // back; the local copy serves only if the store does not return one.
        connection = services->connections().connection(made.id).value_or(made);
    }

    // A conversation holding a question and the practice answer, saved and opened.
    void openConversation()
    {
        using namespace conversationtest;
        ai::conversations::AIConversation conversation = conversationtest::conversation(1);
        conversation.messages.append(bareMessage(10));
        // The number 11 has to match messageID(), through which the view and attempt() find this
        // message.
        ai::conversations::AIMessage answer = bareMessage(11, ai::AIRole::assistant);
        answer.kind = ai::conversations::MessageKind::practiceSet();
        answer.state = ai::conversations::AIMessageState::Complete;
        answer.connectionID = connection.id;
        answer.connectionName = connection.name;
        answer.requestedModel = QStringLiteral("m-practice");
        conversation.messages.append(answer);
        store().saveConversation(conversation);
        store().openConversation(conversation.id);
        ASSERT_TRUE(store().currentConversation());
    }

    QUuid messageID() const { return conversationtest::uuid(11); }

    ai::summaries::views::PracticeView &show(PracticeSet set, int width = 460)
    {
        view = std::make_unique<ai::summaries::views::PracticeView>(
            std::move(set), messageID(), &store(), [this](const QString &marker) { opened.append(marker); });
        view->resize(width, 700);
        view->show();
        QApplication::processEvents();
        return *view;
    }

    // Reads from the store, not from the view, so a test sees what was really recorded.
    PracticeAttempt attempt(const QString &itemID) const { return store().practiceAttempt(messageID(), itemID); }

    template <class T = QWidget> T *find(const QString &name) const { return view->findChild<T *>(name); }

    bool shows(const QString &name) const
    {
        // A missing widget counts as not shown. Visibility is asked relative to the view, so it
        // does not depend on whether the window itself is on screen.
        QWidget *widget = find(name);
        return widget && widget->isVisibleTo(view.get());
    }

    test::HttpsTestServer server;
    aitest::ScriptedProvider provider {server};
    ai::AITransport transport; // destroyed before the server
    QTemporaryDir root;
    QList<double> waits;
    // Declared after the transport and the list of waits, to which it is given pointers, so it is
    // destroyed before them.
    std::unique_ptr<ai::AIServices> services;
    ai::AIConnection connection;
    QStringList opened;
    std::unique_ptr<ai::summaries::views::PracticeView> view;
};

} // namespace practiceviewtest
