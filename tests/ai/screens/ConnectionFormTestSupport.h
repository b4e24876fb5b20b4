#pragma once

// The connection form's model over real AI services: the bundled presets, a transport that trusts
// the HTTPS test server, the account's files in a temporary folder and the vault a test chooses.

#include "ai/client/AITransport.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/screens/ConnectionFormModel.h"
#include "ai/services/AIServices.h"
#include "support/HttpsTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace formtest {

using ai::screens::ConnectionFormModel;

class FormFixture : public ::testing::Test
{
protected:
    // `vault`: none for a vault in memory; `catalogue`: none for the bundled presets.
    explicit FormFixture(std::unique_ptr<ai::AICredentialVault> vault = nullptr,
        std::optional<ai::AIProviderCatalogue> catalogue = std::nullopt);
    ~FormFixture() override;

    ai::AIConnectionStore &store() const { return services->connections(); }
    ai::AIConnection draftFor(const QString &presetID) const;
    // A custom connection pointed at the test server's "/v1", model "gpt-test".
    ai::AIConnection serverDraft() const;
    std::unique_ptr<ConnectionFormModel> open(
        const ai::AIConnection &draft, ConnectionFormModel::Presentation presentation);
    std::unique_ptr<ConnectionFormModel> openNew(const ai::AIConnection &draft)
    {
        return open(draft, ConnectionFormModel::Presentation::NewConnection);
    }
    // Saves `draft` with `key` through the store and opens it as a saved connection.
    std::unique_ptr<ConnectionFormModel> openSaved(
        const ai::AIConnection &draft, const std::optional<QString> &key = std::nullopt);
    // Runs the event loop until `holds()` after a changed() (or at once); false after 60 s.
    template <class Predicate> static bool waitFor(ConnectionFormModel &model, Predicate holds);

    test::HttpsTestServer server;
    ai::AITransport transport;
    QTemporaryDir folder;
    std::unique_ptr<ai::AIServices> services;
};

bool waitForChange(ConnectionFormModel &model, const std::function<bool()> &holds);

template <class Predicate> bool FormFixture::waitFor(ConnectionFormModel &model, Predicate holds)
{
    return waitForChange(model, holds);
}

} // namespace formtest
