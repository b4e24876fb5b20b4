// The connection form's controls as the learner uses them: each forwards to the draft and the
// form redraws what follows from it (protocol switches, the local-server switch and warning, the
// key's reveal and links, extra headers, temperature, Make default), a failed delete seen from the
// screen, and the keyboard inside a dialog as the editor sheet shows the form.

#include "ConnectionFormFixture.h"
#include "ai/screens/ConnectionFormModel.h"
#include "support/SmallFileSystem.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

using ai::screens::ConnectionForm;
using namespace formtest;

namespace {

// Picks an entry the way a person would, so the form's own handlers run and the draft changes with
// it. The text must match the entry exactly. A missing entry fails the check and leaves this
// helper early, but the calling test carries on with the old choice still in place.
void choose(QWidget &form, const char *name, const QString &text)
{
    auto *picker = find<QComboBox>(form, name);
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << name << ": " << text.toStdString();
    picker->setCurrentIndex(index);
    // setCurrentIndex from code doesn't emit activated, which Qt reserves for a choice made by the
    // user; emitting it by hand covers a form that listens to that signal.
    picker->activated(index);
}

// Reads the names from the labels on screen, not from the draft, in the order findChildren returns
// them. isVisibleTo leaves out a removed row that is hidden but not yet destroyed; without it a
// name could still be listed after its removal.
QStringList headerNamesShown(QWidget &form)
{
    QStringList names;
    for (auto *label : form.findChildren<ui::ClampedText *>(QStringLiteral("ai-connection-header-name"))) {
        if (label->isVisibleTo(&form))
            names.append(label->text());
    }
    return names;
}

// The value fields of the rows shown (rows of removed headers may wait for their deletion).
QList<QLineEdit *> headerValueFields(QWidget &form)
{
    QList<QLineEdit *> fields;
    for (auto *field : form.findChildren<QLineEdit *>(QStringLiteral("ai-connection-header-value"))) {
        if (field->isVisibleTo(&form))
            fields.append(field);
    }
    return fields;
}

} // namespace

// The protocol decides which wire switches the Advanced group offers.
TEST_F(ConnectionFormFixture, TheProtocolPickerShowsTheSwitchesOfThatProtocol)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("custom")), ConnectionForm::Draft::New);
    form.show();
    // The protocol switches sit in this group, so it has to be open before their visibility says
    // anything about the protocol.
    click(form, "ai-connection-advanced-toggle");
    ASSERT_TRUE(shown(form, "ai-connection-advanced"));
    struct Case
    {
        const char *label;
        ai::AIWireProtocol protocol;
        // Stands for two controls that come and go together, the max-tokens field and the JSON
        // mode.
        bool dialect;
        bool anthropic;
        bool gemini;
        bool storage;
    };
    // One form goes through all the cases, so each choice must also hide what the one before it
    // showed: going from Chat Completions to Responses takes away the two dialect controls and
    // brings the storage switch.
    for (const Case &item : {
             Case {"OpenAI-compatible Chat Completions", ai::AIWireProtocol::openAIChat, true, false, false, false},
             Case {"OpenAI Responses", ai::AIWireProtocol::openAIResponses, false, false, false, true},
             Case {"Anthropic Messages", ai::AIWireProtocol::anthropicMessages, false, true, false, false},
             Case {"Google Gemini (Interactions)", ai::AIWireProtocol::gemini, false, false, true, true},
         }) {
        SCOPED_TRACE(item.label);
        choose(form, "ai-connection-protocol", QString::fromUtf8(item.label));
        EXPECT_EQ(form.draft().wireProtocol, item.protocol);
        EXPECT_EQ(shown(form, "ai-connection-max-tokens-field"), item.dialect);
        EXPECT_EQ(shown(form, "ai-connection-json-mode"), item.dialect);
        EXPECT_EQ(shown(form, "ai-connection-anthropic-version"), item.anthropic);
        EXPECT_EQ(shown(form, "ai-connection-gemini-api"), item.gemini);
        EXPECT_EQ(shown(form, "ai-connection-store-responses"), item.storage);
        // The privacy note is looked for by its full wording among the visible texts, so rewording
        // it in the form means changing it here too.
        if (item.storage) {
            const auto notes = form.findChildren<ui::ClampedText *>();
            EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](ui::ClampedText *note) {
                return note->isVisibleTo(&form)
                    && note->text()
                    == QStringLiteral("Off by default. Even with storage off, providers may keep requests for a "
                                      "period for abuse monitoring; see the provider's data policy.");
            }));
        }
        EXPECT_TRUE(shown(form, "ai-connection-stateless")) << "a custom endpoint offers it";
    }
    // Ties the picker to the table above: a fifth protocol fails here until it gets a row of its
    // own.
    EXPECT_EQ(find<QComboBox>(form, "ai-connection-protocol")->count(), 4);
}

TEST_F(ConnectionFormFixture, TheLocalServerSwitchAndWarningFollowTheTypedHost)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("ollama")), ConnectionForm::Draft::New);
    form.show();
    EXPECT_TRUE(shown(form, "ai-connection-protocol-text")) << "one protocol: a read-only row";
    EXPECT_FALSE(shown(form, "ai-connection-protocol"));
    EXPECT_FALSE(shown(form, "ai-connection-key")) << "a local server needs no key";
    struct Case
    {
        const char *url;
        bool toggle;
        bool warning;
    };
    for (const Case &item : {Case {"http://localhost:11434/v1", true, false},
             Case {"http://192.168.1.20:11434/v1", true, true}, Case {"https://api.example.org/v1", false, false}}) {
        SCOPED_TRACE(item.url);
        type(form, "ai-connection-base-url", QString::fromUtf8(item.url));
        EXPECT_EQ(shown(form, "ai-connection-local-http"), item.toggle);
        EXPECT_EQ(shown(form, "ai-connection-local-warning"), item.warning);
        // Redrawing after each edit must leave the typed address as it is, or the form would
        // change text under the learner's cursor.
        EXPECT_EQ(find<QLineEdit>(form, "ai-connection-base-url")->text(), QString::fromUtf8(item.url));
    }
    // The last case hid the switch, so a local address is typed again before the switch is
    // clicked.
    type(form, "ai-connection-base-url", QStringLiteral("http://localhost:11434/v1"));
    // The starting value is read instead of assumed, so the check holds whichever default the
    // preset brings.
    const bool before = form.draft().allowsInsecureLocalHTTP;
    find<QCheckBox>(form, "ai-connection-local-http")->click();
    EXPECT_EQ(form.draft().allowsInsecureLocalHTTP, !before);
}

TEST_F(ConnectionFormFixture, TheKeyRevealsAndItsLinksOpenOutsideTheApp)
{
    QList<QUrl> opened;
    // Collects the addresses instead of starting a browser, and keeps the opener that was in place
    // so it can be put back.
    const ui::ExternalUrlOpener previous = ui::setExternalUrlOpener([&](const QUrl &url) { opened.append(url); });
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    form.show();
    type(form, "ai-connection-key", testKey);
    auto *key = find<QLineEdit>(form, "ai-connection-key");
    auto *reveal = find<ui::SymbolButton>(form, "ai-connection-reveal-key");
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    // Asks input methods not to store what is typed, for instance in a prediction dictionary.
    EXPECT_TRUE(key->inputMethodHints() & Qt::ImhSensitiveData);
    // Name and symbol tell what the next click will do, not the present state: while the key is
    // masked the button says "Show key".
    EXPECT_EQ(reveal->accessibleName(), QStringLiteral("Show key"));
    EXPECT_EQ(reveal->symbol(), QStringLiteral("eye"));
    reveal->click();
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reveal->accessibleName(), QStringLiteral("Hide key"));
    EXPECT_EQ(reveal->symbol(), QStringLiteral("eye.slash"));
    // Revealing changes the echo mode and must not touch the text.
    EXPECT_EQ(key->text(), testKey);
    reveal->click();
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    const auto preset = services->catalogue().preset(QStringLiteral("openai"));
    auto *keys = find<QAbstractButton>(form, "ai-connection-keys-link");
    EXPECT_EQ(keys->text(), QStringLiteral("Get a key at platform.openai.com"));
    keys->click();
    find<QAbstractButton>(form, "ai-connection-billing-link")->click();
    // Stops the test here if a link didn't open, since the next lines index both entries in the
    // order of the clicks.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(*preset->links.keys));
    EXPECT_EQ(opened[1], QUrl(*preset->links.billing));

    // "No key (local server)" hides the key row; the links stay.
    choose(form, "ai-connection-auth", QStringLiteral("No key (local server)"));
    EXPECT_FALSE(shown(form, "ai-connection-key"));
    EXPECT_TRUE(shown(form, "ai-connection-keys-link"));
    // The collecting opener refers to a local list that ends with this test, so it must not stay
    // installed.
    ui::setExternalUrlOpener(previous);
}

// The cases build on each other in one form. An accepted name gets a row and empties the field; a
// refused one adds no row and stays in the field to be corrected. Names are trimmed first, so "
// X-Team " becomes "X-Team". "host" and "Content-Type" are refused although no row has them.
// Repeats are compared with case: a second "X-Team" is refused, while "x-team" gets its own row.
TEST_F(ConnectionFormFixture, ExtraHeadersAreAddedTrimmedRefusedSilentlyAndRemoved)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    form.show();
    click(form, "ai-connection-advanced-toggle");
    struct Case
    {
        const char *typed;
        // The rows expected after this step, including those from earlier steps.
        QStringList names;
        const char *left;
    };
    for (const Case &item :
        {Case {"  X-Team ", {QStringLiteral("X-Team")}, ""}, Case {"host", {QStringLiteral("X-Team")}, "host"},
            Case {"Content-Type", {QStringLiteral("X-Team")}, "Content-Type"},
            Case {"X-Team", {QStringLiteral("X-Team")}, "X-Team"},
            Case {"x-team", {QStringLiteral("X-Team"), QStringLiteral("x-team")}, ""}}) {
        SCOPED_TRACE(item.typed);
        type(form, "ai-connection-new-header-name", QString::fromUtf8(item.typed));
        click(form, "ai-connection-add-header");
        settle();
        EXPECT_EQ(headerNamesShown(form), item.names);
        EXPECT_EQ(find<QLineEdit>(form, "ai-connection-new-header-name")->text(), QString::fromUtf8(item.left));
    }
    auto values = headerValueFields(form);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0]->echoMode(), QLineEdit::Password);
    // Typing key by key sends the value through the field's edit signals, the path by which it
    // reaches the model under its header name.
    values[0]->setFocus();
    QTest::keyClicks(values[0], QStringLiteral("team-secret"));
    EXPECT_EQ(form.model().headerValue(QStringLiteral("X-Team")), QStringLiteral("team-secret"));

    // The first button belongs to the first row, "X-Team", so "x-team" is the one that remains.
    form.findChildren<QAbstractButton *>(QStringLiteral("ai-connection-remove-header")).first()->click();
    settle();
    EXPECT_EQ(headerNamesShown(form), QStringList {QStringLiteral("x-team")});
    type(form, "ai-connection-new-header-name", QStringLiteral("X-Team"));
    click(form, "ai-connection-add-header");
    settle();
    // The fields are collected again because the earlier list may point to a row that has since
    // been removed. The header added again comes last, hence index 1 below.
    values = headerValueFields(form);
    ASSERT_EQ(values.size(), 2);
    EXPECT_TRUE(values[1]->text().isEmpty()) << "a removed header comes back without its value";
}

// Temperature is optional in the draft: switching it on writes 0.7, switching it off leaves no
// value at all rather than zero.
TEST_F(ConnectionFormFixture, TemperatureAndTheStepperWriteTheDraft)
{
    ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
    form.show();
    click(form, "ai-connection-advanced-toggle");
    EXPECT_FALSE(shown(form, "ai-connection-temperature"));
    find<QCheckBox>(form, "ai-connection-temperature-switch")->click();
    EXPECT_TRUE(shown(form, "ai-connection-temperature"));
    EXPECT_EQ(form.draft().parameters.temperature, 0.7);
    // The slider counts in tenths, so 3 means 0.3. The comparison is exact: 3 / 10.0 gives the
    // same double as 0.3, while 3 * 0.1 gives 0.30000000000000004 and would fail.
    find<QSlider>(form, "ai-connection-temperature")->setValue(3);
    EXPECT_EQ(form.draft().parameters.temperature, 0.3);
    find<QCheckBox>(form, "ai-connection-temperature-switch")->click();
    EXPECT_FALSE(form.draft().parameters.temperature.has_value());
    EXPECT_FALSE(shown(form, "ai-connection-temperature"));

    auto *stepper = find<QSpinBox>(form, "ai-connection-max-output-tokens");
    const qint64 before = form.draft().parameters.maxOutputTokens;
    stepper->stepUp();
    // One step is 256 tokens. From 1024, for example, the draft would hold 1280 and the label
    // below would read "Max output tokens: 1280".
    EXPECT_EQ(form.draft().parameters.maxOutputTokens, before + 256);
    const auto labels = form.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel *label) {
        return label->isVisibleTo(&form) && label->text() == QStringLiteral("Max output tokens: %1").arg(before + 256);
    }));
}

// The choice takes effect in the store at once, without Save, and the form doesn't report itself
// finished, so its host has no cue to close it.
TEST_F(ConnectionFormFixture, MakeDefaultKeepsTheFormOpen)
{
    const ai::AIConnection connection = savedConnection();
    ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    form.show();
    click(form, "ai-connection-make-default");
    EXPECT_EQ(store().defaultConnectionID(), connection.id);
    EXPECT_EQ(finishedCount(finished), 0);
}

// A delete whose file cannot be written: the store's sentence in an alert, the form open, the
// connection and its key still there.
TEST_F(ConnectionFormFixture, AnUnwrittenDeleteShowsTheStoresSentence)
{
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    // The roots move before the connection is saved, so its file lies on the small disk and the
    // later delete has to write there.
    services->setRoots(disk.filePath(QStringLiteral("support")), disk.filePath(QStringLiteral("caches")));
    const ai::AIConnection connection = savedConnection();
    ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
    QSignalSpy finished(&form, &ConnectionForm::finished);
    form.show();
    // Filled only now, after the connection was saved, so that the delete is the write that fails.
    disk.fill();
    click(form, "ai-connection-delete");
    auto *confirmation = form.findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation"));
    ASSERT_NE(confirmation, nullptr);
    confirmation->confirmButton()->click();
    ASSERT_TRUE(test::waitUntilSettled(
        [&] { return form.findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-alert")) != nullptr; }));
    disk.release();
    auto *alert = form.findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-alert"));
    ASSERT_NE(alert, nullptr);
    // Only the beginning is compared, because the text inside the brackets gives the particular
    // reason.
    EXPECT_TRUE(alert->title().startsWith(QStringLiteral("The AI connections could not be saved (")))
        << alert->title().toStdString();
    EXPECT_EQ(finishedCount(finished), 0);
    // Reads the file itself, since the store's list in memory could differ from what is on disk.
    // Identifiers are looked for in upper case without braces.
    QFile file(store().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(connection.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()))
        << "the file still holds the connection";
    // A delete that dropped the key before the file was written would leave a connection that can
    // no longer sign in.
    EXPECT_EQ(storedKey(connection.id), testKey);
    alert->dismissButton()->click();
    ASSERT_TRUE(test::waitUntilSettled([&] { return !form.findChild<ui::AlertDialog *>(); }));
    // Dismissing has to clear the model's alert as well as close the dialog.
    EXPECT_FALSE(form.model().alertText().has_value());
}

// Inside a dialog, as the editor sheet shows it: Return in a field presses no button of the
// dialog (not even its default one), Return on a focused button presses that one, Escape cancels
// the form.
TEST_F(ConnectionFormFixture, InsideADialogReturnNeverSavesFromAFieldAndEscapeCancels)
{
    const ai::AIConnection connection = savedConnection();
    QDialog dialog;
    // The dialog is the parent and deletes the form, so the test must not.
    auto *form = new ConnectionForm(*services, connection, ConnectionForm::Draft::Saved, &dialog);
    auto *other = new QPushButton(QStringLiteral("Other"), &dialog);
    // QDialog presses its default button when Return reaches it, so a key press that escapes the
    // form shows up as a click on this button.
    other->setDefault(true);
    QSignalSpy otherClicks(other, &QPushButton::clicked);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(form);
    layout->addWidget(other);
    QSignalSpy finished(form, &ConnectionForm::finished);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // open() returns at once, unlike exec(), which would block the test in its own event loop.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Gives the form an unsaved change, so a save set off by Return would show as a new name in
    // the store.
    type(*form, "ai-connection-name", QStringLiteral("Renamed"));
    QTest::keyClick(find<QLineEdit>(*form, "ai-connection-name"), Qt::Key_Return);
    settle();
    EXPECT_EQ(finishedCount(finished), 0);
    EXPECT_EQ(otherClicks.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(store().connection(connection.id)->name, QStringLiteral("Course helper"));

    auto *makeDefault = find<QPushButton>(*form, "ai-connection-make-default");
    makeDefault->setFocus();
    QTest::keyClick(makeDefault, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilSettled([&] { return store().defaultConnectionID() == connection.id; }));
    EXPECT_EQ(otherClicks.count(), 0);

    QTest::keyClick(find<QLineEdit>(*form, "ai-connection-name"), Qt::Key_Escape);
    EXPECT_EQ(finishedCount(finished), 1);
    // Had Escape travelled on to QDialog, it would have rejected the dialog.
    EXPECT_EQ(rejected.count(), 0) << "the form's Cancel, not the dialog's own Escape";
    EXPECT_EQ(store().connection(connection.id)->name, QStringLiteral("Course helper"));
}

// Every mnemonic of the form leads to one control: two of the same letter would make Alt and the
// letter cycle between them instead of acting.
TEST_F(ConnectionFormFixture, MnemonicsAreUniqueAcrossTheOpenForm)
{
    const ai::AIConnection connection = savedConnection();
    ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
    form.show();
    // Both folding groups are opened, because a clash can also involve controls that are hidden at
    // first.
    click(form, "ai-connection-advanced-toggle");
    click(form, "ai-connection-task-models-toggle");
    // Lower-case letter to the texts that claim it; Alt shortcuts don't distinguish case.
    QMap<QChar, QStringList> owners;
    // The letter after the ampersand is the mnemonic: "&Save" is filed under "s". A doubled
    // ampersand is a literal one and a trailing one has no letter, so neither is counted.
    const auto note = [&](const QString &text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != QLatin1Char('&'))
            owners[text[at + 1].toLower()].append(text);
    };
    for (auto *button : form.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&form))
            note(button->text());
    }
    for (auto *label : form.findChildren<QLabel *>()) {
        // A label's mnemonic only works through its buddy, the control that gets the focus;
        // without one the letter claims nothing.
        if (label->isVisibleTo(&form) && label->buddy())
            note(label->text());
    }
    // Without a minimum, a form that had lost its mnemonics would pass the loop below.
    EXPECT_GE(owners.size(), 10);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(QStringLiteral(", ")).toStdString();
}

// Whoever shows the form may delete it as soon as it finishes, from inside the click or the
// dialog answer that finished it; nothing of the form is touched afterwards (the sanitizer run
// reports any use after that).
TEST_F(ConnectionFormFixture, TheFormMayBeDeletedWhenItFinishes)
{
    const ai::AIConnection connection = savedConnection();
    // Delete comes last because it removes the connection that the other two ways load from the
    // store.
    for (const char *way : {"ai-connection-cancel", "ai-connection-save", "delete"}) {
        SCOPED_TRACE(way);
        QPointer<ConnectionForm> form
            = new ConnectionForm(*services, *store().connection(connection.id), ConnectionForm::Draft::Saved);
        // The connection is direct, so the form is destroyed while its own signal is still being
        // emitted, the hardest moment for the code that finished it. The QPointer turns null on
        // destruction, which is what the wait below looks for.
        QObject::connect(form, &ConnectionForm::finished, form, [&form] { delete form.data(); });
        form->show();
        // Wrapped in QByteArray to compare the characters; two plain pointers would compare
        // addresses.
        if (QByteArray(way) != "delete") {
            click(*form, way);
        } else {
            click(*form, "ai-connection-delete");
            auto *confirmation
                = form->findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation"));
            ASSERT_NE(confirmation, nullptr);
            confirmation->confirmButton()->click();
        }
        ASSERT_TRUE(test::waitUntilSettled([&] { return form.isNull(); }));
    }
    // Shows that the last round did delete the connection and not merely close the form.
    EXPECT_FALSE(store().connection(connection.id).has_value());
}
