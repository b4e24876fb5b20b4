// Grounding's view of the study context: opening cited places and the conversation scope.

#include "ai/grounding/StudyGrounding.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ai::grounding::NavigationOutcome;
using ai::grounding::SourceLocator;
using ai::grounding::SourceRef;
using study::StudyNavigationRequest;

// The component every deck in these tests shows. Citations that must be refused as belonging
// elsewhere use 43 instead.
constexpr qint64 shownComponent = 42;
// Stands for the content on show. It differs from otherFingerprint, so pairing the two gives
// contentChanged, while pairing it with itself opens the place.
const QString deckFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString otherFingerprint = QStringLiteral("fedcba9876543210fedcba9876543210");

// Sets only the id, title and type. Leaving out the title keeps it empty, which the scope test
// relies on to reach the fallback of displayTitle().
catalogue::LernitComponent component(qint64 id, const QString &title = {})
{
    catalogue::LernitComponent component;
    component.id = id;
    component.title = title;
    component.type = QStringLiteral("pdf");
    return component;
}

// The Lernit is the same either way; only the course fields depend on inCourse. Left unset, they
// must come out of the scope as nullopt, not as zero or an empty title.
study::ComponentStudyContext lernitStudy(bool inCourse)
{
    study::ComponentStudyContext study;
    study.lernitID = 7;
    study.lernitTitle = QStringLiteral("Cell biology");
    if (inCourse) {
        study.courseID = 3;
        study.courseTitle = QStringLiteral("Life sciences");
    }
    return study;
}

// Uses the same Lernit id as lernitStudy(), so a refusal comes from the component or the
// fingerprint. A nullopt component means the citation names none, and a nullopt fingerprint means
// the cited content's version is unknown.
SourceRef citation(std::optional<qint64> componentID, SourceLocator locator, std::optional<QString> fingerprint)
{
    SourceRef ref;
    ref.lernitID = 7;
    ref.componentID = componentID;
    ref.contentFingerprint = std::move(fingerprint);
    ref.locator = std::move(locator);
    return ref;
}

// The context after the viewer published a fingerprint (the document itself plays no part here).
struct ShownDeck
{
    // Without a fingerprint setDocument() is not called at all, which leaves the context as it is
    // before the viewer has published anything.
    explicit ShownDeck(std::optional<QString> fingerprint) : context(lernitStudy(true), component(shownComponent))
    {
        if (fingerprint)
            context.setDocument(nullptr, fingerprint);
    }
    study::AIStudyContext context;
};

// Each case gets a fresh deck and cites the shown component with the matching fingerprint, so
// neither check can refuse and only the mapping from locator to request is under test.
TEST(StudyNavigation, EachLocatorOpensItsPlace)
{
    const struct
    {
        const char *name;
        SourceLocator locator;
        // A range opens at its start: pages 4 to 6 give page 4, and 75.5 to 90 gives the moment
        // 75.5. Locators without a page or time ask for the component as a whole, with both
        // numbers zero.
        StudyNavigationRequest expected;
    } cases[] = {
        {"page", SourceLocator::page(12), StudyNavigationRequest::toPage(shownComponent, 12)},
        {"page range", SourceLocator::pageRange(4, 6), StudyNavigationRequest::toPage(shownComponent, 4)},
        {"selection", SourceLocator::selection(9, QStringLiteral("ab12")),
            StudyNavigationRequest::toPage(shownComponent, 9)},
        {"time range", SourceLocator::timeRange(75.5, 90), StudyNavigationRequest::toMoment(shownComponent, 75.5)},
        {"note", SourceLocator::note(), {shownComponent, StudyNavigationRequest::Place::Component, 0, 0}},
        {"code", SourceLocator::code(QStringLiteral("s1")),
            {shownComponent, StudyNavigationRequest::Place::Component, 0, 0}},
        {"Lernit text", SourceLocator::lernitText(), {shownComponent, StudyNavigationRequest::Place::Component, 0, 0}},
        // Whether the page exists is the viewer's business.
        {"page past the end", SourceLocator::page(9999), StudyNavigationRequest::toPage(shownComponent, 9999)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownDeck deck(deckFingerprint);
        // Attached after the deck is built, so the count covers navigate() alone: one request, one
        // signal.
        QSignalSpy published(&deck.context, &study::AIStudyContext::navigationRequestChanged);
        EXPECT_EQ(ai::grounding::navigate(deck.context, citation(shownComponent, c.locator, deckFingerprint)),
            NavigationOutcome::opened());
        EXPECT_EQ(deck.context.navigationRequest(), c.expected);
        EXPECT_EQ(published.count(), 1);
    }
}

// A mismatch needs two known values that differ. When either side is nullopt the citation still
// opens, so only the second case is refused.
TEST(StudyNavigation, FingerprintsAreComparedOnlyWhenBothAreKnown)
{
    const struct
    {
        const char *name;
        std::optional<QString> cited;
        std::optional<QString> shown;
        NavigationOutcome expected;
    } cases[] = {
        {"equal", deckFingerprint, deckFingerprint, NavigationOutcome::opened()},
        {"different", otherFingerprint, deckFingerprint, NavigationOutcome::contentChanged()},
        {"citation without one", std::nullopt, deckFingerprint, NavigationOutcome::opened()},
        {"document's not yet known", otherFingerprint, std::nullopt, NavigationOutcome::opened()},
        {"neither", std::nullopt, std::nullopt, NavigationOutcome::opened()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownDeck deck(c.shown);
        const NavigationOutcome outcome
            = ai::grounding::navigate(deck.context, citation(shownComponent, SourceLocator::page(12), c.cited));
        EXPECT_EQ(outcome, c.expected);
        // The deck starts with no request, so a refusal must leave nullopt, while an opened
        // citation must leave page 12.
        const std::optional<StudyNavigationRequest> expectedRequest = c.expected == NavigationOutcome::opened()
            ? std::optional(StudyNavigationRequest::toPage(shownComponent, 12))
            : std::nullopt;
        EXPECT_EQ(deck.context.navigationRequest(), expectedRequest);
    }
}

// A refused citation must neither overwrite a request that is still waiting nor signal a change.
// The cases cover each refusal, and the first two carry a wrong fingerprint as well, to show which
// reason wins.
TEST(StudyNavigation, RefusalsLeaveThePendingRequestAsItWas)
{
    // The component checks come before the fingerprint one: another component's citation with a
    // different fingerprint is still "another component".
    const struct
    {
        const char *name;
        SourceRef ref;
        NavigationOutcome expected;
    } cases[] = {
        {"no component", citation(std::nullopt, SourceLocator::page(2), otherFingerprint),
            NavigationOutcome::noComponent()},
        {"other component", citation(43, SourceLocator::page(2), otherFingerprint),
            NavigationOutcome::otherComponent(43)},
        {"other component, same fingerprint", citation(43, SourceLocator::page(2), deckFingerprint),
            NavigationOutcome::otherComponent(43)},
        {"changed content", citation(shownComponent, SourceLocator::page(2), otherFingerprint),
            NavigationOutcome::contentChanged()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownDeck deck(deckFingerprint);
        // Page 5 differs from the page 2 that the citations ask for, so a request written by
        // mistake would show up in the comparison.
        const StudyNavigationRequest pending = StudyNavigationRequest::toPage(shownComponent, 5);
        deck.context.setNavigationRequest(pending);
        // Created after the pending request is set, since the signal from that setup step would
        // otherwise spoil the expected count of zero.
        QSignalSpy published(&deck.context, &study::AIStudyContext::navigationRequestChanged);
        EXPECT_EQ(ai::grounding::navigate(deck.context, c.ref), c.expected);
        EXPECT_EQ(deck.context.navigationRequest(), pending);
        EXPECT_EQ(published.count(), 0);
    }
}

// The request is a single slot, not a queue: the later citation wins even though nothing has
// consumed the first. The result is the moment 12, the start of the range, with no trace of page
// 3.
TEST(StudyNavigation, ANewCitationReplacesThePendingRequest)
{
    ShownDeck deck(deckFingerprint);
    ai::grounding::navigate(deck.context, citation(shownComponent, SourceLocator::page(3), std::nullopt));
    ai::grounding::navigate(deck.context, citation(shownComponent, SourceLocator::timeRange(12, 20), std::nullopt));
    EXPECT_EQ(deck.context.navigationRequest(), StudyNavigationRequest::toMoment(shownComponent, 12));
}

// Checks the whole scope inside a course first, then the optional parts outside one, and last that
// a changed component shows up in the next scope.
TEST(StudyScope, NamesTheStudyAndTheShownComponent)
{
    // The markup in the title shows that the scope carries the display form of a title, not the
    // stored one.
    study::AIStudyContext inCourse(lernitStudy(true), component(shownComponent, QStringLiteral("<b>Mitosis</b>")));
    ai::ConversationScope expected;
    expected.courseID = 3;
    expected.lernitID = 7;
    expected.componentID = shownComponent;
    expected.courseTitle = QStringLiteral("Life sciences");
    expected.lernitTitle = QStringLiteral("Cell biology");
    // Taken from displayTitle() so that both sides follow the same rule; the literal "Mitosis"
    // checked below pins what that rule yields, as a comparison with itself could not.
    expected.componentTitle = component(shownComponent, QStringLiteral("<b>Mitosis</b>")).displayTitle();
    EXPECT_EQ(ai::grounding::scope(inCourse), expected);
    EXPECT_EQ(expected.componentTitle, QStringLiteral("Mitosis"));

    // Outside a course: no course; a component without title has the display title's fallback.
    study::AIStudyContext alone(lernitStudy(false), component(shownComponent));
    const ai::ConversationScope scope = ai::grounding::scope(alone);
    EXPECT_EQ(scope.courseID, std::nullopt);
    EXPECT_EQ(scope.courseTitle, std::nullopt);
    EXPECT_EQ(scope.lernitID, 7);
    // The fallback wording is left to displayTitle(); the test only asks that the scope uses it
    // and that it is not empty.
    EXPECT_EQ(scope.componentTitle, component(shownComponent).displayTitle());
    EXPECT_FALSE(scope.componentTitle->isEmpty());

    // The scope follows a component switch.
    alone.setComponent(component(43, QStringLiteral("Meiosis")));
    // Asks for a new scope, because the one held above is a value taken before the switch.
    EXPECT_EQ(ai::grounding::scope(alone).componentID, 43);
    EXPECT_EQ(ai::grounding::scope(alone).componentTitle, QStringLiteral("Meiosis"));
}

} // namespace
