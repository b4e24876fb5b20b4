// The connections list over the session's real Secret Service (tools/with-test-session.sh):
// deleting removes the connection's keyring items and nothing else; screenshots of the list.

#include "AIScreensFixture.h"
#include "ai/screens/views/AIConnectionsView.h"
#include "ai/screens/views/ConnectionListModel.h"
#include "support/MissingPeer.h"
#include "ui/views/AlertDialog.h"

#include <QListView>
#include <QPointer>
#include <QPushButton>

using namespace aiscreens;
using ai::screens::AIConnectionsView;
using ai::screens::ConnectionListModel;

namespace {

// Runs its tests only with a working keyring: SetUp writes a probe secret and gives up if that
// fails. The tests then save connections through the services and use itemsOf() to see which
// keyring items belong to which connection.
class ConnectionsOnTheKeyring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random id keeps the probe apart from items already in the keyring.
        const QUuid probe = QUuid::createUuid();
        const auto stored = fixture.vault().setSecret(QStringLiteral("probe"), probe, QStringLiteral("local"));
        // A successful write is not enough: a vault that reports a memoryReason counts as having
        // no usable keyring too.
        if (!stored.ok() || fixture.vault().memoryReason()) {
            VARNEL_MISSING_PEER("no usable keyring (run under tools/with-test-session.sh)");
        }
        // Storing std::nullopt takes the probe out again, so it does not turn up among the items
        // the tests list.
        ASSERT_TRUE(fixture.vault().setSecret(std::nullopt, probe, QStringLiteral("local")).ok());
    }

    // Finds a connection's items by the name prefix made from the account key and the connection's
    // id. The API key and the header values share that prefix, so they are counted together.
    QStringList itemsOf(const ai::AIConnection &connection)
    {
        const QString prefix = ai::AICredentialVault::itemName(fixture.store().accountKey(), connection.id);
        QStringList items = fixture.vault().listAccounts().value();
        // Drops every item of other connections; the keyring lists them all at once.
        items.removeIf([&](const QString &item) { return !item.startsWith(prefix); });
        items.sort();
        return items;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // services.
    AIServicesFixture fixture;
};

} // namespace

// Keeps a second connection beside the deleted one, so that a delete reaching too far would be
// noticed.
TEST_F(ConnectionsOnTheKeyring, ConfirmedDeleteRemovesTheConnectionAndItsKeyringItems)
{
    std::unique_ptr<QWidget> window(new QWidget);
    auto *view = new AIConnectionsView(*fixture.services, AIConnectionsView::Bar::Page, window.get());
    window->resize(640, 600);
    view->resize(640, 600);
    window->show();
    ai::AIConnection kept = fixture.save(QStringLiteral("Kept"), QStringLiteral("sk-kept-1234567890"));
    ai::AIConnection gone
        = fixture.store().makeConnection(*fixture.services->catalogue().preset(QStringLiteral("openai")), std::nullopt);
    gone.name = QStringLiteral("Gone");
    // Only the header's name is part of the connection. Its value is handed to save() separately,
    // like the API key.
    gone.extraHeaderNames = {QStringLiteral("x-team")};
    ASSERT_TRUE(fixture.store()
                    .save(gone, QStringLiteral("sk-gone-1234567890"), {{QStringLiteral("x-team"), QStringLiteral("t")}})
                    .ok());
    settle();
    // One item for the API key and one for the x-team header. "Kept" has a key alone, hence one.
    EXPECT_EQ(itemsOf(gone).size(), 2);
    EXPECT_EQ(itemsOf(kept).size(), 1);
    // A stored key shows no key mark.
    const QString status = view->list()->model()->index(1, 0).data(ConnectionListModel::StatusRole).toString();
    EXPECT_FALSE(status.contains(QStringLiteral("no key"))) << status.toStdString();

    view->list()->setFocus();
    // The Delete key acts on the current row. Row 1 is "Gone", which was saved second.
    view->list()->setCurrentIndex(view->list()->model()->index(1, 0));
    QTest::keyClick(view->list(), Qt::Key_Delete);
    settle();
    QPointer<ui::AlertDialog> dialog
        = view->findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(itemsOf(gone).size(), 2) << "asking removes nothing";
    dialog->confirmButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    // The store is looked at only after the dialog has gone.
    EXPECT_EQ(fixture.store().connection(gone.id), std::nullopt);
    EXPECT_TRUE(itemsOf(gone).isEmpty());
    EXPECT_EQ(itemsOf(kept).size(), 1);
    // Reads the secret back, because an item count alone would not notice a changed value.
    EXPECT_EQ(*fixture.vault().secret(kept.id, fixture.store().accountKey()), QStringLiteral("sk-kept-1234567890"));
    EXPECT_TRUE(view->errorText().isEmpty());
}

// Puts three kinds of row side by side: a key with a passed test, a missing key, and a local
// provider.
TEST_F(ConnectionsOnTheKeyring, ScreenshotsOfTheList)
{
    const ai::AIConnection work = fixture.save(QStringLiteral("Work account"), QStringLiteral("sk-work-1234567890"));
    fixture.save(QStringLiteral("Spare without a key"));
    ai::AIConnection local
        = fixture.store().makeConnection(*fixture.services->catalogue().preset(QStringLiteral("ollama")), std::nullopt);
    local.name = QStringLiteral("Ollama on this computer");
    ASSERT_TRUE(fixture.store().save(local, std::nullopt, {}).ok());
    // The test date is fixed, so the pictures do not change with the day they are taken.
    fixture.store().update(work.id,
        ai::AIConnectionStore::recordTestResult(
            ai::AIConnectionTestResult {
                QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC), ai::AIConnectionTestResult::Outcome::success},
            std::nullopt));
    for (const int width : {720, 380}) {
        const QString size = width > 500 ? QStringLiteral("wide") : QStringLiteral("narrow");
        // A new view for each width, destroyed at the end of the round, so no layout carries over.
        AIConnectionsView view(*fixture.services, AIConnectionsView::Bar::Page);
        view.resize(width, 620);
        view.show();
        settle();
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            applyScheme(scheme);
            saveScreenshot(&view, QStringLiteral("ai-connections-") + size, scheme);
            const QColor surface = ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme);
            const QColor canvas = ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme);
            // The rows' texts as drawn, and the notes on the canvas.
            const QRect row = view.list()->visualRect(view.list()->model()->index(0, 0));
            // Rows are painted by the list and are not widgets of their own, so the row's
            // rectangle is cut out of the viewport.
            const QImage rows = view.list()->viewport()->grab(row).toImage();
            EXPECT_GE(drawnContrast(rows, surface), 4.5) << int(scheme);
            // The names choose the theme colour and also label a failure; anything but
            // "ink-secondary" selects the accent text.
            for (const char *colour : {"ink-secondary", "accent-text"}) {
                const QColor text = ui::VarnelTheme::color(QLatin1String(colour) == QLatin1String("ink-secondary")
                        ? ui::NamedColor::VInkSecondary
                        : ui::NamedColor::VAccentText,
                    scheme);
                EXPECT_GE(contrastRatio(text, surface), 4.5) << colour << int(scheme);
                EXPECT_GE(contrastRatio(text, canvas), 4.5) << colour << int(scheme);
            }
            EXPECT_GE(contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VWarningText, scheme), canvas), 4.5);
        }
        applyScheme(ui::ColorScheme::Light);
    }
}
