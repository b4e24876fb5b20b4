#pragma once

// Shared helpers of the AI sheets' widget tests: the AI services over a temporary folder with a
// keyring service of each test's own (the session's real Secret Service under
// tools/with-test-session.sh), a catalogue to pick from, connections and saved conversations
// written as real files, screenshots in both appearances and the contrast of drawn text.

#include "ai/conversations/AIConversation.h"
#include "ai/conversations/AIConversationIndexEntry.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/KeychainAICredentialVault.h"
#include "ai/services/AIServices.h"
#include "core/Result.h"
#include "support/Contrast.h"
#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace aiscreens {

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
    QApplication::processEvents();
}

inline QString schemeName(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

inline QString screenshotFolder()
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

inline QImage saveScreenshot(QWidget *widget, const QString &name, ui::ColorScheme scheme)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString path = screenshotFolder() + u'/' + name + u'-' + schemeName(scheme) + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

using test::contrastRatio;
using test::drawnContrast;

// One preset of the bundled catalogue under another id, name and tier.
inline ai::AIProviderPreset presetLike(
    const QString &bundledID, const QString &id, const QString &name, const QString &tier)
{
    ai::AIProviderPreset preset = *ai::AIProviderCatalogue::loadBundled().preset(bundledID);
    preset.id = id;
    preset.displayName = name;
    preset.tier = tier;
    return preset;
}

class AIServicesFixture
{
public:
    explicit AIServicesFixture(
        std::optional<ai::AIProviderCatalogue> catalogue = std::nullopt, const QString &root = QString())
    {
        // A keyring service of its own, so nothing of one test reaches another.
        m_service = QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::Id128)
            + QStringLiteral(".ai");
        auto vault = std::make_unique<ai::KeychainAICredentialVault>(m_service);
        m_vault = vault.get();
        ai::AIServices::Parts parts;
        parts.vault = std::move(vault);
        parts.catalogue = catalogue ? *catalogue : ai::AIProviderCatalogue::loadBundled();
        const QString base = root.isEmpty() ? m_folder.path() : root;
        parts.supportRoot = base + QStringLiteral("/support");
        parts.cachesRoot = base + QStringLiteral("/caches");
        services = std::make_unique<ai::AIServices>(std::move(parts));
    }
    ~AIServicesFixture() { core::discardResult(m_vault->removeAll(std::nullopt), "a test may have stored nothing"); }

    ai::AIConnectionStore &store() const { return services->connections(); }
    ai::KeychainAICredentialVault &vault() const { return *m_vault; }

    // A saved connection of the bundled OpenAI preset with a name and an optional key.
    ai::AIConnection save(const QString &name, const std::optional<QString> &key = std::nullopt)
    {
        // The bundled preset: a test's own catalogue need not hold it.
        const auto preset = ai::AIProviderCatalogue::loadBundled().preset(QStringLiteral("openai"));
        EXPECT_TRUE(preset.has_value());
        ai::AIConnection connection = store().makeConnection(*preset, std::nullopt);
        connection.name = name;
        const auto saved = store().save(connection, key, {});
        EXPECT_TRUE(saved.ok()) << (saved.ok() ? std::string() : saved.error().message().toStdString());
        return *store().connection(connection.id);
    }

    // Writes saved conversations (newest first) as real files and has the store read them.
    void writeConversations(const QList<ai::conversations::AIConversationIndexEntry> &entries)
    {
        const QString folder = services->currentAccountDirectory() + QStringLiteral("/conversations");
        QJsonArray index;
        for (const ai::conversations::AIConversationIndexEntry &entry : entries) {
            index.append(entry.toJson());
            ai::conversations::AIConversation conversation;
            conversation.id = entry.id;
            conversation.title = entry.title;
            conversation.scope = entry.scope;
            conversation.createdAt = QDateTime::fromSecsSinceEpoch(1, QTimeZone::utc());
            conversation.updatedAt = entry.updatedAt;
            for (qint64 i = 0; i < entry.messageCount; ++i) {
                ai::conversations::AIMessage message;
                message.id = QUuid::createUuid();
                message.text = QStringLiteral("Question %1").arg(i + 1);
                message.createdAt = conversation.createdAt;
                conversation.messages.append(message);
            }
            const auto json = conversation.toJson();
            ASSERT_TRUE(json.ok());
            ASSERT_TRUE(ai::AIFileStore::writeFile(
                folder + u'/' + entry.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"), *json)
                            .ok());
        }
        ASSERT_TRUE(ai::AIFileStore::writeFile(folder + QStringLiteral("/index.json"),
            QJsonObject {{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("conversations"), index}})
                        .ok());
        services->conversations().setDirectory(services->currentAccountDirectory());
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ai::AIServices> services;

private:
    QString m_service;
    ai::KeychainAICredentialVault *m_vault = nullptr;
};

template <class T> T *child(QObject *parent, const QString &name)
{
    return parent->findChild<T *>(name);
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace aiscreens
