// Behaviour of the shared widgets, offscreen, found by their identifiers: covers with their
// fallbacks (saved file, remote over HTTPS, placeholder), the card's accessibility, notices,
// button looks, the credit, the logo, the welcome screen's modes and phases, the share dialog.

#include "SessionFixture.h"
#include "core/HttpClient.h"
#include "screens/WelcomeView.h"
#include "support/HttpsTestServer.h"
#include "support/SmallFileSystem.h"
#include "ui/AppLinks.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/BuiltByCredit.h"
#include "ui/views/ClampedText.h"
#include "ui/views/FlowLayout.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/LernitCard.h"
#include "ui/views/LernitImage.h"
#include "ui/views/LoadingCardsView.h"
#include "ui/views/PushButton.h"
#include "ui/views/ReturnClickButton.h"
#include "ui/views/ShareSheet.h"
#include "ui/views/ToolButton.h"
#include "ui/views/VarnelAppStyle.h"
#include "ui/views/VarnelButtonStyle.h"
#include "ui/views/VarnelLogo.h"
#include "ui/views/VirtualCardGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ui;
using Content = LernitImage::Content;

namespace {

// Drives the widgets without a person at the screen: each test builds a widget, sends it clicks,
// keys or sizes, and reads back its state, its accessible texts or its grabbed pixels. Covers run
// against a local HTTPS server and temporary files, with a loader that the fixture makes trust
// that server. What finishes later is awaited through signals or polling with a time limit, while
// checks made straight after a call show that the change came at once. Colour scheme, motion
// preference and URL opener outlive a widget, so a test that changes them sets them back at its
// end.
catalogue::Lernit lernitWith(
    qint64 id, std::optional<QUrl> image, QString summary = {}, std::optional<QString> instructor = std::nullopt)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = QStringLiteral("Lernit %1").arg(id);
    fields.summary = std::move(summary);
    fields.imageURL = std::move(image);
    fields.instructorName = std::move(instructor);
    return catalogue::Lernit(fields);
}

// Encodes a one-colour picture in memory, so the server and the file tests need no image on disk.
// A QImage made from a size starts with undefined pixels, hence the fill before saving.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the full path. The file closes when the function returns, which flushes the bytes, so
// the caller can read them at once. The file lives as long as the folder object.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Waits until the cover shows `wanted` (or a few seconds pass).
bool waitFor(LernitImage &cover, Content wanted)
{
    // Each round waits at most 100 ms and ends early on a change, so 50 rounds make about five
    // seconds. The content is compared again after every round, so a change to some other content
    // just starts the next one. With the wanted content already there the loop does not run at
    // all.
    QSignalSpy changes(&cover, &LernitImage::contentChanged);
    for (int i = 0; i < 50 && cover.content() != wanted; ++i)
        changes.wait(100);
    return cover.content() == wanted;
}

// Gives each test its own server, loader and folder. Members are destroyed in reverse order, so
// the loader goes before the server it fetches from, and covers local to a test body go before all
// three.
class CoverTest : public ::testing::Test
{
protected:
    // The server's certificates come from the test's own authorities, which the client has to be
    // told about before its HTTPS requests can succeed.
    CoverTest() { loader.client().addTrustedAuthorities(server.authorities()); }

    test::HttpsTestServer server;
    CoverImageLoader loader;
    QTemporaryDir folder;
};

} // namespace

TEST_F(CoverTest, NoAddressAndNoFileShowsThePlaceholderAtOnce)
{
    LernitImage cover(lernitWith(1, std::nullopt), std::nullopt, 58, 12, 22, nullptr, &loader);
    cover.show();
    // No event has been processed since show, so the placeholder must be there without any loading
    // step in between.
    EXPECT_EQ(cover.content(), Content::Placeholder);
    EXPECT_EQ(cover.height(), 58);
}

TEST_F(CoverTest, SavedFileComesFirstAndReplacesTheRemoteImage)
{
    server.get("/cover.png", server.status(200, png(QSize(30, 20)).toStdString(), {}, "image/png"));
    LernitImage cover(
        lernitWith(2, server.url(QStringLiteral("/cover.png"))), std::nullopt, 58, 12, 22, nullptr, &loader);
    cover.show();
    // The event loop has not run yet, so the answer cannot have arrived and the loading state can
    // still be seen.
    EXPECT_EQ(cover.content(), Content::RemoteLoading);
    EXPECT_TRUE(waitFor(cover, Content::RemoteImage));

    const QString saved = writeFile(folder, QStringLiteral("2-cover"), png(QSize(8, 8)));
    // The file arrives while the remote picture is already on show, as when a Lernit is saved
    // later. The address stays set, yet the cover must move to the file.
    cover.setLocalURL(QUrl::fromLocalFile(saved));
    EXPECT_TRUE(waitFor(cover, Content::LocalImage));
}

TEST_F(CoverTest, AFileThatIsNoImageEndsOnThePlaceholderEvenWithAnAddress)
{
    // The address would deliver a good picture. Ending on the placeholder therefore shows that a
    // broken file is not followed by a fall back to the remote image.
    server.get("/cover.png", server.status(200, png(QSize(30, 20)).toStdString(), {}, "image/png"));
    const QString broken = writeFile(folder, QStringLiteral("3-cover"), QByteArrayLiteral("<html>not an image</html>"));
    LernitImage cover(lernitWith(3, server.url(QStringLiteral("/cover.png"))), QUrl::fromLocalFile(broken), 58, 12, 22,
        nullptr, &loader);
    cover.show();
    EXPECT_EQ(cover.content(), Content::RemoteLoading); // while the file is read
    EXPECT_TRUE(waitFor(cover, Content::Placeholder));
    EXPECT_TRUE(cover.localLoadFailed());

    LernitImage missing(lernitWith(4, std::nullopt), QUrl::fromLocalFile(folder.filePath(QStringLiteral("none"))), 58,
        12, 22, nullptr, &loader);
    missing.show();
    EXPECT_EQ(missing.content(), Content::Placeholder);
    // The failed read is what the placeholder must still show after: wait for it, not for a time.
    for (int i = 0; i < 100 && !missing.localLoadFailed(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(missing.localLoadFailed());
    EXPECT_EQ(missing.content(), Content::Placeholder);
}

TEST_F(CoverTest, RemoteFailuresAndRefusedAddressesShowThePlaceholder)
{
    // The answer has status 200 but carries a web page, as a network's sign-in page would. A
    // successful status alone must not count as a cover.
    server.get("/page", server.status(200, "<!doctype html><p>Sign in</p>", {}, "text/html"));
    LernitImage html(lernitWith(5, server.url(QStringLiteral("/page"))), std::nullopt, 58, 12, 22, nullptr, &loader);
    html.show();
    EXPECT_TRUE(waitFor(html, Content::Placeholder));

    // Taken after the first cover has settled, so its request is already counted and a higher
    // number later could come only from the refused cover.
    const int before = server.requestCount();
    QUrl plain = server.url(QStringLiteral("/cover.png"));
    // Host, port and path stay those of the test server and the scheme alone changes, so it is the
    // plain http that gets the address refused.
    plain.setScheme(QStringLiteral("http"));
    LernitImage refused(lernitWith(6, plain), std::nullopt, 58, 12, 22, nullptr, &loader);
    refused.show();
    EXPECT_EQ(refused.content(), Content::Placeholder);
    // Only a fetch sends a request, and none was started: nothing can reach the server later.
    EXPECT_FALSE(refused.isLoading());
    EXPECT_EQ(server.requestCount(), before);
}

TEST(LernitCard, IsOneButtonWithItsLabelIdentifierAndLayout)
{
    const catalogue::Lernit lernit
        = lernitWith(7, std::nullopt, QStringLiteral("Short summary"), QStringLiteral("Ada"));
    LernitCard standard(lernit, std::nullopt, SavedOnDevice::Yes, DynamicTypeSize::Large);
    EXPECT_EQ(standard.objectName(), QStringLiteral("lernit-card-7"));
    // The label joins title, instructor, summary and saved state with full stops. A part that is
    // absent leaves no gap or stray stop, as the second card shows with its plain "Lernit 8".
    EXPECT_EQ(
        standard.accessibleName(), QStringLiteral("Lernit 7. by Ada. Short summary. Details saved on this device"));
    EXPECT_EQ(standard.accessibleDescription(), QStringLiteral("Opens Lernit details"));
    // The card's height depends on its width, so it is asked for the height at 420 before it is
    // shown; the cover sizes below are read from that layout.
    standard.resize(420, standard.heightForWidth(420));
    standard.show();
    EXPECT_EQ(standard.cover()->width(), 76);
    EXPECT_EQ(standard.cover()->height(), 58); // 76 x 0.76, rounded
    EXPECT_NE(standard.findChild<QWidget *>(QStringLiteral("offline-badge")), nullptr);
    EXPECT_EQ(standard.findChild<ClampedText *>(QStringLiteral("lernit-card-title"))->maximumLines(), 2);
    EXPECT_EQ(standard.findChild<ClampedText *>(QStringLiteral("lernit-card-summary"))->maximumLines(), 1);
    QSignalSpy clicks(&standard, &QAbstractButton::clicked);
    // The point lies inside the card and not at its centre. Whatever child is there, the press has
    // to reach the card itself and count as one click.
    QTest::mouseClick(&standard, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(clicks.count(), 1);

    // At this text size the cover is a wide banner, more than 300 of the card's 420, instead of
    // the small 76 by 58 picture beside the texts.
    LernitCard large(lernitWith(8, std::nullopt), std::nullopt, SavedOnDevice::No, DynamicTypeSize::Accessibility3);
    large.resize(420, large.heightForWidth(420));
    large.show();
    EXPECT_EQ(large.cover()->height(), 164);
    EXPECT_GT(large.cover()->width(), 300);
    EXPECT_EQ(large.findChild<QWidget *>(QStringLiteral("offline-badge")), nullptr);
    // A maximum of 0 means no limit, so a title in very large text is never cut.
    EXPECT_EQ(large.findChild<ClampedText *>(QStringLiteral("lernit-card-title"))->maximumLines(), 0);
    // This Lernit has no summary, so a fresh card does not build the label at all. A reused card
    // may keep it hidden instead, which is why the grid test below also asks for visibility.
    EXPECT_EQ(large.findChild<ClampedText *>(QStringLiteral("lernit-card-summary")), nullptr);
    EXPECT_EQ(large.accessibleName(), QStringLiteral("Lernit 8"));
}

// A long grid of cards that reuses the cards leaving the view: after every scroll step each card in
// view shows its own Lernit (identifier, label, texts, badge, cover read from its own file or the
// placeholder), few cards are ever built, and the cards in view follow one another on Tab.
TEST_F(CoverTest, AGridThatReusesItsCardsShowsEachItemsOwnTitleAndCover)
{
    setMotionPreference(Motion::Reduced);
    // File k is filled with colour k, and item i with a cover uses file i / 6 % 5: item 0 is red,
    // 6 green, 12 blue, 24 magenta and 30 red again. Neighbouring covers thus differ, and a single
    // pixel tells whose cover is shown.
    const QList<QColor> colours {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
    QList<QUrl> files;
    for (int i = 0; i < colours.size(); ++i) {
        QImage image(QSize(76, 58), QImage::Format_RGB32);
        image.fill(colours[i]);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        files << QUrl::fromLocalFile(writeFile(folder, QStringLiteral("cover-%1.png").arg(i), bytes));
    }
    // Items differ in every part a card shows, so a line or cover left from the previous item shows.
    constexpr int count = 3000;
    // The id is the index plus one, so a card's index can be found again from its Lernit. Even
    // items have a summary and multiples of three an instructor: item 0 has both, item 1 neither,
    // item 3 just "Teacher 4" and item 4 just "Summary 5".
    const auto lernitAt = [](qsizetype i) {
        return lernitWith(i + 1, std::nullopt, i % 2 ? QString() : QStringLiteral("Summary %1").arg(i + 1),
            i % 3 ? std::nullopt : std::optional<QString>(QStringLiteral("Teacher %1").arg(i + 1)));
    };
    // Every sixth item has a cover file (each read of one is costly under the sanitizers); the
    // rest show the placeholder, which a cover left from a previous item would hide.
    const auto coverAt = [&files](qsizetype i) { return i % 6 ? std::nullopt : std::optional(files[i / 6 % 5]); };
    // Seven shares no factor with the 2, 3 and 6 used above, so the parts vary independently: item
    // 6 has a cover and no badge, item 7 a badge and no cover, item 42 both.
    const auto savedAt = [](qsizetype i) { return i % 7 ? SavedOnDevice::No : SavedOnDevice::Yes; };

    // Declared after the data and functions that the grid's callbacks capture by reference, so the
    // area and the grid it owns are destroyed before them.
    QScrollArea area;
    area.resize(720, 600);
    auto *grid = new VirtualCardGrid(320, 460);
    // The function receives a width and no item, so one height has to fit all cards. It is
    // measured on a sample with an instructor, a summary and the badge, at the text size of the
    // real cards.
    grid->setRowHeight([](int width) {
        const LernitCard tallest(LernitCard::tallestLernit({.instructor = true, .summary = true}), std::nullopt,
            SavedOnDevice::Yes, DynamicTypeSize::Large);
        return tallest.heightForWidth(width);
    });
    // The first function builds a card for an item, the second gives an existing card the content
    // of another item. Both draw on the same three helpers, so a built card and a refilled one
    // must look alike for the same index.
    grid->setCards(
        count,
        [&](qsizetype i, QWidget *parent) -> QWidget * {
            return new LernitCard(lernitAt(i), coverAt(i), savedAt(i), DynamicTypeSize::Large, parent, &loader);
        },
        [&](QWidget *card, qsizetype i) {
            // The cast holds because the builder above makes nothing but LernitCards. setContent
            // has to replace every part that depends on the item, since the checks below compare
            // texts, badge, identifier and cover.
            static_cast<LernitCard *>(card)->setContent(lernitAt(i), coverAt(i), savedAt(i));
            return true;
        });
    // The scroll area takes ownership of the grid here; until then it has no parent.
    area.setWidget(grid);
    area.show();
    // The grid gets the full height of all its rows for the width in view, which gives the scroll
    // bar its range. Processing the events afterwards lets the resulting layout and show work run.
    grid->resize(area.viewport()->width(), grid->heightForWidth(area.viewport()->width()));
    QApplication::processEvents();
    // Two columns put the 3000 items in 1500 rows, and make the Tab check below cover both the
    // step along a row and the step to the next one.
    ASSERT_EQ(grid->columnCount(grid->width()), 2);
    // The spare cards are built once the grid is shown: scrolling refills, it builds nothing.
    const qsizetype builtWhenShown = grid->builtCount();

    // Follows Qt's focus chain past widgets that are hidden or do not take Tab. The chain is a
    // ring, so starting from a visible card that takes Tab the loop ends, at the latest on that
    // card again.
    const auto nextOnTab = [](QWidget *widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible());
        return widget;
    };
    QScrollBar *bar = area.verticalScrollBar();
    // A step of one viewport: every item passes through the visible part once.
    const int step = area.viewport()->height();
    qsizetype inViewMost = 0;
    QSet<qsizetype> seen;
    // The header has no end condition because the last position must be checked too; the break at
    // the bottom follows that check. With a step of 600 and a maximum of 1500 the stops would be
    // 0, 600, 1200 and 1500.
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        bar->setValue(value);
        // While covers load, a card shows its own cover or none, never the one of its last item.
        for (qsizetype i = 0; i < count; ++i) {
            // cardAt gives null for an item that has no card at the moment. A card that is still
            // loading or on its placeholder is passed over here, as both are allowed until the
            // wait below is over.
            auto *card = static_cast<LernitCard *>(grid->cardAt(i));
            if (!card || card->cover()->content() != Content::LocalImage)
                continue;
            // A file picture on an item without a cover file can only be left over from the item
            // the card showed before.
            ASSERT_TRUE(coverAt(i)) << "item " << i;
            const QImage shown = card->cover()->grab().toImage();
            ASSERT_EQ(shown.pixelColor(shown.rect().center()), colours[i / 6 % 5]) << "item " << i;
        }
        // Filled by index from 0 upwards, so the list is in item order, which the Tab check at the
        // end of the round relies on.
        QList<LernitCard *> inView;
        // Does two jobs: it gathers the present cards afresh, since they may change between two
        // polls, and reports whether all their covers have finished loading.
        const auto collect = [&] {
            inView.clear();
            for (qsizetype i = 0; i < count; ++i) {
                if (auto *card = static_cast<LernitCard *>(grid->cardAt(i)))
                    inView << card;
            }
            return std::none_of(
                inView.begin(), inView.end(), [](LernitCard *card) { return card->cover()->isLoading(); });
        };
        // Runs the event loop between calls to collect, so reads can finish, and gives up after 20
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor(collect, 20'000));
        collect();
        // Needed because a grid with no card would also count as finished: none_of is true for an
        // empty list.
        ASSERT_FALSE(inView.isEmpty());
        // Keeps the largest number of cards present at one stop. The bound after the loop allows
        // two more rows than this, which is four cards with two columns.
        inViewMost = std::max(inViewMost, qsizetype(inView.size()));
        for (LernitCard *card : std::as_const(inView)) {
            // Goes back from the id to the index. The next assertion then makes sure that the grid
            // holds this very card under that index, so card and grid agree on the item.
            const qsizetype i = card->lernit().id() - 1;
            SCOPED_TRACE(QStringLiteral("item %1 at %2").arg(i).arg(value).toStdString());
            ASSERT_EQ(grid->cardAt(i), card);
            seen.insert(i);
            const catalogue::Lernit lernit = lernitAt(i);
            EXPECT_EQ(card->objectName(), QStringLiteral("lernit-card-%1").arg(i + 1));
            // The expected label is computed afresh from the item's data, so a label that was not
            // renewed on reuse shows up here.
            EXPECT_EQ(card->accessibleName(), lernitCardAccessibleLabel(lernit, savedAt(i)));
            EXPECT_EQ(card->findChild<ClampedText *>(QStringLiteral("lernit-card-title"))->text(),
                QStringLiteral("Lernit %1").arg(i + 1));
            auto *instructor = card->findChild<ClampedText *>(QStringLiteral("lernit-card-instructor"));
            // A missing label and a hidden one both count as absent: a card built for an item
            // without an instructor may have none, a reused one may keep it out of sight. Summary
            // and badge follow the same rule.
            EXPECT_EQ(instructor && instructor->isVisible(), i % 3 == 0);
            if (i % 3 == 0)
                EXPECT_EQ(instructor->text(), QStringLiteral("Teacher %1").arg(i + 1));
            auto *summary = card->findChild<ClampedText *>(QStringLiteral("lernit-card-summary"));
            EXPECT_EQ(summary && summary->isVisible(), i % 2 == 0);
            if (i % 2 == 0)
                EXPECT_EQ(summary->text(), QStringLiteral("Summary %1").arg(i + 1));
            auto *badge = card->findChild<QWidget *>(QStringLiteral("offline-badge"));
            EXPECT_EQ(badge && badge->isVisible(), savedAt(i) == SavedOnDevice::Yes);
            LernitImage *cover = card->cover();
            // The cover has an item and a file of its own, which must follow the card's. They are
            // checked apart from the pixels because a placeholder does not tell which item it
            // belongs to.
            EXPECT_EQ(cover->lernit().id(), i + 1);
            EXPECT_EQ(cover->localURL(), coverAt(i));
            if (coverAt(i)) {
                EXPECT_EQ(cover->content(), Content::LocalImage);
                // The centre pixel is enough, as each cover file has one colour throughout.
                const QImage shown = cover->grab().toImage();
                EXPECT_EQ(shown.pixelColor(shown.rect().center()), colours[i / 6 % 5]);
            } else {
                EXPECT_EQ(cover->content(), Content::Placeholder);
            }
        }
        // Compares each card with its successor. The last card in the list has none to compare
        // with, so k stops one short.
        for (qsizetype k = 0; k + 1 < inView.size(); ++k)
            EXPECT_EQ(nextOnTab(inView[k]), inView[k + 1]) << "card " << k;
        if (value == bar->maximum())
            break;
    }
    // Indexes are kept in a set, so an item met at two overlapping stops counts once, and the sum
    // reaches 3000 just when no item was passed over.
    EXPECT_EQ(seen.size(), count);
    // The cards built are about those in view at once, not one per item.
    EXPECT_LE(grid->builtCount(), inViewMost + 2 * grid->columnCount(grid->width()));
    // Stricter than the bound above: the number built must not have grown at all since the grid
    // was first shown.
    EXPECT_EQ(grid->builtCount(), builtWhenShown);
    // The preference outlives this test, so the full setting is put back for those that follow.
    setMotionPreference(Motion::Full);
}

TEST(ClampedText, CutsAfterItsLinesWithAnEllipsis)
{
    ClampedText text(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    text.setFont(VarnelTheme::font(TextStyle::Body));
    text.setMaximumLines(2);
    // Asks for the lines at a width of 120 without showing or resizing the widget. Twelve words
    // need more than two lines there, so the limit has to cut.
    const QStringList lines = text.visibleLines(120);
    ASSERT_EQ(lines.size(), 2);
    // The cut is marked with the single ellipsis character, not with three dots.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    // Zero lifts the limit. The same text at the same width then runs past two lines, and its
    // height grows as the width shrinks.
    text.setMaximumLines(0);
    EXPECT_GT(text.visibleLines(120).size(), 2);
    EXPECT_GT(text.heightForWidth(120), text.heightForWidth(2000));
    ClampedText heading(QStringLiteral("What you can do here"));
    heading.setRole(ClampedText::Role::Heading);
    // Qt keeps ownership of the interface it returns, so the test does not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&heading);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("What you can do here"));
    // Markup is shown as it is.
    ClampedText markup(QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(markup.visibleLines(500), QStringList {QStringLiteral("<b>bold</b>")});
}

TEST(FlowLayoutWidget, WrapsChildrenAtTheWidth)
{
    QWidget host;
    auto *flow = new FlowLayout(8, &host);
    QList<QWidget *> children;
    for (int i = 0; i < 3; ++i) {
        auto *child = new QWidget(&host);
        child->setFixedSize(50, 20);
        flow->addWidget(child);
        children << child;
    }
    // Three children of 50 with two gaps of 8 need 166, which fits in 200, so there is one row of
    // 20.
    EXPECT_EQ(flow->heightForWidth(200), 20);
    // Two children need 108 and fit in 120, the third would need 166 and wraps. Two rows and the
    // gap between them give 48.
    EXPECT_EQ(flow->heightForWidth(120), 20 + 8 + 20);
    EXPECT_EQ(flow->heightForWidth(100), 20 + 8 + 20 + 8 + 20); // 58 + 50 passes 100: one per row
    host.resize(120, 100);
    host.show();
    // The second child starts after 50 plus the gap of 8. The third opens a new row at 20 plus 8,
    // back at the left edge, so the layout adds no margin of its own.
    EXPECT_EQ(children[1]->pos(), QPoint(58, 0));
    EXPECT_EQ(children[2]->pos(), QPoint(0, 28));
}

TEST(StatusViews, NoticesAndLoadingCardsFollowTheirKindsAndTextSize)
{
    // One row per kind of notice, with the symbol and the two colours that belong to it.
    struct Case
    {
        InlineNotice::Kind kind;
        const char *symbol;
        NamedColor icon;
        NamedColor background;
    };
    const Case cases[] = {
        {InlineNotice::Kind::Info, "info.circle.fill", NamedColor::VAccentText, NamedColor::VAccentSoft},
        {InlineNotice::Kind::Warning, "exclamationmark.triangle.fill", NamedColor::VWarningText,
            NamedColor::VWarningSoft},
        {InlineNotice::Kind::Error, "wifi.exclamationmark", NamedColor::VCoral, NamedColor::VSurfaceMuted},
    };
    for (const Case &c : cases) {
        InlineNotice notice(c.kind, QStringLiteral("Message"));
        // Symbol and icon colour are asked by kind, without a widget; the background and the
        // accessible name come from the notice that was built.
        EXPECT_EQ(InlineNotice::symbolName(c.kind), QLatin1String(c.symbol));
        EXPECT_EQ(InlineNotice::iconColor(c.kind), c.icon);
        EXPECT_EQ(notice.fill(), c.background);
        EXPECT_EQ(notice.accessibleName(), QStringLiteral("Message"));
    }
    // A notice from the catalogue has its own kind type. The constructor has to translate it and
    // carry the message over unchanged.
    const InlineNotice fromStore(
        catalogue::CatalogNotice {catalogue::CatalogNotice::Kind::Warning, QStringLiteral("Partial")});
    EXPECT_EQ(fromStore.kind(), InlineNotice::Kind::Warning);
    EXPECT_EQ(fromStore.message(), QStringLiteral("Partial"));

    LoadingCardsView wide(DynamicTypeSize::Large);
    LoadingCardsView narrow(DynamicTypeSize::Accessibility1);
    EXPECT_EQ(wide.gridSpacing(), 20);
    EXPECT_EQ(narrow.gridSpacing(), 12);
    EXPECT_EQ(wide.accessibleName(), QStringLiteral("Loading Lernits"));
    for (int i = 0; i < LoadingCardsView::cardCount; ++i)
        EXPECT_NE(wide.findChild<QWidget *>(QStringLiteral("loading-card-%1").arg(i)), nullptr);
    // Together with the loop above this holds only while cardCount is at most 6, the identifiers
    // being counted from 0.
    EXPECT_EQ(wide.findChild<QWidget *>(QStringLiteral("loading-card-6")), nullptr);
    // A view of 2000 is far wider than one card may become, so the upper bound of 460 is put to
    // the test and not just the lower one.
    wide.resize(2000, 600);
    wide.show();
    for (int i = 0; i < LoadingCardsView::cardCount; ++i) {
        const int width = wide.findChild<QWidget *>(QStringLiteral("loading-card-%1").arg(i))->width();
        EXPECT_GE(width, 320);
        EXPECT_LE(width, 460);
    }
}

TEST(ButtonStyles, PrimaryDarkensWhenPressedAndSecondaryOnlyFades)
{
    using Kind = VarnelButtonStyle::Kind;
    // The colours and opacities are functions of kind and state, so they are checked without
    // drawing a button. When pressed, Primary changes colour and fades slightly to 0.95, while
    // Secondary fades to 0.8.
    EXPECT_EQ(VarnelButtonStyle::backgroundColor(Kind::Primary, false), NamedColor::VNavy);
    EXPECT_EQ(VarnelButtonStyle::backgroundColor(Kind::Primary, true), NamedColor::VDeepNavy);
    EXPECT_EQ(VarnelButtonStyle::backgroundColor(Kind::Secondary, true), NamedColor::VAccentSoft);
    EXPECT_DOUBLE_EQ(VarnelButtonStyle::opacity(Kind::Primary, true), 0.95);
    EXPECT_DOUBLE_EQ(VarnelButtonStyle::opacity(Kind::Secondary, true), 0.8);
    EXPECT_DOUBLE_EQ(VarnelButtonStyle::opacity(Kind::Secondary, false), 1.0);

    QPushButton button(QStringLiteral("Continue"));
    button.setStyle(VarnelPrimaryButtonStyle::shared());
    // Makes the style set font and size policy now; without it that would wait until the button is
    // first shown.
    button.ensurePolished();
    EXPECT_EQ(button.font().pixelSize(), 17);
    EXPECT_EQ(button.font().weight(), QFont::Bold);
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // The height follows the font, with 30 added for Primary and 28 for Secondary: a font 20 high
    // gives 50 and 48.
    EXPECT_EQ(button.sizeHint().height(), QFontMetrics(button.font()).height() + 30);
    // A widget that is already polished is polished again when its style changes, so no second
    // call to ensurePolished is needed.
    button.setStyle(VarnelSecondaryButtonStyle::shared());
    EXPECT_EQ(button.font().weight(), QFont::DemiBold);
    EXPECT_EQ(button.sizeHint().height(), QFontMetrics(button.font()).height() + 28);
}

TEST(Credit, NamesTheMakerAndOpensItsSite)
{
    QList<QUrl> opened;
    // Replaces the function that opens links, so the click below lands in a list and not in a
    // browser. The earlier one must be put back before the test ends, because this one refers to a
    // local variable.
    const ExternalUrlOpener previous = setExternalUrlOpener([&](const QUrl &url) { opened << url; });
    BuiltByCredit compact(BuiltByCredit::Form::Compact, DynamicTypeSize::Large);
    EXPECT_EQ(compact.texts(), QStringList {QStringLiteral("by the Varnel team")});
    EXPECT_EQ(compact.accessibleName(), QStringLiteral("Built by the Varnel team"));
    EXPECT_EQ(compact.accessibleDescription(), QStringLiteral("Opens ") + makerURL().host());
    EXPECT_GE(compact.sizeHint().height(), 44);
    BuiltByCredit full(BuiltByCredit::Form::Full, DynamicTypeSize::Large);
    EXPECT_EQ(full.texts(), (QStringList {QStringLiteral("BUILT BY"), QStringLiteral("THE VARNEL TEAM")}));
    BuiltByCredit stacked(BuiltByCredit::Form::Full, DynamicTypeSize::Accessibility2);
    // In whole pixels, greater than the height less one means at least as tall, so equal heights
    // pass.
    EXPECT_GT(stacked.sizeHint().height(), full.sizeHint().height() - 1);
    compact.show();
    QTest::mouseClick(&compact, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], makerURL());
    setExternalUrlOpener(previous);
}

TEST(Logo, CompactIsVarnelAndFullLinksOnlyThePlatformOnAPlateInDark)
{
    // The scheme is set before the logo is built, since the margins checked below depend on it:
    // none in light, a plate's padding in dark.
    VarnelTheme::setColorScheme(ColorScheme::Light);
    VarnelLogo compact(VarnelLogo::Form::Compact);
    EXPECT_EQ(compact.accessibleName(), QStringLiteral("Varnel"));
    EXPECT_EQ(compact.layout()->contentsMargins(), QMargins());
    VarnelLogo full(VarnelLogo::Form::Full);
    ASSERT_EQ(VarnelLogo::marks().size(), 1);
    auto *link = full.findChild<QAbstractButton *>(QStringLiteral("ecosystem-link-VarnelWordmark"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Varnel website"));
    // The logo has not been shown, so the link must have its size of at least 48 by 44 from
    // construction on.
    EXPECT_GE(link->width(), 48);
    EXPECT_GE(link->height(), 44);

    // A new logo is built after the switch, so this covers construction in dark and says nothing
    // of a logo that already exists.
    VarnelTheme::setColorScheme(ColorScheme::Dark);
    VarnelLogo onPlate(VarnelLogo::Form::Compact);
    EXPECT_EQ(onPlate.layout()->contentsMargins(), QMargins(8, 5, 8, 5));
    VarnelTheme::setColorScheme(ColorScheme::Light);
}

TEST(Welcome, ButtonsFollowModeAndPhase)
{
    setMotionPreference(Motion::Reduced);
    // Lists the identifiers in the order the view reports its buttons, so the comparisons below
    // check the order as well as the set.
    const auto names = [](const screens::WelcomeView &view) {
        QStringList result;
        for (QPushButton *button : view.actionButtons())
            result << button->objectName();
        return result;
    };
    {
        // The views borrow a plain pointer to the fixture's store. They are declared after the
        // fixture in the same block and so are destroyed before it.
        apptest::SessionFixture session(apptest::Session::SignedOut);
        int finished = 0;
        screens::WelcomeView launch(session.store.get(), screens::WelcomeMode::Launch, [&] { ++finished; });
        EXPECT_EQ(names(launch),
            (QStringList {QStringLiteral("welcome-sign-in-button"), QStringLiteral("welcome-browse-button")}));
        // Browsing without an account ends the welcome screen, which calls the finish function
        // once.
        launch.findChild<QPushButton *>(QStringLiteral("welcome-browse-button"))->click();
        EXPECT_EQ(finished, 1);
        screens::WelcomeView revisit(session.store.get(), screens::WelcomeMode::Revisit, [] {});
        EXPECT_EQ(names(revisit),
            (QStringList {QStringLiteral("welcome-sign-in-button"), QStringLiteral("welcome-done-button")}));
        // Done is the secondary choice while the sign-in button stands beside it. For a signed-in
        // learner it is the sole button, and the block below expects the primary look.
        EXPECT_EQ(revisit.findChild<QPushButton *>(QStringLiteral("welcome-done-button"))->style(),
            VarnelSecondaryButtonStyle::shared());
    }
    {
        apptest::SessionFixture session(apptest::Session::SignedIn);
        screens::WelcomeView launch(session.store.get(), screens::WelcomeMode::Launch, [] {});
        EXPECT_EQ(names(launch), QStringList {QStringLiteral("welcome-continue-button")});
        screens::WelcomeView revisit(session.store.get(), screens::WelcomeMode::Revisit, [] {});
        EXPECT_EQ(names(revisit), QStringList {QStringLiteral("welcome-done-button")});
        EXPECT_EQ(revisit.findChild<QPushButton *>(QStringLiteral("welcome-done-button"))->style(),
            VarnelPrimaryButtonStyle::shared());
    }
    setMotionPreference(Motion::Full);
}

TEST(Welcome, WideFromSevenHundredPointsAndSignInStateWhileItRuns)
{
    EXPECT_TRUE(screens::usesWideLayout(700));
    EXPECT_TRUE(screens::usesWideLayout(2000));
    EXPECT_FALSE(screens::usesWideLayout(699));

    setMotionPreference(Motion::Reduced);
    apptest::SessionFixture session(apptest::Session::SignedOut);
    int finished = 0;
    screens::WelcomeView welcome(session.store.get(), screens::WelcomeMode::Launch, [&] { ++finished; });
    // The width sits exactly on the limit, which counts as wide. One point less must switch the
    // layout back straight away, without waiting for events.
    welcome.resize(700, 700);
    welcome.show();
    EXPECT_TRUE(welcome.isWide());
    welcome.resize(699, 700);
    EXPECT_FALSE(welcome.isWide());

    auto *signIn = welcome.findChild<QPushButton *>(QStringLiteral("welcome-sign-in-button"));
    EXPECT_EQ(signIn->text(), QStringLiteral("Sign in with Varnel"));
    EXPECT_TRUE(signIn->accessibleDescription().startsWith(QStringLiteral("Opens ")));
    EXPECT_TRUE(signIn->accessibleDescription().endsWith(QStringLiteral(" in a secure sign-in window")));
    // The click has to change button, text and store phase before it returns, as nothing runs the
    // event loop between it and the checks.
    signIn->click();
    EXPECT_TRUE(welcome.isSigningIn());
    EXPECT_FALSE(signIn->isEnabled());
    EXPECT_EQ(signIn->text(), QStringLiteral("Opening secure sign-in\u2026"));
    EXPECT_EQ(session.store->phase(), account::AuthenticationStore::Phase::signingIn);
    welcome.startSignIn(); // a second tap does nothing
    // Browsing stays possible while sign-in is under way; just the sign-in button is locked.
    EXPECT_TRUE(welcome.findChild<QPushButton *>(QStringLiteral("welcome-browse-button"))->isEnabled());

    // The learner gives up on the browser page: no problem text, the button is back.
    QSignalSpy ended(&welcome, &screens::WelcomeView::signInEnded);
    welcome.findChild<QPushButton *>(QStringLiteral("welcome-cancel-sign-in-button"))->click();
    // The wait counts signals that arrive after it has begun. It therefore passes only if
    // cancelling ends the sign-in through the event loop, and does so within two seconds.
    ASSERT_TRUE(ended.wait(2000));
    EXPECT_FALSE(welcome.isSigningIn());
    EXPECT_TRUE(signIn->isEnabled());
    EXPECT_EQ(signIn->text(), QStringLiteral("Sign in with Varnel"));
    EXPECT_FALSE(welcome.signInProblem().has_value());
    // Giving up the sign-in must not close the welcome screen, so the finish function has not been
    // called.
    EXPECT_EQ(finished, 0);
    setMotionPreference(Motion::Full);
}

TEST(Welcome, AFailedSignInMovesTheStoreMessageIntoTheBar)
{
    setMotionPreference(Motion::Reduced);
    // Both clients below receive this object's address, so it is declared before the store and
    // outlives it.
    core::HttpClient http;
    account::OAuthConfiguration broken = account::OAuthConfiguration::standard();
    // Everything else is the standard configuration. The plain http address is what makes the
    // sign-in fail.
    broken.authorizationURL = QUrl(QStringLiteral("http://insecure.example/auth"));
    account::AuthenticationStore store(std::make_unique<apptest::MemoryTokenStore>(),
        account::VarnelOAuthHTTPClient(broken, &http),
        account::AuthenticatedAPIClient(QUrl(QStringLiteral("https://varnel.example/api/v1")), &http),
        std::make_unique<account::VarnelWebAuthenticationSession>(std::make_unique<apptest::NoBrowser>()));
    // Awaited so that the sign-in starts from a store that has finished restoring its session.
    test::await(store.restoreSession());
    screens::WelcomeView welcome(&store, screens::WelcomeMode::Launch, [] {});
    welcome.show();
    QSignalSpy ended(&welcome, &screens::WelcomeView::signInEnded);
    welcome.startSignIn();
    // The failure may come while startSignIn is still running or later. In the first case the
    // signal has already passed, and waiting for it would run into the time limit.
    if (welcome.isSigningIn()) {
        ASSERT_TRUE(ended.wait(2000));
    }
    ASSERT_TRUE(welcome.signInProblem().has_value());
    // The message has moved, not been copied: the view holds it now and the store has none left,
    // so it is not reported a second time from there.
    EXPECT_FALSE(store.errorMessage().has_value());
    auto *problem = welcome.findChild<ClampedText *>(QStringLiteral("welcome-sign-in-problem"));
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), *welcome.signInProblem());
    setMotionPreference(Motion::Full);
}

TEST(ShareSheet, ReportsEachWayOfFinishingOnce)
{
    // Outlives every sheet below. Each sheet sits in a block of its own, so a report made while it
    // is destroyed would be counted as well.
    QList<ShareSheet::Outcome> outcomes;
    const auto record = [&](const ShareSheet::Outcome &outcome) { outcomes << outcome; };
    {
        ShareSheet sheet({QUrl(QStringLiteral("https://varnel.example/lernits/7"))}, record);
        sheet.show();
        sheet.reject();
        // The second reject has nothing left to finish, so one outcome is expected in total.
        sheet.reject();
    }
    ASSERT_EQ(outcomes.size(), 1);
    // Closing without a choice is told apart from a failure by the error: both are not completed,
    // but a cancelled sheet has neither an activity nor an error.
    EXPECT_FALSE(outcomes[0].activity.has_value());
    EXPECT_FALSE(outcomes[0].completed);
    EXPECT_FALSE(outcomes[0].error.has_value());

    {
        ShareSheet sheet({QUrl(QStringLiteral("https://varnel.example/lernits/7"))}, record);
        sheet.findChild<QPushButton *>(QStringLiteral("share-copy-link"))->click();
    }
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[1].activity, ShareSheet::Activity::CopyLink);
    EXPECT_TRUE(outcomes[1].completed);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://varnel.example/lernits/7"));

    QTemporaryDir folder;
    const QString note = writeFile(folder, QStringLiteral("note.pdf"), QByteArrayLiteral("%PDF-1.4 note"));
    const QString target = folder.filePath(QStringLiteral("copy.pdf"));
    {
        // A file has no link to copy, so the sheet leaves that button out.
        ShareSheet sheet({note}, record);
        EXPECT_EQ(sheet.findChild<QPushButton *>(QStringLiteral("share-copy-link")), nullptr);
        // Stands in for the save dialog, which would wait for a person. It receives the proposed
        // name, here without its folder, and returns the path to write.
        sheet.setSaveLocationChooser([&](const QString &name) {
            EXPECT_EQ(name, QStringLiteral("note.pdf"));
            return target;
        });
        sheet.perform(ShareSheet::Activity::SaveCopy);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSaving(); }));
    }
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_TRUE(outcomes[2].completed);
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArrayLiteral("%PDF-1.4 note"));

    {
        ShareSheet sheet({note}, record);
        // The folder "missing" does not exist, so the file cannot be created. The outcome must
        // carry an error, unlike a cancelled sheet.
        sheet.setSaveLocationChooser([&](const QString &) { return folder.filePath(QStringLiteral("missing/x.pdf")); });
        sheet.perform(ShareSheet::Activity::SaveCopy);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSaving(); }));
    }
    ASSERT_EQ(outcomes.size(), 4);
    EXPECT_FALSE(outcomes[3].completed);
    EXPECT_TRUE(outcomes[3].error.has_value());

    ShareSheet silent({note}); // no onFinish: finishing has no further effect
    silent.reject();
}

// The save dialog starts in the Documents folder, never in the folder the app happened to start in.
TEST(ShareSheet, ProposesTheDocumentsFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty path would make QDir mean the current folder, the very place the proposal must not
    // use, and the comparison below would still pass.
    ASSERT_FALSE(documents.isEmpty());
    QDir().mkpath(documents);
    EXPECT_EQ(ShareSheet::proposedSavePath(QStringLiteral("Linear Algebra.pdf")),
        QDir(documents).filePath(QStringLiteral("Linear Algebra.pdf")));
    // Only the name of what is offered counts: no folder rides in with it.
    EXPECT_EQ(ShareSheet::proposedSavePath(QStringLiteral("../../etc/x.pdf")),
        QDir(documents).filePath(QStringLiteral("x.pdf")));
}

// A downloaded video is copied off the GUI thread: the sheet stays open and cannot be closed
// until the copy has landed. A copy that fails (a full disk) reports the error and leaves neither
// a partial file nor a temporary one at the target, and an older file there stays as it was.
TEST(ShareSheet, SavesACopyOffTheGuiThreadAndNeverLeavesAPartialFile)
{
    QTemporaryDir folder;
    // Three mebibytes, left undefined here because the loop fills every byte. The pattern repeats
    // after 253 bytes, which does not fit evenly into blocks of a power of two: the byte at 4096
    // is 48, not 0, so a lost or repeated block changes the content.
    QByteArray video(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < video.size(); ++i)
        video[i] = char(i % 253);
    const QString source = writeFile(folder, QStringLiteral("lecture.mp4"), video);
    const QString target = folder.filePath(QStringLiteral("saved.mp4"));
    QList<ShareSheet::Outcome> outcomes;
    {
        ShareSheet sheet({source}, [&](const ShareSheet::Outcome &outcome) { outcomes << outcome; });
        sheet.setSaveLocationChooser([&](const QString &) { return target; });
        sheet.show();
        sheet.perform(ShareSheet::Activity::SaveCopy);
        // The copy's result always comes back through the event loop.
        ASSERT_TRUE(sheet.isSaving());
        EXPECT_TRUE(outcomes.isEmpty());
        EXPECT_FALSE(sheet.findChild<QPushButton *>(QStringLiteral("share-cancel"))->isEnabled());
        // The request to close is kept, not dropped: the sheet stays visible now, closes by itself
        // once the copy is done, and reports the saved copy as its one outcome.
        sheet.reject(); // waits for the copy
        EXPECT_TRUE(outcomes.isEmpty());
        EXPECT_TRUE(sheet.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSaving(); }));
        EXPECT_FALSE(sheet.isVisible());
    }
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].activity, ShareSheet::Activity::SaveCopy);
    EXPECT_TRUE(outcomes[0].completed);
    EXPECT_FALSE(outcomes[0].error.has_value());
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), video);

    // A file system too small for the video makes the copy fail for lack of space, whatever folder
    // the other files are in.
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    const QString older = disk.filePath(QStringLiteral("lecture.mp4"));
    {
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Confirms that all 10 characters were taken. The block then closes the file, so the older
        // copy is on disk before a sheet tries to replace it.
        ASSERT_EQ(file.write("older copy"), 10);
    }
    // The first name already exists on the small disk and the second does not, so both replacing
    // and creating are seen to fail cleanly.
    for (const QString &name : {QStringLiteral("lecture.mp4"), QStringLiteral("new.mp4")}) {
        SCOPED_TRACE(name.toStdString());
        outcomes.clear();
        {
            ShareSheet sheet({source}, [&](const ShareSheet::Outcome &outcome) { outcomes << outcome; });
            sheet.setSaveLocationChooser([&](const QString &) { return disk.filePath(name); });
            sheet.perform(ShareSheet::Activity::SaveCopy);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSaving(); }));
        }
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_FALSE(outcomes[0].completed);
        EXPECT_EQ(outcomes[0].error, QStringLiteral("The copy could not be saved to %1.").arg(name));
        // Hidden and system entries are listed too, because a temporary file could be either. Only
        // the older copy may remain, also after the attempt under a new name.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("lecture.mp4")});
        QFile kept(older);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArrayLiteral("older copy"));
    }
}

TEST(ReturnKey, ClicksAFocusedButtonOnceAndLeavesDialogDefaultsAndCheckBoxesToQt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *push = new PushButton(QStringLiteral("Try Again"), &window);
    auto *tool = new ToolButton(&window);
    tool->setText(QStringLiteral("Next page"));
    auto *check = new QCheckBox(QStringLiteral("Remember"), &window);
    layout->addWidget(push);
    layout->addWidget(tool);
    layout->addWidget(check);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Setting the focus takes effect on a widget only while its window is the active one.
    QApplication::setActiveWindow(&window);

    const struct
    {
        Qt::Key key;
        // The Enter key of the number pad carries the keypad modifier by nature, so that one must
        // not stop the click, while Control must.
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Return, Qt::ControlModifier, 0},
        {Qt::Key_Escape, Qt::NoModifier, 0},
    };
    // animateClick holds a button down and clicks when it lets go a moment later; a key that
    // clicks nothing leaves the button up at once, with nothing to come.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(push), static_cast<QAbstractButton *>(tool)}) {
        for (const auto &c : cases) {
            button->setFocus();
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::keyClick(button, c.key, c.modifiers);
            // The expected click count also tells whether the button should be down right after
            // the key: held with 1, up with 0.
            EXPECT_EQ(button->isDown(), c.clicks > 0)
                << button->text().toStdString() << " " << int(c.key) << " " << int(c.modifiers);
            // The click comes when the button lets go, so the count is read after that.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isDown(); }));
            EXPECT_EQ(clicked.size(), c.clicks)
                << button->text().toStdString() << " " << int(c.key) << " " << int(c.modifiers);
        }
    }

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    EXPECT_FALSE(check->isDown());
    // Return leaves the check box alone, neither held down nor switched; toggling it stays with
    // the keys Qt gives it.
    EXPECT_FALSE(check->isChecked());

    // In a dialog the auto-default button answers Return by itself: exactly one click.
    QDialog dialog;
    // A push button inside a QDialog is auto-default, which makes Qt click it on Return while it
    // has the focus.
    auto *ok = new PushButton(QStringLiteral("OK"), &dialog);
    auto *cancel = new PushButton(QStringLiteral("Cancel"), &dialog);
    auto *dialogLayout = new QHBoxLayout(&dialog);
    dialogLayout->addWidget(cancel);
    dialogLayout->addWidget(ok);
    int okClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&okClicks] { ++okClicks; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    // A second, animated click from the house rule would still hold the button down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ok->isDown(); }));
    // Counted after the button is seen up, so a delayed second click would already have been added
    // and give 2.
    EXPECT_EQ(okClicks, 1);
}

// Our own drawn buttons click at once on Return and Enter, with or without a modifier, as on
// Space; other keys and a disabled button do nothing.
class PlainReturnClickButton : public ReturnClickButton
{
public:
    using ReturnClickButton::ReturnClickButton;

protected:
    // QAbstractButton leaves painting to its subclasses, so a body is needed before the class can
    // be created. It stays empty as the test looks at clicks alone.
    void paintEvent(QPaintEvent *) override { }
};

TEST(ReturnKey, OurOwnButtonsClickAtOnceOnReturnEnterAndSpace)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new PlainReturnClickButton(&window);
    button->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // A disabled button cannot take the focus, but keyClick addresses the widget directly, so
        // the last row still sends it the key.
        bool enabled;
        int clicks;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {Qt::Key_Return, Qt::ShiftModifier, true, 1},
        {Qt::Key_Space, Qt::NoModifier, true, 1},
        {Qt::Key_Escape, Qt::NoModifier, true, 0},
        {Qt::Key_A, Qt::NoModifier, true, 0},
        {Qt::Key_Return, Qt::NoModifier, false, 0},
    };
    for (const auto &c : cases) {
        button->setEnabled(c.enabled);
        button->setFocus();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, c.key, c.modifiers);
        // Read straight after the key, with no waiting: these buttons click at once, unlike the
        // push and tool buttons above, which click on release.
        EXPECT_EQ(clicked.size(), c.clicks) << int(c.key) << " " << int(c.modifiers) << " " << c.enabled;
    }
}

TEST(ReturnKey, LernitCardsAndCreditLinksClickOnReturn)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *card = new LernitCard(lernitWith(7, std::nullopt), std::nullopt, SavedOnDevice::No, &window);
    auto *credit = new BuiltByCredit(BuiltByCredit::Form::Compact, &window);
    layout->addWidget(card);
    layout->addWidget(credit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // The credit opens the maker's page when clicked; nothing must reach the desktop here.
    QObject::disconnect(credit, &QAbstractButton::clicked, nullptr, nullptr);
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(card), static_cast<QAbstractButton *>(credit)}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFocus();
        // Made after the disconnect above, which cuts every receiver of the credit's clicked
        // signal; a spy connected earlier would have been cut off as well.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(clicked.size(), 1) << button->metaObject()->className();
    }
}

// The house alert: Return takes the default button (never the destructive one), Escape cancels,
// and a button reached with Tab answers Return itself. Each way out is reported once.
TEST(ReturnKey, AlertReturnTakesTheDefaultButtonAndEscapeCancels)
{
    QWidget window;
    window.resize(480, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    enum class Kind { Confirmation, Alert };
    const struct
    {
        Kind kind;
        Qt::Key key;
        bool focusConfirm;
        // How often confirmed is expected. Since each way out reports exactly one of the two
        // signals, dismissed is expected 1 minus this many times.
        int confirmed;
    } cases[] = {
        {Kind::Confirmation, Qt::Key_Return, false, 0},
        {Kind::Confirmation, Qt::Key_Enter, false, 0},
        {Kind::Confirmation, Qt::Key_Escape, false, 0},
        {Kind::Confirmation, Qt::Key_Escape, true, 0},
        {Kind::Confirmation, Qt::Key_Return, true, 1},
        {Kind::Alert, Qt::Key_Return, false, 0},
        {Kind::Alert, Qt::Key_Escape, false, 0},
    };
    for (const auto &c : cases) {
        AlertDialog *dialog = c.kind == Kind::Confirmation
            ? AlertDialog::confirmation(&window, QStringLiteral("test-confirm"), QStringLiteral("Remove it?"),
                QStringLiteral("It cannot be undone."), QStringLiteral("Remove"))
            : AlertDialog::alert(&window, QStringLiteral("test-alert"), QStringLiteral("Couldn\u2019t finish"),
                QStringLiteral("Please try again."));
        // Turns null when the dialog is destroyed. The dialogs are expected to delete themselves
        // after closing, and the test waits for that instead of deleting them.
        const QPointer<AlertDialog> guard(dialog);
        QSignalSpy confirmed(dialog, &AlertDialog::confirmed);
        QSignalSpy dismissed(dialog, &AlertDialog::dismissed);
        // Returns at once, unlike exec, so the test can go on to send keys. It blocks the parent
        // window and not the whole application.
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog->dismissButton()->isDefault());
        const QString prefix = dialog->objectName();
        EXPECT_EQ(dialog->dismissButton()->objectName(),
            prefix + (c.kind == Kind::Confirmation ? QStringLiteral("-cancel") : QStringLiteral("-ok")));
        // Without a focused button the key goes to the dialog itself, which passes Return on to
        // its default button and treats Escape as a rejection.
        QWidget *target = dialog;
        if (c.focusConfirm) {
            ASSERT_NE(dialog->confirmButton(), nullptr);
            EXPECT_EQ(dialog->confirmButton()->objectName(), prefix + QStringLiteral("-confirm"));
            dialog->confirmButton()->setFocus(Qt::TabFocusReason);
            target = dialog->confirmButton();
        }
        QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); })) << int(c.key);
        // The spies are objects of their own and keep what they recorded after the dialog is gone.
        // Return on the focused Remove button gives 1 confirmed and 0 dismissed; Escape there
        // gives 0 and 1.
        EXPECT_EQ(confirmed.size(), c.confirmed) << int(c.key) << " " << c.focusConfirm;
        EXPECT_EQ(dismissed.size(), 1 - c.confirmed) << int(c.key) << " " << c.focusConfirm;
    }
}

TEST(AppStyle, ScrollBarsAreSlimWithAThumbInTheThemesInk)
{
    // A widget does not take ownership of its style, so this one is declared outside the loop and
    // outlives both scroll bars.
    VarnelAppStyle style;
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        VarnelTheme::setColorScheme(scheme);
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(&style);
        bar.setRange(0, 100);
        // The thumb's share of the groove is the page step over range plus page step: 100 / (100 +
        // 100), one half.
        bar.setPageStep(100);
        bar.setValue(50); // the thumb (half the groove) sits across the middle
        bar.resize(bar.sizeHint().width(), 300);
        EXPECT_EQ(bar.width(), VarnelAppStyle::scrollBarExtent);
        // Grabbing renders the bar without showing it, so the pixels come from the style and the
        // scheme set above.
        const QImage image = bar.grab().toImage();
        EXPECT_EQ(
            QColor(image.pixel(image.width() / 2, image.height() / 2)), VarnelTheme::color(NamedColor::VInkTertiary))
            << int(scheme);
        // At the same height the left edge must show the surface colour, which proves that the
        // thumb is narrower than the bar.
        EXPECT_EQ(QColor(image.pixel(0, image.height() / 2)), VarnelTheme::color(NamedColor::VSurface)) << int(scheme);
    }
    VarnelTheme::setColorScheme(ColorScheme::Light);
}
