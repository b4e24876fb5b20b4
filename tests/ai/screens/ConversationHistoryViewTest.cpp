// The conversation history sheet through its widgets, offscreen, over saved conversations written
// as real files.

#include "ai/screens/views/ConversationHistoryView.h"

#include "AIScreensFixture.h"
#include "ai/conversations/AIConversationStore.h"
#include "ui/views/ClampedText.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

using namespace aiscreens;
using ai::screens::ConversationHistoryView;

namespace {

// Builds an index entry with a fresh id. `day` is a day in December 2026 and decides the order, a
// higher one being newer. Without a `lernitID` the scope has neither an id nor a title.
ai::conversations::AIConversationIndexEntry entry(
    const QString &title, std::optional<qint64> lernitID, qint64 messages, int day)
{
    ai::conversations::AIConversationIndexEntry made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.updatedAt = QDateTime(QDate(2026, 12, day), QTime(9, 30), Qt::UTC);
    made.messageCount = messages;
    made.scope.lernitID = lernitID;
    if (lernitID)
        made.scope.lernitTitle = QStringLiteral("Lernit %1").arg(*lernitID);
    return made;
}

// Has to spell the id exactly as the view does in its object names: uppercase and without braces.
// The delete, title and caption names in the tests use the same ending.
QString rowName(const ai::conversations::AIConversationIndexEntry &e)
{
    return QStringLiteral("ai-history-row-") + e.id.toString(QUuid::WithoutBraces).toUpper();
}

// Returns the row names from top to bottom. Buttons with another prefix, such as the delete
// buttons, are left out. Visibility is not checked.
QStringList shownRows(QWidget *sheet)
{
    QStringList names;
    QList<QAbstractButton *> rows;
    for (QAbstractButton *button : sheet->findChildren<QAbstractButton *>()) {
        if (button->objectName().startsWith(QStringLiteral("ai-history-row-")))
            rows.append(button);
    }
    // findChildren() follows the object tree, which need not match the layout, so the rows are
    // sorted by position. y() is relative to the parent widget, so the comparison needs rows that
    // share one parent.
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    for (QWidget *row : rows)
        names.append(row->objectName());
    return names;
}

class ConversationHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 800);
        window.show();
        // The days run from 17 down to 14, so the order of these four is also newest first. Lernit
        // 7 owns the first and the last, so filtering for it has to skip the two in between.
        newest = entry(QStringLiteral("Newest about seven"), 7, 3, 17);
        other = entry(QStringLiteral("About eight"), 8, 1, 16);
        unscoped = entry(QStringLiteral("About nothing"), std::nullopt, 2, 15);
        oldest = entry(QStringLiteral("Oldest about seven"), 7, 12, 14);
        fixture.writeConversations({newest, other, unscoped, oldest});
        ASSERT_EQ(store().index().size(), 4);
    }
    ai::conversations::AIConversationStore &store() { return fixture.services->conversations(); }
    // Opens a sheet for a scope whose course is 3, with or without a Lernit. The sheet is a child
    // of `window` and is deleted after it closes, so the tests hold it in a QPointer and wait for
    // that to become null.
    ConversationHistoryView *open(std::optional<qint64> lernitID)
    {
        ai::ConversationScope scope;
        scope.lernitID = lernitID;
        scope.courseID = 3;
        if (lernitID)
            scope.lernitTitle = QStringLiteral("Lernit %1").arg(*lernitID);
        auto *sheet = new ConversationHistoryView(store(), scope, &window);
        sheet->open();
        settle();
        return sheet;
    }

    // Declared before `window` and therefore destroyed after it, so the store outlives a sheet
    // that the window still owns.
    AIServicesFixture fixture;
    QWidget window;
    ai::conversations::AIConversationIndexEntry newest, other, unscoped, oldest;
};

} // namespace

TEST_F(ConversationHistory, ListsTheLernitsConversationsNewestFirstOrAllWithoutALernit)
{
    QPointer<ConversationHistoryView> sheet = open(7);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(child<ui::ClampedText>(sheet, QStringLiteral("ai-history-title"))->text(), QStringLiteral("History"));
    EXPECT_EQ(shownRows(sheet), (QStringList {rowName(newest), rowName(oldest)}));
    EXPECT_EQ(child<QWidget>(sheet, QStringLiteral("ai-history-empty")), nullptr);
    const QString id = newest.id.toString(QUuid::WithoutBraces).toUpper();
    auto *title = child<ui::ClampedText>(sheet, QStringLiteral("ai-history-title-") + id);
    EXPECT_EQ(title->text(), QStringLiteral("Newest about seven"));
    EXPECT_EQ(title->maximumLines(), 2);
    EXPECT_EQ(title->font().pixelSize(), 17);
    auto *caption = child<ui::ClampedText>(sheet, QStringLiteral("ai-history-caption-") + id);
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("3 messages \u00B7 "))) << caption->text().toStdString();
    // Checks the text against the view's own caption function. As that alone would accept a wrong
    // time, the time is also worked out separately below.
    EXPECT_EQ(caption->text(), ConversationHistoryView::caption(3, newest.updatedAt));
    const QTime time = newest.updatedAt.toLocalTime().time();
    // Accepts a 12-hour or a 24-hour clock, since the format may depend on the locale. The entry's
    // 09:30 UTC is 14:30 in a zone five hours ahead, so either "2:30" or "14:30" passes there. An
    // hour of 0 is written as 12.
    EXPECT_TRUE(caption->text().contains(QStringLiteral("%1:%2")
                                             .arg(time.hour() % 12 == 0 ? 12 : time.hour() % 12)
                                             .arg(time.minute(), 2, 10, QLatin1Char('0')))
        || caption->text().contains(time.toString(QStringLiteral("HH:mm"))))
        << caption->text().toStdString();
    EXPECT_FALSE(caption->text().contains(time.toString(QStringLiteral(":mm:ss")))) << "no seconds";
    EXPECT_EQ(caption->color(), ui::NamedColor::VInkSecondary);
    sheet->reject();
    // The sheet's deletion happens later, in the event loop, so it is waited for before the next
    // sheet opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

    // Without a Lernit there is no filter, and the conversation that has no Lernit of its own is
    // listed too.
    sheet = open(std::nullopt);
    EXPECT_EQ(shownRows(sheet), (QStringList {rowName(newest), rowName(other), rowName(unscoped), rowName(oldest)}));
    sheet->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

    // No conversation belongs to Lernit 99, so the sheet shows its sentence in place of rows.
    sheet = open(99);
    EXPECT_TRUE(shownRows(sheet).isEmpty());
    auto *empty = child<ui::ClampedText>(sheet, QStringLiteral("ai-history-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No saved conversations for this Lernit yet."));
    // "New" still works with no rows, and closes the sheet.
    child<QPushButton>(sheet, QStringLiteral("ai-history-new"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    ASSERT_TRUE(store().currentConversation().has_value());
    // The new conversation takes over the scope the sheet was opened with, and its title is that
    // scope's Lernit title.
    EXPECT_EQ(store().currentConversation()->scope.lernitID, 99);
    EXPECT_EQ(store().currentConversation()->title, QStringLiteral("Lernit 99"));
}

// Delete acts at once and the sheet stays; opening one or "New" closes it.
TEST_F(ConversationHistory, DeleteKeepsTheSheetAndOpenOrNewCloseIt)
{
    QPointer<ConversationHistoryView> sheet = open(7);
    const QString oldestID = oldest.id.toString(QUuid::WithoutBraces).toUpper();
    child<QAbstractButton>(sheet, QStringLiteral("ai-history-delete-") + oldestID)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store().index().size() == 3; }));
    settle();
    // The sheet is used again below, so the test must stop here if the deletion closed it.
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(shownRows(sheet), QStringList {rowName(newest)});
    // Deleting removes the conversation's file as well as its index entry.
    EXPECT_FALSE(QFileInfo::exists(store().conversationPath(oldest.id)));

    // The Delete key on a focused row deletes it too, without asking.
    auto *row = child<QWidget>(sheet, rowName(newest));
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Delete);
    // Down from three to two: only `other` and `unscoped` are left, neither of which belongs to
    // Lernit 7.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store().index().size() == 2; }));
    settle();
    ASSERT_FALSE(sheet.isNull());
    // With its last row gone, the open sheet switches to the empty sentence instead of closing.
    EXPECT_NE(child<QWidget>(sheet, QStringLiteral("ai-history-empty")), nullptr);
    sheet->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));

    // Opening a row makes it the current conversation and closes the sheet.
    sheet = open(std::nullopt);
    child<QAbstractButton>(sheet, rowName(other))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    ASSERT_TRUE(store().currentConversation().has_value());
    EXPECT_EQ(store().currentConversation()->id, other.id);

    // "New" starts a fresh conversation for the scope even over an open one, and closes the sheet.
    sheet = open(8);
    child<QPushButton>(sheet, QStringLiteral("ai-history-new"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    ASSERT_TRUE(store().currentConversation().has_value());
    // `other` belongs to Lernit 8 as well, so a different id shows that a new conversation was
    // made and the open one was not simply kept.
    EXPECT_NE(store().currentConversation()->id, other.id);
    EXPECT_EQ(store().currentConversation()->scope.courseID, 3);
    EXPECT_EQ(store().currentConversation()->scope.lernitID, 8);

    // "Done" closes without a change.
    const QUuid current = store().currentConversation()->id;
    sheet = open(8);
    child<QPushButton>(sheet, QStringLiteral("ai-history-done"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    EXPECT_EQ(store().currentConversation()->id, current);
    // Still the two saved conversations: the one started with "New", which has no messages yet,
    // does not count in the index.
    EXPECT_EQ(store().index().size(), 2);
}

// Takes pictures of the sheet at two widths and in both colour schemes, and measures the contrast
// of the text as drawn, not just of the theme's colours.
TEST_F(ConversationHistory, Screenshots)
{
    for (const int width : {560, 360}) {
        const QString size = width > 400 ? QStringLiteral("wide") : QStringLiteral("narrow");
        QPointer<ConversationHistoryView> sheet = open(std::nullopt);
        sheet->resize(width, 520);
        // The same open sheet is drawn in both schemes, so it has to take on a change of scheme
        // while it is visible.
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            applyScheme(scheme);
            saveScreenshot(sheet, QStringLiteral("ai-history-") + size, scheme);
            const QString id = newest.id.toString(QUuid::WithoutBraces).toUpper();
            const QColor surface = ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme);
            for (const QString &part : {QStringLiteral("ai-history-title-"), QStringLiteral("ai-history-caption-")})
                EXPECT_GE(drawnContrast(child<QWidget>(sheet, part + id)->grab().toImage(), surface), 4.5)
                    << part.toStdString() << int(scheme);
            EXPECT_GE(drawnContrast(child<QWidget>(sheet, QStringLiteral("ai-history-done"))->grab().toImage(),
                          ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme)),
                4.5);
        }
        // The inner loop ends in the dark scheme, so light is restored before the next sheet is
        // opened.
        applyScheme(ui::ColorScheme::Light);
        sheet->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    }
    // No conversation belongs to Lernit 42, which brings up the empty sentence. Its contrast is
    // measured against the canvas colour, while the rows and the button are measured against the
    // surface colour.
    QPointer<ConversationHistoryView> empty = open(42);
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        saveScreenshot(empty, QStringLiteral("ai-history-empty"), scheme);
        EXPECT_GE(drawnContrast(child<QWidget>(empty, QStringLiteral("ai-history-empty"))->grab().toImage(),
                      ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme)),
            4.5);
    }
    applyScheme(ui::ColorScheme::Light);
    empty->reject();
}
