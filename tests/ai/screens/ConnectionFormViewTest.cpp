// The connection form through its widgets, offscreen, over the session's keyring, real connection
// files and a provider on the HTTPS test server: saving a new connection with its key, Cancel,
// the test result line, the model refresh, the delete confirmation, the keyboard, and a save that
// fails on a full disk.

#include "ConnectionFormFixture.h"
#include "ai/screens/ConnectionFormModel.h"
#include "support/SmallFileSystem.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <atomic>

using ai::screens::ConnectionForm;
using namespace formtest;

namespace {

// A missing label and a hidden one both give an empty string, so an empty result does not prove
// that the label exists. Visibility is judged relative to the form, so the answer does not depend
// on whether the form itself is on screen.
QString shownText(QWidget &form, const char *name)
{
    auto *text = find<ui::ClampedText>(form, name);
    return text && text->isVisibleTo(&form) ? text->text() : QString();
}

} // namespace

TEST_F(ConnectionFormFixture, ANewConnectionFromAPresetIsSavedWithItsKeyInTheKeyringOnly)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    QSignalSpy titles(&form, &ConnectionForm::titleChanged);
    form.show();
    settle();
    EXPECT_EQ(form.title(), QStringLiteral("New connection"));
    EXPECT_EQ(find<ui::ClampedText>(form, "ai-connection-title")->text(), QStringLiteral("New connection"));
    EXPECT_FALSE(shown(form, "ai-connection-manage"));
    EXPECT_TRUE(find<QLineEdit>(form, "ai-connection-key")->echoMode() == QLineEdit::Password);
    EXPECT_EQ(find<QLineEdit>(form, "ai-connection-key")->placeholderText(), QStringLiteral("API key"));

    type(form, "ai-connection-name", QStringLiteral("Course helper"));
    type(form, "ai-connection-base-url", server.url(QStringLiteral("/v1")).toString());
    type(form, "ai-connection-model", QStringLiteral("gpt-a"));
    // Pasted with the spaces and line break a copy from a web page brings along.
    QApplication::clipboard()->setText(QStringLiteral("  ") + testKey + QStringLiteral(" \n"));
    click(form, "ai-connection-paste-key");
    // The two spaces in front and the space and line break behind are gone by the time the key is
    // in the field, before any save.
    EXPECT_EQ(find<QLineEdit>(form, "ai-connection-key")->text(), testKey);
    EXPECT_EQ(form.title(), QStringLiteral("New connection")) << "a new connection keeps its title";
    click(form, "ai-connection-save");
    // The message prints the form's own validation error, so a refused save explains itself in the
    // test log. The ASSERT stops here because the lines below need a stored connection.
    ASSERT_EQ(finishedCount(finished), 1) << shownText(form, "ai-connection-validation-error").toStdString();

    ASSERT_EQ(store().connections().size(), 1);
    // first() needs a list that is not empty, which the ASSERT on the size guarantees.
    const ai::AIConnection saved = store().connections().first();
    EXPECT_EQ(saved.name, QStringLiteral("Course helper"));
    EXPECT_EQ(saved.baseURL, server.url(QStringLiteral("/v1")));
    EXPECT_EQ(saved.defaultModel, QStringLiteral("gpt-a"));
    // The key is looked up by the id of the saved connection, which ties the stored secret to this
    // record. The connection file is then read as raw bytes to show that the key was not written
    // there as well.
    EXPECT_EQ(storedKey(saved.id), testKey);
    QFile file(store().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    EXPECT_FALSE(json.contains(testKey.toUtf8()));
    EXPECT_FALSE(json.contains("0123456789"));
}

// Back shows only when the form was pushed above the preset picker, and drops the draft.
TEST_F(ConnectionFormFixture, BackShowsOnlyWhenAskedAndAsksToDropTheDraft)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    QSignalSpy back(&form, &ConnectionForm::backRequested);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    form.show();
    EXPECT_FALSE(shown(form, "ai-connection-back"));
    // Called after show(), so the button also has to appear on a form that is already on screen.
    form.showBackButton();
    ASSERT_TRUE(shown(form, "ai-connection-back"));
    click(form, "ai-connection-back");
    // Back has a signal of its own and does not send finished. Whoever hosts the form can
    // therefore tell a step back from a form that is done.
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(finishedCount(finished), 0);
    EXPECT_TRUE(store().connections().isEmpty());
}

// Runs the same edits twice, ending with Cancel and then with Escape. Each pass builds a new form
// from the same `before`, which works because neither way out may change the stored connection.
TEST_F(ConnectionFormFixture, EditsThenCancelOrEscapeLeaveTheSavedConnectionAsItWas)
{
    const ai::AIConnection before = savedConnection();
    for (const bool escape : {false, true}) {
        ConnectionForm form(*services, before, ConnectionForm::Draft::Saved);
        QSignalSpy finished(&form, &ConnectionForm::finished);
        QSignalSpy titles(&form, &ConnectionForm::titleChanged);
        form.show();
        form.activateWindow();
        settle();
        EXPECT_EQ(form.title(), QStringLiteral("Course helper"));
        EXPECT_TRUE(shown(form, "ai-connection-manage"));
        // A stored key is hinted at by its last four characters in the placeholder, while the text
        // of the field stays empty. Text in this field is therefore something entered in this
        // form.
        EXPECT_EQ(find<QLineEdit>(form, "ai-connection-key")->placeholderText(), QStringLiteral("••••6789"));
        EXPECT_TRUE(find<QLineEdit>(form, "ai-connection-key")->text().isEmpty()) << "a stored key is never shown";

        type(form, "ai-connection-name", QStringLiteral("Renamed"));
        // The title of a saved connection follows the name field as it is typed, unlike that of a
        // new connection, which stays "New connection".
        EXPECT_EQ(form.title(), QStringLiteral("Renamed"));
        // Guards last() below, which needs at least one recorded signal. The last one is read
        // because typing may send several.
        ASSERT_FALSE(titles.isEmpty());
        EXPECT_EQ(titles.last().first().toString(), QStringLiteral("Renamed"));
        type(form, "ai-connection-model", QStringLiteral("gpt-b"));
        type(form, "ai-connection-key", QStringLiteral("sk-other-key-000000000"));
        // Return in a field saves nothing.
        QTest::keyClick(find<QLineEdit>(form, "ai-connection-model"), Qt::Key_Return);
        // Gives a save set off by Return the chance to run before the count is read; otherwise a
        // late one could slip past the zero.
        settle();
        EXPECT_EQ(finishedCount(finished), 0);
        if (escape)
            QTest::keyClick(find<QLineEdit>(form, "ai-connection-model"), Qt::Key_Escape);
        else
            click(form, "ai-connection-cancel");
        EXPECT_EQ(finishedCount(finished), 1) << (escape ? "Escape" : "Cancel");
        // Compares the whole connection, so the typed model is covered as well as the name. The
        // key is kept apart from the connection and needs its own check below.
        EXPECT_EQ(*store().connection(before.id), before);
        EXPECT_EQ(storedKey(before.id), testKey);
    }
}

// The result line as the learner sees it: the client's summary, its symbol and colour.
TEST_F(ConnectionFormFixture, TheTestResultLineShowsSuccessAndFailure)
{
    struct Case
    {
        const char *label;
        int status;
        bool success;
    };
    // The server's threads read the answer of the case being run.
    std::atomic<int> status = 200;
    // One handler serves both cases. With status 200 it answers with a list of two models; with
    // 401 it sends a JSON error body whose message is "bad key".
    server.get("/v1/models", [&status](const httplib::Request &, httplib::Response &response) {
        response.status = status;
        response.set_content(
            status == 200 ? openAIModels({"gpt-a", "gpt-b"}) : std::string(R"({"error":{"message":"bad key"}})"),
            "application/json");
    });
    for (const Case &item : {Case {"listed", 200, true}, Case {"refused key", 401, false}}) {
        SCOPED_TRACE(item.label);
        // Set before the click further down, so the request of this pass already meets the right
        // answer.
        status = item.status;
        const ai::AIConnection connection = savedConnection();
        ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
        form.show();
        settle();
        EXPECT_FALSE(shown(form, "ai-connection-test-result"));
        click(form, "ai-connection-test");
        // Read straight after the click, without waiting, because the busy state must appear at
        // once. Both test buttons are disabled, so a second test cannot be started from them while
        // the first is running.
        EXPECT_EQ(find<QPushButton>(form, "ai-connection-test")->text(), QStringLiteral("Testing…"));
        EXPECT_FALSE(find<QPushButton>(form, "ai-connection-test")->isEnabled());
        EXPECT_FALSE(find<QPushButton>(form, "ai-connection-send-test-message")->isEnabled());
        // The test ends on its own time, so the result line becoming visible serves as the sign
        // that it is over. The stored result and the button's normal state are read only after
        // that.
        ASSERT_TRUE(test::waitUntilSettled([&] { return shown(form, "ai-connection-test-result"); }));

        const auto stored = store().connection(connection.id)->lastTest;
        ASSERT_TRUE(stored.has_value()) << "a saved connection records its test at once";
        auto *text = find<ui::ClampedText>(form, "ai-connection-test-result-text");
        // The expected text comes from the stored result, so a new wording of the summary does not
        // break this test, while a line that differs from the record does.
        EXPECT_EQ(text->text(), stored->summary);
        EXPECT_EQ(stored->outcome == ai::AIConnectionTestResult::Outcome::success, item.success);
        // A failed test is drawn in the warning text colour: the 401 pass expects VWarningText,
        // the 200 pass VSuccess.
        EXPECT_EQ(text->color(), item.success ? ui::NamedColor::VSuccess : ui::NamedColor::VWarningText);
        auto *symbol = find<QWidget>(form, "ai-connection-test-result")->findChild<ui::SymbolView *>();
        // Only the presence of a symbol is checked, not which one it is.
        ASSERT_NE(symbol, nullptr);
        // The ampersand marks the keyboard mnemonic in Qt and is part of what text() returns.
        EXPECT_EQ(find<QPushButton>(form, "ai-connection-test")->text(), QStringLiteral("&Test connection"));
        EXPECT_TRUE(find<QPushButton>(form, "ai-connection-test")->isEnabled());
        EXPECT_FALSE(text->text().contains(testKey)) << "the key never reaches the screen";
        // Removes the connection, with the test result recorded on it, before the next case saves
        // its own.
        ASSERT_TRUE(store().remove(connection.id).ok());
    }
}

// Refreshes from a form that has not been saved, so the request has to use the address and key
// typed into the fields. The picker stays hidden until a list has arrived.
TEST_F(ConnectionFormFixture, RefreshFillsTheModelPickerAndTheEmptyModelField)
{
    server.get("/v1/models", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(openAIModels({"gpt-a", "gpt-b", "gpt-c"}), "application/json");
    });
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    form.show();
    settle();
    EXPECT_FALSE(shown(form, "ai-connection-model-picker"));
    type(form, "ai-connection-base-url", server.url(QStringLiteral("/v1")).toString());
    // Cleared first, so that the "gpt-a" found in the field later can come only from the refresh.
    type(form, "ai-connection-model", QString());
    type(form, "ai-connection-key", testKey);
    click(form, "ai-connection-refresh-models");
    ASSERT_TRUE(test::waitUntilSettled([&] { return shown(form, "ai-connection-model-picker"); }));

    auto *picker = find<QComboBox>(form, "ai-connection-model-picker");
    // The indexes used below rely on exactly these three entries in the server's order: gpt-a,
    // gpt-b, gpt-c.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("gpt-a"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("gpt-a"));
    // With the model field empty, the refresh fills in the first listed model, and the picker's
    // selection agrees with it.
    EXPECT_EQ(find<QLineEdit>(form, "ai-connection-model")->text(), QStringLiteral("gpt-a"));
    EXPECT_EQ(shownText(form, "ai-connection-message"), QStringLiteral("3 models found."));
    EXPECT_TRUE(find<QPushButton>(form, "ai-connection-refresh-models")->isEnabled());

    // Choosing in the picker writes the field; a typed id not in the list comes first, marked.
    picker->activated(2);
    // activated() is the signal Qt sends when a user picks an entry, emitted here directly. Index
    // 2 of gpt-a, gpt-b, gpt-c is gpt-c.
    EXPECT_EQ(find<QLineEdit>(form, "ai-connection-model")->text(), QStringLiteral("gpt-c"));
    type(form, "ai-connection-model", QStringLiteral("my-model"));
    // The three listed models plus the typed one make four. The typed one is placed at index 0 and
    // moves the others down by one.
    EXPECT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("my-model (typed)"));
    EXPECT_TRUE(shown(form, "ai-connection-model-not-listed"));
    EXPECT_EQ(shownText(form, "ai-connection-model-not-listed"),
        QStringLiteral("Not in the provider's list \u2014 it will be used as typed."));
    // "my-model" has eight characters, so position 8 is the end of the text, where typing leaves
    // the cursor.
    EXPECT_EQ(find<QLineEdit>(form, "ai-connection-model")->cursorPosition(), 8) << "typing keeps the cursor";
}

// One form goes through both answers, and the order matters: the dismissal comes first because the
// confirmation removes the connection that both passes need.
TEST_F(ConnectionFormFixture, DeleteAsksFirstAndOnlyTheConfirmationDeletesTheConnectionAndItsKey)
{
    const ai::AIConnection connection = savedConnection();
    ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    form.show();
    settle();
    for (const bool confirm : {false, true}) {
        click(form, "ai-connection-delete");
        auto *dialog = form.findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Delete this connection?"));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Delete connection and key"));
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        (confirm ? dialog->confirmButton() : dialog->dismissButton())->click();
        // Waits until the dialog is gone from the form's children, not just closed. Otherwise the
        // next pass could find the old dialog under the same name.
        ASSERT_TRUE(test::waitUntilSettled(
            [&] { return !form.findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation")); }));
        // After the dismissal the connection and its key are both still there; after the
        // confirmation both are gone, so no key is left behind without its connection.
        EXPECT_EQ(store().connection(connection.id).has_value(), !confirm);
        EXPECT_EQ(storedKey(connection.id).has_value(), !confirm);
        EXPECT_EQ(finishedCount(finished), confirm ? 1 : 0);
    }
}

TEST_F(ConnectionFormFixture, ARefusedBaseURLShowsThePolicySentenceAndSavesNothing)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    form.show();
    settle();
    EXPECT_FALSE(shown(form, "ai-connection-validation-error"));
    // Plain http to a public host name is what gets refused here. The model field is filled so
    // that a missing model cannot be the reason.
    type(form, "ai-connection-base-url", QStringLiteral("http://api.example.org/v1"));
    type(form, "ai-connection-model", QStringLiteral("gpt-a"));
    click(form, "ai-connection-save");
    EXPECT_EQ(finishedCount(finished), 0);
    EXPECT_TRUE(store().connections().isEmpty());
    const QString error = shownText(form, "ai-connection-validation-error");
    EXPECT_FALSE(error.isEmpty());
    // The wording is taken from the model instead of being repeated here. The check for an empty
    // string above is needed, since two empty strings would also compare equal.
    EXPECT_EQ(error, form.model().validationError().value_or(QString()));
}

// Saving onto a full disk: the store's sentence under the base URL, the form still open, nothing
// stored, and the previous connection list kept.
TEST_F(ConnectionFormFixture, ASaveOnAFullDiskShowsTheStoresSentenceAndKeepsTheFormOpen)
{
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    // The roots move before the connection is saved, so the existing connection list already lies
    // on the small disk that is filled later.
    services->setRoots(disk.filePath(QStringLiteral("support")), disk.filePath(QStringLiteral("caches")));
    const ai::AIConnection before = savedConnection();
    ConnectionForm form(*services, before, ConnectionForm::Draft::Saved);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    form.show();
    settle();
    type(form, "ai-connection-name", QStringLiteral("Renamed on a full disk"));
    // Filled only after the first save has succeeded and the new name is typed, so the failure
    // hits the rewrite of an existing list. The space is released right after the click, before
    // anything is checked.
    disk.fill();
    click(form, "ai-connection-save");
    disk.release();
    EXPECT_EQ(finishedCount(finished), 0);
    const QString shown = shownText(form, "ai-connection-validation-error");
    // Only the start of the sentence is compared, which leaves the detail in the parentheses open.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The AI connections could not be saved ("))) << shown.toStdString();
    // The store must still report the old name after the failed write, while the field keeps the
    // new one, so nothing typed is lost.
    EXPECT_EQ(store().connection(before.id)->name, QStringLiteral("Course helper"));
    EXPECT_EQ(find<QLineEdit>(form, "ai-connection-name")->text(), QStringLiteral("Renamed on a full disk"));
    EXPECT_EQ(storedKey(before.id), testKey);
}

// Input the model refuses, entered through the screen: its sentence under the base URL, nothing
// stored, the form open with what was typed.
TEST_F(ConnectionFormFixture, RefusedInputShowsItsSentenceAndStoresNothing)
{
    // Each case spoils one input and keeps the other two valid, so the expected sentence can only
    // come from that input.
    struct Case
    {
        const char *label;
        QString baseURL;
        QString pastedKey;
        QString model;
        QString sentence;
    };
    // This local hides the fixture's `server` for the rest of the test, so the member has to be
    // reached through `this`.
    const QString server = this->server.url(QStringLiteral("/v1")).toString();
    const QList<Case> cases {
        {"placeholder", QStringLiteral("https://RESOURCE.openai.azure.com/openai/v1"), testKey, QStringLiteral("gpt-a"),
            QStringLiteral("Replace the placeholder in the base URL with your own resource or workspace name.")},
        {"no model", server, testKey, QString(),
            QStringLiteral("Enter a model ID, or refresh the list and choose one.")},
        {"key of two lines", server, QStringLiteral("sk-first-line\nsecond-line"), QStringLiteral("gpt-a"),
            QStringLiteral("The API key must be one line of text without control characters.")},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
        QSignalSpy finished(&form, &ConnectionForm::finished);
        form.show();
        type(form, "ai-connection-base-url", item.baseURL);
        type(form, "ai-connection-model", item.model);
        QApplication::clipboard()->setText(item.pastedKey);
        // Pasting trims blanks at the ends, but the line break inside the third case's key is not
        // quietly removed: the save refuses it.
        click(form, "ai-connection-paste-key");
        click(form, "ai-connection-save");
        EXPECT_EQ(shownText(form, "ai-connection-validation-error"), item.sentence);
        EXPECT_EQ(finishedCount(finished), 0);
        EXPECT_TRUE(store().connections().isEmpty());
        // The refused form keeps the model as entered, which for the "no model" case means the
        // field is still empty.
        EXPECT_EQ(find<QLineEdit>(form, "ai-connection-model")->text(), item.model);
    }
}
