#pragma once

// The AI services as the app builds them, for the store tests: a temporary support and caches
// root, keys in the in-memory vault, the test's own transport (declare it, and any server it
// talks to, before this object so both outlive the services) and an optional wait between retries.

#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversation.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/services/AIServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace conversationtest {

// What the learner agreed to for a saved connection, as the panel records it.
enum class Agreed { Nothing, Destination, DestinationAndImages, Everything };

class TestServices
{
public:
    explicit TestServices(ai::AITransport &transport, ai::AIClient::Sleep sleep = {})
    {
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        parts.transport = &transport;
        parts.supportRoot = m_root.filePath(QStringLiteral("support"));
        parts.cachesRoot = m_root.filePath(QStringLiteral("caches"));
        parts.sleep = std::move(sleep);
        m_services = std::make_unique<ai::AIServices>(std::move(parts));
    }

    ai::AIServices *operator->() const { return m_services.get(); }
    ai::conversations::AIConversationStore &store() const { return m_services->conversations(); }
    ai::AIConnectionStore &connections() const { return m_services->connections(); }
    // A path in the temporary root, outside the services' folders.
    QString path(const QString &name) const { return m_root.filePath(name); }

    // Saves `connection` with a key and records the consents, as the panel does; the connection
    // as the store keeps it.
    ai::AIConnection saved(const ai::AIConnection &connection, Agreed agreed) const
    {
        EXPECT_TRUE(connections().save(connection, QStringLiteral("sk-test-123456"), {}).ok());
        if (agreed != Agreed::Nothing)
            connections().recordDestinationConsent(connection.id);
        if (agreed == Agreed::DestinationAndImages || agreed == Agreed::Everything)
            connections().recordImageConsent(connection.id);
        if (agreed == Agreed::Everything)
            connections().recordNoteConsent(connection.id);
        return connections().connection(connection.id).value_or(connection);
    }

    // Writes the conversation as the app saves it (without its index entry) and opens it.
    void open(const ai::conversations::AIConversation &conversation) const
    {
        auto json = conversation.toJson();
        ASSERT_TRUE(json.ok());
        ASSERT_TRUE(ai::AIFileStore::writeFile(store().conversationPath(conversation.id), *json).ok());
        store().openConversation(conversation.id);
        ASSERT_TRUE(store().currentConversation());
    }

private:
    QTemporaryDir m_root;
    std::unique_ptr<ai::AIServices> m_services;
};

} // namespace conversationtest
