// The connections list through its widgets, offscreen, with the AI services over real files in a
// temporary folder (and a full small file system for the failures).

#include "ai/screens/views/AIConnectionsView.h"

#include "AIScreensFixture.h"
#include "ai/screens/views/AIConnectionEditor.h"
#include "ai/screens/views/ConnectionForm.h"
#include "ai/screens/views/ConnectionListModel.h"
#include "ai/screens/views/ConnectionRowText.h"
#include "support/SmallFileSystem.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"

#include <QAbstractButton>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

using namespace aiscreens;
using ai::screens::AIConnectionsView;
using ai::screens::ConnectionListModel;
using ai::screens::ConnectionRowText;

namespace {

// Finds a row by its identifier, which is "ai-connection-row-" plus the connection's name. If two
// connections share a name the first row wins, and -1 means there is none.
int rowNamed(const AIConnectionsView &view, const QString &name)
{
    const QAbstractItemModel *model = view.list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(ConnectionListModel::IdentifierRole).toString()
            == QStringLiteral("ai-connection-row-") + name)
            return row;
    }
    return -1;
}

// Reads through the model and not the store, so the tests see what the list itself is given to
// show.
QVariant rowData(const AIConnectionsView &view, int row, int role)
{
    return view.list()->model()->index(row, 0).data(role);
}

// Returns null while no confirmation is open. The dialog is looked up among the view's
// descendants.
ui::AlertDialog *confirmation(QWidget *view)
{
    return view->findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation"));
}

} // namespace

// Needs no services or widgets: the text is worked out from a connection's fields alone, so each
// case is a connection filled in by hand.
TEST(AIConnectionsView, TheStatusLineJoinsItsPartsWithAMiddleDot)
{
    // The expected date is converted to local time in the same way further down, so the test holds
    // in any time zone.
    const QDateTime testedAt(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    // Each further connection is a copy of an earlier one with a few fields changed, so a
    // difference in the status line can be traced to those fields.
    ai::AIConnection cloud;
    cloud.baseURL = QUrl(QStringLiteral("https://api.openai.com/v1"));
    cloud.hasStoredSecret = true;
    ai::AIConnection local = cloud;
    local.baseURL = QUrl(QStringLiteral("http://localhost:11434/v1"));
    local.endpointKind = ai::EndpointKind::localLoopback;
    // A connection that needs no authentication reads "no key". One that needs a key but has none
    // stored reads "no key saved", as the keyless case shows.
    local.authStyle = ai::AIAuthStyle::none;
    local.hasStoredSecret = false;
    ai::AIConnection keyless = cloud;
    keyless.hasStoredSecret = false;
    ai::AIConnection failed = cloud;
    failed.lastTest = ai::AIConnectionTestResult {};
    // A failed test has a date too, yet its status line leaves the date out; only a passed test
    // shows one.
    failed.lastTest->date = testedAt;
    failed.lastTest->outcome = ai::AIConnectionTestResult::Outcome::failure;
    ai::AIConnection passed = failed;
    passed.lastTest->outcome = ai::AIConnectionTestResult::Outcome::success;
    ai::AIConnection hostless = keyless;
    // A relative URL has no host, so the line falls back to the URL's text.
    hostless.baseURL = QUrl(QStringLiteral("relative/path"));
    ai::AIConnection encoded = cloud;
    // A host in its ASCII-encoded form. The expected text is built from encoded.host(), so the
    // line must show the host just as that method gives it.
    encoded.baseURL = QUrl(QStringLiteral("https://xn--bcher-kva.example/v1"));
    const QString dot = QStringLiteral(" \u00B7 ");
    const struct
    {
        ai::AIConnection connection;
        QString status;
    } cases[] = {
        {local,
            QStringLiteral("localhost") + dot + QStringLiteral("local") + dot + QStringLiteral("no key") + dot
                + QStringLiteral("not tested")},
        {keyless,
            QStringLiteral("api.openai.com") + dot + QStringLiteral("no key saved") + dot
                + QStringLiteral("not tested")},
        {cloud, QStringLiteral("api.openai.com") + dot + QStringLiteral("not tested")},
        {failed, QStringLiteral("api.openai.com") + dot + QStringLiteral("last test failed")},
        {passed,
            QStringLiteral("api.openai.com") + dot + QStringLiteral("tested ")
                + ConnectionRowText::abbreviatedDate(testedAt.toLocalTime().date()) + QStringLiteral(" \u2713")},
        {hostless,
            QStringLiteral("relative/path") + dot + QStringLiteral("no key saved") + dot
                + QStringLiteral("not tested")},
        {encoded, cloud.host().isEmpty() ? QString() : encoded.host() + dot + QStringLiteral("not tested")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConnectionRowText::statusLine(c.connection), c.status)
            << c.connection.baseURL.toString().toStdString();
    // The order follows the locale's short date format. If that starts with the month, 4 March
    // 2026 reads "Mar 4, 2026" in English, otherwise "4 Mar 2026".
    EXPECT_EQ(ConnectionRowText::abbreviatedDate(QDate(2026, 3, 4)),
        QLocale().toString(QDate(2026, 3, 4),
            QLocale().dateFormat(QLocale::ShortFormat).startsWith(u'M') ? QStringLiteral("MMM d, yyyy")
                                                                        : QStringLiteral("d MMM yyyy")));

    // The model label: the everyday model trimmed, or the default model as stored.
    ai::AIConnection models;
    // The spaces are deliberate: the default model has to come back untrimmed.
    models.defaultModel = QStringLiteral(" gpt-default ");
    EXPECT_EQ(ConnectionRowText::modelLabel(models), QStringLiteral(" gpt-default "));
    // Nothing but white space counts as no everyday model, so the default model is used again.
    models.everydayModel = QStringLiteral(" \n\t ");
    EXPECT_EQ(ConnectionRowText::modelLabel(models), QStringLiteral(" gpt-default "));
    models.everydayModel = QStringLiteral("  mini\n");
    EXPECT_EQ(ConnectionRowText::modelLabel(models), QStringLiteral("mini"));
    EXPECT_EQ(ConnectionRowText::deleteTitle(QStringLiteral("Work")), QStringLiteral("Delete \u201CWork\u201D?"));
}

// Rows in store order keyed by id, the first marked while the default names nothing, and every
// store change shown at once.
TEST(AIConnectionsView, RowsFollowTheStoreAndMarkTheDefault)
{
    AIServicesFixture fixture;
    AIConnectionsView view(*fixture.services, AIConnectionsView::Bar::Page);
    view.resize(640, 600);
    view.show();
    settle();
    // Empty: no rows, only "Add connection" and its note.
    EXPECT_EQ(view.list()->model()->rowCount(), 0);
    // With no rows the list itself is hidden and does not leave an empty frame.
    EXPECT_FALSE(view.list()->isVisible());
    auto *add = child<QAbstractButton>(&view, QStringLiteral("ai-connections-add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add connection"));
    EXPECT_EQ(child<ui::ClampedText>(&view, QStringLiteral("ai-connections-keys-note"))->text(),
        AIConnectionsView::keysNote());
    EXPECT_FALSE(child<QWidget>(&view, QStringLiteral("ai-connections-error-section"))->isVisible());

    // Saved while the view is already showing, so the rows can only come from the view following
    // the store.
    const ai::AIConnection first = fixture.save(QStringLiteral("First"));
    const ai::AIConnection second = fixture.save(QStringLiteral("Second"));
    settle();
    EXPECT_TRUE(view.list()->isVisible());
    ASSERT_EQ(view.list()->model()->rowCount(), 2);
    // An id that names no connection must not leave the list without a mark; the first row takes
    // it.
    fixture.store().setDefaultConnectionID(QUuid::createUuid());
    EXPECT_EQ(rowNamed(view, QStringLiteral("First")), 0);
    EXPECT_EQ(rowData(view, 0, ConnectionListModel::ConnectionIDRole).toUuid(), first.id);
    EXPECT_TRUE(rowData(view, 0, ConnectionListModel::IsDefaultRole).toBool());
    // The mark is also part of the text for screen readers, where it comes before the name.
    EXPECT_EQ(rowData(view, 0, Qt::AccessibleTextRole).toString(), QStringLiteral("Default, First"));
    EXPECT_FALSE(rowData(view, 1, ConnectionListModel::IsDefaultRole).toBool());
    EXPECT_EQ(rowData(view, 1, Qt::AccessibleTextRole).toString(), QStringLiteral("Second"));
    EXPECT_EQ(rowData(view, 1, ConnectionListModel::StatusRole).toString(),
        ConnectionRowText::statusLine(*fixture.store().connection(second.id)));

    // "Make default" moves the mark and writes the default.
    view.makeDefault(second.id);
    EXPECT_FALSE(rowData(view, 0, ConnectionListModel::IsDefaultRole).toBool());
    EXPECT_TRUE(rowData(view, 1, ConnectionListModel::IsDefaultRole).toBool());
    EXPECT_EQ(*fixture.store().defaultConnectionID(), second.id);
    {
        // A second store over the same folder reads the file afresh, which proves that the new
        // default was written and not just kept in memory.
        ai::AIConnectionStore reread(
            fixture.vault(), fixture.services->catalogue(), fixture.store().accountKey(), fixture.store().directory());
        EXPECT_EQ(reread.defaultConnectionID(), second.id);
    }
    EXPECT_TRUE(view.errorText().isEmpty());

    // The current row follows its connection through a change of the store.
    view.list()->setCurrentIndex(view.list()->model()->index(1, 0));
    // Adding a row makes the model change, and a plain reset would lose the current row.
    const ai::AIConnection third = fixture.save(QStringLiteral("A third"));
    ASSERT_EQ(view.list()->model()->rowCount(), 3);
    // Compared by connection id and not by row number, since the id is what the selection has to
    // keep.
    EXPECT_EQ(view.list()->currentIndex().data(ConnectionListModel::ConnectionIDRole).toUuid(), second.id);
    ASSERT_TRUE(fixture.store().remove(third.id).ok());

    // A new test result and a rename show at once.
    fixture.store().update(first.id, [](ai::AIConnection &connection) {
        connection.name = QStringLiteral("Renamed");
        connection.lastTest = ai::AIConnectionTestResult {};
        connection.lastTest->outcome = ai::AIConnectionTestResult::Outcome::failure;
    });
    EXPECT_EQ(rowNamed(view, QStringLiteral("Renamed")), 0)
        << fixture.store().connections().first().name.toStdString() << " / "
        << rowData(view, 0, ConnectionListModel::IdentifierRole).toString().toStdString();
    // Only the end is compared, because the host and key parts before it depend on what the
    // fixture saved.
    EXPECT_TRUE(
        rowData(view, 0, ConnectionListModel::StatusRole).toString().endsWith(QStringLiteral("last test failed")));
}

// Delete (key, menu) only asks; cancelling keeps the connection; confirming removes it.
TEST(AIConnectionsView, DeleteAsksFirstAndTheMenuOffersTheActionsInOrder)
{
    AIServicesFixture fixture;
    // The window owns the view as its parent, so the view is never deleted by hand.
    std::unique_ptr<QWidget> window(new QWidget);
    auto *view = new AIConnectionsView(*fixture.services, AIConnectionsView::Bar::Page, window.get());
    window->resize(640, 600);
    view->resize(640, 600);
    window->show();
    const ai::AIConnection kept = fixture.save(QStringLiteral("Kept"));
    const ai::AIConnection gone = fixture.save(QStringLiteral("Gone"));
    settle();

    // The context menu of a row, by right click.
    const QRect second = view->list()->visualRect(view->list()->model()->index(1, 0));
    // The event carries the same point twice, in viewport coordinates for finding the row and in
    // screen coordinates for placing the menu.
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, second.center(), view->list()->viewport()->mapToGlobal(second.center()));
    // sendEvent delivers at once and does not take ownership, which is why the event may live on
    // the stack.
    QApplication::sendEvent(view->list()->viewport(), &event);
    settle();
    auto *menu = view->findChild<QMenu *>(QStringLiteral("ai-connection-menu"));
    ASSERT_NE(menu, nullptr);
    QStringList actions;
    for (QAction *action : menu->actions()) {
        // Separators are actions too, with no text of their own, and would add empty entries to
        // the list.
        if (!action->isSeparator())
            actions.append(action->text());
    }
    EXPECT_EQ(actions,
        (QStringList {QStringLiteral("&Edit"), QStringLiteral("D&uplicate"), QStringLiteral("Make &Default"),
            QStringLiteral("&Delete")}));
    // The right click also makes its row the current one. The Delete key pressed below relies on
    // this to act on "Gone".
    EXPECT_EQ(view->list()->currentIndex().row(), 1);
    menu->close();
    settle();

    // The Delete key asks; Cancel keeps the connection.
    view->list()->setFocus();
    QTest::keyClick(view->list(), Qt::Key_Delete);
    settle();
    QPointer<ui::AlertDialog> dialog = confirmation(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Delete \u201CGone\u201D?"));
    EXPECT_EQ(dialog->message(),
        QStringLiteral("The key is removed from this device. Conversations keep their text. "
                       "Your account at the provider is not affected."));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Delete connection and key"));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Answers with the dismissing button first, so that the same connection can be asked about
    // again through the menu.
    dialog->dismissButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    EXPECT_EQ(fixture.store().connections().size(), 2);

    // "Delete" in the menu asks too; confirming removes the connection from the store and file.
    menu = view->makeMenu(gone.id);
    // Triggers the action on a menu made for the id, so this path depends on neither a click nor
    // the current row.
    menu->findChild<QAction *>(QStringLiteral("ai-connection-delete"))->trigger();
    settle();
    dialog = confirmation(view);
    ASSERT_NE(dialog, nullptr);
    // Both connections are still there while the question is open.
    EXPECT_EQ(fixture.store().connections().size(), 2);
    dialog->confirmButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    EXPECT_EQ(fixture.store().connection(gone.id), std::nullopt);
    EXPECT_EQ(view->list()->model()->rowCount(), 1);
    EXPECT_EQ(rowNamed(*view, QStringLiteral("Gone")), -1);
    // Reads the file through a new store to show that the removal reached the disk as well as the
    // memory.
    ai::AIConnectionStore reread(
        fixture.vault(), fixture.services->catalogue(), fixture.store().accountKey(), fixture.store().directory());
    // Stops here if the count is wrong, since first() below must not be called on an empty list.
    ASSERT_EQ(reread.connections().size(), 1);
    EXPECT_EQ(reread.connections().first().id, kept.id);
    EXPECT_TRUE(view->errorText().isEmpty());
}

// A duplicate opens the editor on the saved copy; a click or Return on a row opens its editor, and
// another target replaces the sheet shown.
TEST(AIConnectionsView, DuplicateAndEditOpenTheEditorOnTheirConnection)
{
    AIServicesFixture fixture;
    std::unique_ptr<QWidget> window(new QWidget);
    auto *view = new AIConnectionsView(*fixture.services, AIConnectionsView::Bar::Page, window.get());
    window->resize(640, 600);
    view->resize(640, 600);
    window->show();
    const ai::AIConnection original = fixture.save(QStringLiteral("Original"));
    settle();

    view->makeMenu(original.id)->findChild<QAction *>(QStringLiteral("ai-connection-duplicate"))->trigger();
    settle();
    ASSERT_EQ(fixture.store().connections().size(), 2);
    // The store appends a duplicate, so the copy is its last connection and row 1 of the list.
    const ai::AIConnection copy = fixture.store().connections().last();
    EXPECT_NE(copy.id, original.id);
    // Keeps hold of this particular sheet, so that its deletion can be observed when another one
    // takes its place.
    QPointer<ai::screens::AIConnectionEditor> editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->target(), ai::screens::AIConnectionEditorTarget::edit(copy.id));
    auto *form = qobject_cast<ai::screens::ConnectionForm *>(editor->currentPage());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->draft().id, copy.id);

    // A click on the first row replaces the sheet with one on that connection.
    const QRect first = view->list()->visualRect(view->list()->model()->index(0, 0));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, first.center());
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
    // view->editor() now gives the new sheet, although the one held above has gone.
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->target(), ai::screens::AIConnectionEditorTarget::edit(original.id));
    editor = view->editor();
    // Closes the sheet as a form does when it has finished, which leaves none open before Return
    // is tried.
    Q_EMIT qobject_cast<ai::screens::ConnectionForm *>(editor->currentPage())->finished();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));

    // Return on the current row; "Add connection" opens the picker.
    view->list()->setCurrentIndex(view->list()->model()->index(1, 0));
    QTest::keyClick(view->list(), Qt::Key_Return);
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->target(), ai::screens::AIConnectionEditorTarget::edit(copy.id));
    // Pressed while the copy's sheet is still open, so adding a connection has to replace that
    // sheet as well.
    child<QAbstractButton>(view, QStringLiteral("ai-connections-add"))->click();
    settle();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->target(), ai::screens::AIConnectionEditorTarget::newConnection());
    EXPECT_EQ(view->editor()->currentPage()->objectName(), QStringLiteral("ai-preset-picker"));
    // Counts the sheets in the whole window: the replaced ones must be deleted and not just
    // hidden.
    EXPECT_EQ(window->findChildren<ai::screens::AIConnectionEditor *>().size(), 1);
}

// On a full disk a duplicate, a delete and a new default fail to be written: each shows the
// store's sentence in the last section, and nothing is lost.
TEST(AIConnectionsView, WritesThatFailShowTheStoresSentence)
{
    // Declared before the fixture, so the file system outlives the services that keep their files
    // on it.
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    AIServicesFixture fixture(std::nullopt, disk.path());
    std::unique_ptr<QWidget> window(new QWidget);
    auto *view = new AIConnectionsView(*fixture.services, AIConnectionsView::Bar::Page, window.get());
    window->resize(640, 600);
    view->resize(640, 600);
    window->show();
    // Both connections are saved while there is still room, so that a good file exists before the
    // writes start to fail.
    const ai::AIConnection first = fixture.save(QStringLiteral("First"));
    const ai::AIConnection second = fixture.save(QStringLiteral("Second"));
    QFile file(fixture.store().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept for the comparison at the very end.
    const QByteArray before = file.readAll();
    file.close();
    disk.fill();

    view->duplicate(first.id);
    settle();
    ASSERT_FALSE(view->errorText().isEmpty());
    // All three failures are failures to write the same file, so this one sentence is expected
    // again for the delete and for the default.
    const QString sentence = view->errorText();
    auto *error = child<ui::ClampedText>(view, QStringLiteral("ai-connections-error"));
    EXPECT_EQ(error->text(), sentence);
    EXPECT_EQ(error->color(), ui::NamedColor::VWarningText);
    EXPECT_TRUE(child<QWidget>(view, QStringLiteral("ai-connections-error-section"))->isVisible());
    EXPECT_EQ(view->editor(), nullptr) << "the copy that was not saved is not opened";
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        saveScreenshot(view, QStringLiteral("ai-connections-write-failed"), scheme);
        EXPECT_GE(drawnContrast(error->grab().toImage(), ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme)), 4.5)
            << int(scheme);
    }
    applyScheme(ui::ColorScheme::Light);
    // A duplicate that could not be written is not left in memory either, unlike the delete
    // further down, whose change stays.
    EXPECT_EQ(fixture.store().connections().size(), 2);

    // A delete confirmed in the house confirmation that cannot be written.
    view->askToDelete(first.id);
    settle();
    QPointer<ui::AlertDialog> dialog = confirmation(view);
    ASSERT_NE(dialog, nullptr);
    // Clears the label, which still shows the duplicate's failure. Otherwise the check below would
    // pass even if the delete reported nothing.
    error->setText(QString());
    dialog->confirmButton()->click();
    settle();
    EXPECT_EQ(error->text(), sentence) << "the store's sentence for a file it could not write";
    // What the store changed in memory stays; the file still names the connection.
    EXPECT_EQ(fixture.store().connection(first.id), std::nullopt);
    // A default that cannot be written.
    error->setText(QString());
    // The second connection is the only one left in memory, so it is the one that can be made the
    // default.
    view->makeDefault(second.id);
    EXPECT_EQ(error->text(), sentence);

    disk.release();
    file.open(QIODevice::ReadOnly);
    // Compared byte for byte: none of the three failed writes may have cut the file short or
    // replaced it.
    EXPECT_EQ(file.readAll(), before) << "the file on disk is the one written before the disk filled";
}
