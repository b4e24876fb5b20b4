#pragma once

// The connection form over real parts: the AI services on the session's keyring (a service name
// of the test's own, emptied afterwards), the bundled provider presets, connection files in a
// temporary folder and a provider on the HTTPS test server. Helpers find the form's widgets by
// objectName and type into them as a learner would.

#include "ai/client/AITransport.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/foundation/KeychainAICredentialVault.h"
#include "ai/screens/views/ConnectionForm.h"
#include "ai/services/AIServices.h"
#include "support/HttpsTestServer.h"
#include "support/MissingPeer.h"
#include "support/Settle.h"
#include "ui/VarnelTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace formtest {

inline const QString testKey = QStringLiteral("sk-form-test-0123456789");

// A provider's documented model list (OpenAI's GET /v1/models).
inline std::string openAIModels(const std::vector<std::string> &ids)
{
    std::string data;
    for (const std::string &id : ids)
        data += (data.empty() ? "" : ",") + std::string(R"({"id":")") + id + R"(","object":"model","owned_by":"x"})";
    return R"({"object":"list","data":[)" + data + "]}";
}

class ConnectionFormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        transport.httpClient().addTrustedAuthorities(server.authorities());
        ai::AIServices::Parts parts;
        service = QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::Id128)
            + QStringLiteral(".ai");
        auto keyring = std::make_unique<ai::KeychainAICredentialVault>(service);
        vault = keyring.get();
        parts.vault = std::move(keyring);
        parts.catalogue = ai::AIProviderCatalogue::loadBundled();
        parts.transport = &transport;
        parts.supportRoot = folder.filePath(QStringLiteral("support"));
        parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
        services = std::make_unique<ai::AIServices>(std::move(parts));
        const QUuid probe = QUuid::createUuid();
        const auto stored = vault->setSecret(QStringLiteral("probe"), probe, services->currentAccountKey());
        if (!stored.ok() || vault->memoryReason()) {
            VARNEL_MISSING_PEER("no usable keyring (run under tools/with-test-session.sh)");
        }
        ASSERT_TRUE(vault->setSecret(std::nullopt, probe, services->currentAccountKey()).ok());
    }

    void TearDown() override
    {
        if (vault)
            core::discardResult(vault->removeAll(std::nullopt), "a failed test may have left nothing to remove");
    }

    ai::AIConnectionStore &store() const { return services->connections(); }

    // A new draft from a bundled preset, as the preset picker makes it.
    ai::AIConnection draftFrom(const QString &presetID) const
    {
        const auto preset = services->catalogue().preset(presetID);
        EXPECT_TRUE(preset.has_value()) << presetID.toStdString();
        return store().makeConnection(*preset, std::nullopt);
    }

    // A connection to the test server saved with the test key.
    ai::AIConnection savedConnection()
    {
        ai::AIConnection connection = draftFrom(QStringLiteral("openai"));
        connection.name = QStringLiteral("Course helper");
        connection.baseURL = server.url(QStringLiteral("/v1"));
        connection.endpointKind = ai::EndpointKind::localLoopback;
        connection.defaultModel = QStringLiteral("gpt-a");
        EXPECT_TRUE(store().save(connection, testKey, {}).ok());
        return *store().connection(connection.id);
    }

    std::optional<QString> storedKey(const QUuid &id) const
    {
        const auto key = vault->secret(id, services->currentAccountKey());
        EXPECT_TRUE(key.ok());
        return key.ok() ? *key : std::nullopt;
    }

    QTemporaryDir folder;
    test::HttpsTestServer server;
    ai::AITransport transport;
    QString service;
    ai::KeychainAICredentialVault *vault = nullptr;
    std::unique_ptr<ai::AIServices> services;
};

template <class T = QWidget> T *find(QWidget &form, const char *name)
{
    T *found = form.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Shown as the learner sees it: the widget and every parent up to the form are visible.
inline bool shown(QWidget &form, const char *name)
{
    QWidget *widget = form.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&form);
}

// Replaces a field's text by typing, so the field reports it as the learner's edit.
inline void type(QWidget &form, const char *name, const QString &text)
{
    auto *field = find<QLineEdit>(form, name);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

inline void click(QWidget &form, const char *name)
{
    auto *button = find<QAbstractButton>(form, name);
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

// How often the form has finished: finished() reaches its holder from the event loop, so the loop
// runs until nothing is left to arrive.
inline int finishedCount(const QSignalSpy &spy)
{
    EXPECT_TRUE(test::waitUntilSettled());
    return int(spy.count());
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

inline QString outputFolder()
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace formtest
