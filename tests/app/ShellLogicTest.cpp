/*
 * Checks the logic and texts the shell relies on, without building a window. The flow layout is
 * tested through two plain functions, one for the size of the wrapped rows and one for the
 * position of each child, both called with a spacing of 8. The router is watched through signal
 * spies, because its users depend on when it signals as well as on its values. The remaining tests
 * compare welcome texts, card labels and link addresses with their exact expected values, taking
 * the host name from the same function the texts use.
 */
#include "screens/WelcomeCopy.h"
#include "ui/AppLinks.h"
#include "ui/AppRouter.h"
#include "ui/FlowGeometry.h"
#include "ui/LernitCardText.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace ui;

namespace {

// An infinite width means that no row ever wraps; the expected size then comes from the children
// instead of from the given width.
constexpr double unbounded = std::numeric_limits<double>::infinity();

// Fills just the four fields the card label tests vary; the others keep their defaults.
catalogue::Lernit makeLernit(qint64 id, QString title, QString summary, std::optional<QString> instructor)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = std::move(title);
    fields.summary = std::move(summary);
    fields.instructorName = std::move(instructor);
    return catalogue::Lernit(fields);
}

} // namespace

TEST(FlowGeometry, MeasuresAsTheRowsWrap)
{
    struct Case
    {
        const char *name;
        QList<QSizeF> children;
        double width;
        QSizeF expected;
    };
    // With spacing 8 and width 100, children 50 and 42 wide end at 50 + 8 + 42 = 100 and share a
    // row. At 43 the edge is 101, so the second child wraps and the height becomes 10 + 8 + 12 =
    // 30. A finite width is returned unchanged even when a child is wider, while the unbounded
    // case counts a spacing after the last child too: 50 + 8 + 60 + 8 = 126.
    const Case cases[] = {
        {"no children, bounded", {}, 300, {300, 0}},
        {"no children, unbounded", {}, unbounded, {0, 0}},
        {"unbounded: one row with a trailing spacing", {{50, 10}, {60, 20}}, unbounded, {50 + 8 + 60 + 8, 20}},
        {"finite width reported as given", {{10, 10}}, 500, {500, 10}},
        {"right edge exactly on the width stays", {{50, 10}, {42, 12}}, 100, {100, 12}},
        {"one point more wraps", {{50, 10}, {43, 12}}, 100, {100, 10 + 8 + 12}},
        {"first child never wraps", {{400, 30}}, 100, {100, 30}},
        {"a wide child starts its own row", {{20, 10}, {400, 30}, {20, 5}}, 100, {100, 10 + 8 + 30 + 8 + 5}},
        {"row as tall as its tallest child", {{30, 10}, {30, 25}, {30, 5}}, 200, {200, 25}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(flowSize(c.children, c.width, 8), c.expected) << c.name;
}

TEST(FlowGeometry, PlacesLeftToRightTopAligned)
{
    // The bounds start at (10, 5), so the second child begins at 10 + 50 + 8 = 68. The first row
    // is as tall as its tallest child, 20, which puts the third child at y = 33, and the fourth at
    // 33 + 5 + 8 = 46.
    const QList<QSizeF> children {{50, 10}, {42, 20}, {30, 5}, {200, 7}};
    const QList<QPointF> positions = flowPositions(children, QRectF(10, 5, 100, 300), 8);
    ASSERT_EQ(positions.size(), 4);
    EXPECT_EQ(positions[0], QPointF(10, 5));
    EXPECT_EQ(positions[1], QPointF(68, 5)); // right edge 110 == max x: stays
    EXPECT_EQ(positions[2], QPointF(10, 5 + 20 + 8));
    EXPECT_EQ(positions[3], QPointF(10, 5 + 20 + 8 + 5 + 8)); // wider than the bounds: own row
}

TEST(AppRouter, StartsAtHomeAndOpensALibrarySectionInTwoSteps)
{
    AppRouter router;
    EXPECT_EQ(router.tab(), AppRouter::Tab::Home);
    EXPECT_EQ(router.pendingLibrarySection(), std::nullopt);
    QSignalSpy tabs(&router, &AppRouter::tabChanged);
    QSignalSpy pending(&router, &AppRouter::pendingLibrarySectionChanged);

    // The section is set before the tab, so that whoever reacts to the tab change already finds
    // the request waiting.
    router.setPendingLibrarySection(AppRouter::LibrarySection::Notes);
    router.setTab(AppRouter::Tab::Library);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(pending.count(), 1);
    // Taking the request returns it and clears it in one step. The clearing is a change as well,
    // which is why the spy counts two signals afterwards.
    EXPECT_EQ(router.takePendingLibrarySection(), AppRouter::LibrarySection::Notes);
    EXPECT_EQ(router.pendingLibrarySection(), std::nullopt);
    EXPECT_EQ(pending.count(), 2);

    router.setTab(AppRouter::Tab::Library); // no change, no signal
    EXPECT_EQ(tabs.count(), 1);
}

TEST(AppRouter, LibrarySectionsHaveTheirRawValues)
{
    const QStringList raw {
        QStringLiteral("Bookmarks"), QStringLiteral("Details"), QStringLiteral("Files"), QStringLiteral("Notes")};
    // Stops the test on any other size, since the loop uses the same index for the list of raw
    // names.
    ASSERT_EQ(AppRouter::allLibrarySections.size(), 4u);
    for (size_t i = 0; i < AppRouter::allLibrarySections.size(); ++i) {
        EXPECT_EQ(AppRouter::rawValue(AppRouter::allLibrarySections[i]), raw[qsizetype(i)]);
        EXPECT_EQ(AppRouter::librarySectionFromRaw(raw[qsizetype(i)]), AppRouter::allLibrarySections[i]);
    }
    // The lookup is case-sensitive, and an unknown or empty name gives no section instead of a
    // default one.
    EXPECT_EQ(AppRouter::librarySectionFromRaw(QStringLiteral("notes")), std::nullopt);
    EXPECT_EQ(AppRouter::librarySectionFromRaw(QString()), std::nullopt);
}

TEST(WelcomeCopy, CapabilitiesInOrderWithExactTexts)
{
    const QList<screens::WelcomeCopy::Capability> capabilities = screens::WelcomeCopy::capabilities();
    ASSERT_EQ(capabilities.size(), 4);
    // Two separate calls must give equal lists, so a caller may ask again instead of keeping the
    // first result.
    EXPECT_EQ(capabilities, screens::WelcomeCopy::capabilities());
    EXPECT_EQ(capabilities[0].symbol, QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(capabilities[0].title, QStringLiteral("Browse the whole catalogue"));
    EXPECT_EQ(capabilities[0].detail,
        QStringLiteral("Every public Lernit and Course on ") + platformHostName()
            + QStringLiteral(", searchable by title, summary and instructor \u2014 no account needed."));
    EXPECT_EQ(capabilities[1].symbol, QStringLiteral("play.rectangle.fill"));
    EXPECT_EQ(capabilities[1].title, QStringLiteral("Study and pick up where you stopped"));
    EXPECT_EQ(capabilities[1].detail,
        QStringLiteral("Sign in to open the lessons you are enrolled in. Videos and documents reopen at the exact "
                       "place you left them."));
    EXPECT_EQ(capabilities[2].symbol, QStringLiteral("pencil.and.scribble"));
    EXPECT_EQ(capabilities[2].title, QStringLiteral("Take notes beside the lesson"));
    EXPECT_EQ(capabilities[3].symbol, QStringLiteral("arrow.down.circle.fill"));
    EXPECT_EQ(capabilities[3].title, QStringLiteral("Keep material for offline study"));
    EXPECT_EQ(capabilities[3].detail,
        QStringLiteral(
            "Save Lernit details, and download the files Varnel makes available, to read without a connection."));
}

TEST(WelcomeCopy, HandwritingSaysWhatThisComputerOffers)
{
    const QString detail = screens::WelcomeCopy::capabilities()[2].detail;
    EXPECT_TRUE(detail.contains(QStringLiteral("handwritten notes with a pen tablet or the mouse")));
    // The search is a case-sensitive substring match on the detail texts; symbols and titles are
    // not searched.
    for (const screens::WelcomeCopy::Capability &capability : screens::WelcomeCopy::capabilities()) {
        for (const char *vendorWord : {"Apple", "iPad", "Pencil", "iPhone", "Mac"})
            EXPECT_FALSE(capability.detail.contains(QLatin1String(vendorWord))) << vendorWord;
    }
}

TEST(WelcomeCopy, EightSubjectsInOrderAndOnlyThePlatformAsMember)
{
    EXPECT_EQ(screens::WelcomeCopy::subjects(),
        (QStringList {QStringLiteral("Mathematics"), QStringLiteral("Statistics"), QStringLiteral("Computer Science"),
            QStringLiteral("Physics"), QStringLiteral("Economics"), QStringLiteral("Engineering"),
            QStringLiteral("Life Sciences"), QStringLiteral("Humanities")}));
    const QList<screens::WelcomeCopy::Member> members = screens::WelcomeCopy::members();
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].name, QStringLiteral("Varnel"));
}

// The label is built in the order title, instructor, summary, saved state, joined by a full stop
// and a space. Markup and entities in the summary become plain text, so "<p>Priors &amp; data</p>"
// reads "Priors & data". The instructor is trimmed, and a name of blanks alone leaves no "by" part
// behind.
TEST(LernitCardText, LabelJoinsThePartsThatApply)
{
    struct Case
    {
        const char *name;
        catalogue::Lernit lernit;
        SavedOnDevice saved;
        QString label;
    };
    const Case cases[] = {
        {"title alone", makeLernit(1, QStringLiteral("Bayes"), {}, std::nullopt), SavedOnDevice::No,
            QStringLiteral("Bayes")},
        {"title, saved", makeLernit(2, QStringLiteral("Bayes"), {}, std::nullopt), SavedOnDevice::Yes,
            QStringLiteral("Bayes. Details saved on this device")},
        {"everything",
            makeLernit(3, QStringLiteral("Bayes"), QStringLiteral("<p>Priors &amp; data</p>"),
                QStringLiteral("  Ada Example ")),
            SavedOnDevice::Yes, QStringLiteral("Bayes. by Ada Example. Priors & data. Details saved on this device")},
        {"blank instructor is no instructor", makeLernit(4, QStringLiteral("T"), {}, QStringLiteral("   ")),
            SavedOnDevice::No, QStringLiteral("T")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lernitCardAccessibleLabel(c.lernit, c.saved), c.label) << c.name;
    EXPECT_EQ(lernitCardIdentifier(7), QStringLiteral("lernit-card-7"));
    EXPECT_EQ(lernitCardAccessibleHint(), QStringLiteral("Opens Lernit details"));
}

TEST(AppLinks, FixedHttpsAddressesOnThePlatformHost)
{
    EXPECT_EQ(platformHomeURL().scheme(), QStringLiteral("https"));
    EXPECT_EQ(platformHomeURL().path(), QStringLiteral("/"));
    EXPECT_EQ(supportPageURL().path(), QStringLiteral("/support"));
    EXPECT_EQ(privacyPageURL().path(), QStringLiteral("/privacy"));
    EXPECT_EQ(supportPageURL().host(), platformHostName());
    // A colon would mean that a port had slipped into the name, which is also shown to the learner
    // in texts.
    EXPECT_FALSE(platformHostName().contains(QLatin1Char(':')));
    EXPECT_EQ(makerURL().scheme(), QStringLiteral("https"));
    // Capitalized here means the whole name in upper case, not just its first letter.
    EXPECT_EQ(makerNameCapitalized(), makerName().toUpper());
}
