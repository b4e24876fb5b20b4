// The message view through its widgets, found by identifier: routing by role, the card's sections
// in every state, the body's choice, the header's texts, notes, citation chips, the error card and
// the actions with what they hand to the panel, links, streaming in place, and hostile input.

#include "MessageViewFixture.h"
#include "ai/panel/AssistantCard.h"
#include "ai/panel/CitationChip.h"
#include "ai/panel/DisclosureGroup.h"
#include "ai/panel/MessageActionRow.h"
#include "ai/panel/MessageButton.h"
#include "ai/panel/MessageErrorCard.h"
#include "ai/panel/SentInspector.h"
#include "notes/StudyNoteAppender.h"
#include "rendering/views/AIMarkdownView.h"
#include "rendering/views/MathTextView.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/ClampedText.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

using ai::panel::AIMessageView;
using ai::panel::AssistantCard;
using namespace msgview;

namespace {

// Drives message views in shown windows and checks what they draw and what they report. A test
// builds a message, lets Host own the view, hands in changes through setMessage(), and sends
// clicks and keys to widgets found by object name; lambdas connected to the view's signals record
// what the panel would receive. Host::shows() runs the event loop before it looks, so visibility
// is asked through it after a change, while find() only tells that a widget exists. The clipboard
// and the opener for web addresses belong to the whole process: tests that read the clipboard fill
// it first, and the opener is swapped only around one click.
QString clampedText(const Host &host, const QString &name)
{
    const auto *text = host.find<ui::ClampedText>(name);
    return text ? text->text() : QStringLiteral("<missing>");
}

// Collects the notes through their accessible names, in the order findChildren() meets them. Tests
// compare the list as a whole, so order and number count as well as wording.
QStringList noteTexts(const Host &host)
{
    QStringList texts;
    for (QWidget *note : host.window()->findChildren<QWidget *>(QStringLiteral("ai-note")))
        texts.append(note->accessibleName());
    return texts;
}

TEST(MessageView, DrawsEachRoleItsOwnWay)
{
    // The connection name carries Markdown and HTML on purpose: the notice has to show both as
    // typed.
    AIMessage notice = answer(AIMessageState::Complete, u"Sent to \u201c**Lab** <b>x</b>\u201d (host) from here."_qs);
    notice.role = ai::AIRole::notice;
    notice.kind = MessageKind::notice();
    Host noticeHost(new AIMessageView(notice, std::nullopt, std::nullopt));
    EXPECT_EQ(clampedText(noticeHost, u"ai-notice-text"_qs), notice.text) << "shown literally";
    // Only roles drawn as a card have one; for the others card() is null and must be checked
    // before use.
    EXPECT_EQ(noticeHost.view()->card(), nullptr);

    AIMessage system = answer(AIMessageState::Complete, u"System text"_qs);
    system.role = ai::AIRole::system;
    Host systemHost(new AIMessageView(system, std::nullopt, std::nullopt));
    EXPECT_NE(systemHost.view()->card(), nullptr) << "a system message is drawn as a card";

    AIMessage question = answer(AIMessageState::Complete, u"What is variance?"_qs);
    question.role = ai::AIRole::user;
    Host questionHost(new AIMessageView(question, std::nullopt, std::nullopt));
    EXPECT_EQ(questionHost.find<QLabel>(u"ai-user-text"_qs)->text(), question.text);
    EXPECT_FALSE(questionHost.shows(u"ai-sources"_qs)) << "no pack, no paperclip";
    // A pack that is present but holds no chunk is a case apart from no pack at all, and both hide
    // the control.
    questionHost.view()->setMessage(question, packWith({}), std::nullopt);
    EXPECT_FALSE(questionHost.shows(u"ai-sources"_qs)) << "a pack of no chunk, no paperclip";
    // Asking for the sheet directly must do nothing either when there is no chunk to list.
    questionHost.view()->showSent();
    EXPECT_FALSE(questionHost.view()->showsSent());

    // The same view gains the control once the pack has chunks, so setMessage() has to update a
    // question already on screen.
    questionHost.view()->setMessage(question, packWith({u"p4"_qs, u"p5"_qs}), std::nullopt);
    ASSERT_TRUE(questionHost.shows(u"ai-sources"_qs));
    // The accessible name is the scope description of the pack, as packWith() sets it.
    EXPECT_EQ(questionHost.find(u"ai-sources"_qs)->accessibleName(), u"Lecture 3 \u00b7 Pages 4\u20136"_qs);
    EXPECT_EQ(
        questionHost.find(u"ai-sources"_qs)->accessibleDescription(), u"Shows what was sent with this message"_qs);
    QTest::mouseClick(questionHost.find(u"ai-sources"_qs), Qt::LeftButton);
    ASSERT_TRUE(questionHost.view()->showsSent());
    // The sheet is looked up from the top-level window, since it need not be a child of the
    // message view itself.
    auto *sheet = questionHost.window()->window()->findChild<ai::panel::SentInspector *>();
    ASSERT_NE(sheet, nullptr);
    // One row for each chunk: the markers p4 and p5 give two.
    EXPECT_EQ(sheet->findChildren<QWidget *>(u"ai-sent-chunk"_qs).size(), 2);
    sheet->reject();
    QApplication::processEvents();
    // Closing may take effect only after further events, so the flag is polled for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !questionHost.view()->showsSent(); }, 2000))
        << "closing the sheet ends showsSent";
}

// One row of the state table: a message state and which sections are expected to be visible in it.
struct StateCase
{
    AIMessageState state;
    // The rows fill these by position, so a new flag or another order means changing every row. In
    // the Truncated row actions, continues and outputLimit are true: the buttons show with
    // Continue but no Retry, above them the output limit line and no stopped line.
    bool waiting, reasoning, actions, retry, continues, outputLimit, stopped;
};

TEST(MessageView, SectionsFollowTheState)
{
    using S = AIMessageState;
    // All flags but reasoning are false while a message is preparing. Retry belongs to the states
    // that ended early by a stop, an interruption or a failure, and Continue to a truncated answer
    // alone.
    const StateCase cases[] = {
        {S::Preparing, false, true, false, false, false, false, false},
        {S::Sending, true, true, false, false, false, false, false},
        {S::Streaming, false, true, false, false, false, false, false},
        {S::Complete, false, false, true, false, false, false, false},
        {S::StoppedByUser, false, false, true, true, false, false, true},
        {S::Interrupted, false, false, true, true, false, false, false},
        {S::Failed, false, false, true, true, false, false, false},
        {S::Truncated, false, false, true, false, true, true, false},
        {S::Blocked, false, false, true, false, false, false, false},
    };
    for (const StateCase &c : cases) {
        const std::string name = ai::conversations::messageStateName(c.state).toStdString();
        AIMessage message = answer(c.state);
        // Every state gets an error, even Complete, so that the card's absence in flight can come
        // only from the state.
        message.error = ai::AIErrorSummary {u"network"_qs, u"The connection dropped."_qs, std::nullopt};
        // Reasoning is handed in for every state too, so hiding it after the answer ends is the
        // view's own decision.
        Host host(new AIMessageView(message, std::nullopt, u"Let me think about the mean."_qs));
        EXPECT_EQ(host.shows(u"ai-waiting"_qs), c.waiting) << name;
        EXPECT_EQ(host.shows(u"ai-reasoning"_qs), c.reasoning) << name << ": reasoning only in flight";
        EXPECT_EQ(host.shows(u"ai-actions"_qs), c.actions) << name;
        EXPECT_EQ(host.shows(u"ai-error-card"_qs), c.actions) << name << ": the error card once stopped";
        EXPECT_EQ(host.shows(u"ai-copy"_qs), c.actions) << name;
        EXPECT_EQ(host.shows(u"ai-save-to-notes"_qs), c.actions) << name;
        EXPECT_EQ(host.shows(u"ai-retry"_qs), c.retry) << name;
        EXPECT_EQ(host.shows(u"ai-continue"_qs), c.continues) << name;
        EXPECT_EQ(host.shows(u"ai-output-limit"_qs), c.outputLimit) << name << ": truncated beats stopped";
        EXPECT_EQ(host.shows(u"ai-stopped"_qs), c.stopped) << name;
        // The helper's default text is not empty, so the answer is drawn in every state, also
        // beside an error.
        EXPECT_TRUE(host.shows(u"answer-markdown"_qs)) << name;
    }
}

TEST(MessageView, WaitingLineNamesTheConnectionOrTheProvider)
{
    AIMessage message = answer(AIMessageState::Sending, {});
    // The waiting line has to carry the name without reading its Markdown or HTML.
    message.connectionName = u"**Lab** <b>server</b> *x*"_qs;
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    EXPECT_EQ(host.find(u"ai-waiting"_qs)->findChild<ui::ClampedText *>()->text(),
        u"Waiting for **Lab** <b>server</b> *x*\u2026"_qs);
    EXPECT_FALSE(host.shows(u"ai-message-body"_qs)) << "an empty answer draws no body";
    // Without a name the line falls back to a general wording, not to a gap.
    message.connectionName.reset();
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_EQ(
        host.find(u"ai-waiting"_qs)->findChild<ui::ClampedText *>()->text(), u"Waiting for the provider\u2026"_qs);

    // Preparing with nothing else: the header alone.
    message.state = AIMessageState::Preparing;
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    // Sections with no content have to be hidden, since an empty one could still take up space in
    // the card.
    for (const char *section : {"ai-reasoning", "ai-message-body", "ai-waiting", "ai-citations", "ai-notes",
             "ai-output-limit", "ai-stopped", "ai-error", "ai-actions"})
        EXPECT_FALSE(host.shows(QString::fromLatin1(section))) << section;
    EXPECT_TRUE(host.shows(u"ai-message-header"_qs));
}

TEST(MessageView, BodyShowsThePracticeViewOnlyForAPayloadThatBuilds)
{
    // Counts calls of the factory. It is captured by reference, so it is declared before the host
    // whose view holds the factory.
    int built = 0;
    ai::panel::MessageBodies bodies;
    // The factory either returns a new widget or null for a payload it cannot read, and null makes
    // the card fall back to the text.
    bodies.practiceSet = [&](const AIMessage &message, ai::panel::MessageBodies::MarkerOpener) -> QWidget * {
        // Counted before the payload is checked, so failed attempts count as well.
        ++built;
        if (!message.structured || !message.structured->startsWith("{"))
            return nullptr; // does not decode
        auto *view = new QLabel(u"practice view"_qs);
        view->setObjectName(u"practice-view"_qs);
        return view;
    };
    // Still streaming and with no structured payload, so there is nothing to build from yet.
    AIMessage message = answer(AIMessageState::Streaming, u"{\"schema\": \"practice_set\", \"items\": ["_qs);
    message.kind = MessageKind::practiceSet();
    Host host(new AIMessageView(message, std::nullopt, std::nullopt, bodies));
    EXPECT_EQ(clampedText(host, u"ai-preparing"_qs), u"Preparing the questions\u2026"_qs);
    EXPECT_FALSE(host.shows(u"answer-markdown"_qs)) << "the JSON being written is not shown";
    EXPECT_EQ(host.view()->card()->body(), AssistantCard::Body::Preparing);

    message.state = AIMessageState::Complete;
    // Begins with a brace, which is all this factory asks for, so the practice view is built.
    message.structured = QByteArray("{\"items\":[]}");
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_TRUE(host.shows(u"practice-view"_qs));
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    // One call in total also shows that the factory was not asked while the answer was streaming.
    EXPECT_EQ(built, 1) << "an unchanged payload keeps its view";

    // A changed payload has to drop the old view: this one fails the brace check, the factory
    // returns null and the message text takes its place.
    message.structured = QByteArray("broken");
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_FALSE(host.shows(u"practice-view"_qs));
    EXPECT_TRUE(host.shows(u"answer-markdown"_qs)) << "a payload that does not decode shows the text";

    // Flashcards without a factory count as a payload that does not decode.
    message.kind = MessageKind::flashcards();
    // This payload would pass the practice factory's check, but that factory serves practice sets
    // only and none is set for flashcards.
    message.structured = QByteArray("{}");
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_TRUE(host.shows(u"answer-markdown"_qs));
}

TEST(MessageView, HeaderTexts)
{
    const QUuid job = QUuid::createUuid();
    // Only a summary that names a job gets a summary label; the one without a job is labelled by
    // its grounding. A first note with "3 not yet summarised." or "2 failed." makes it partial,
    // while "2 failed" in a second note or a capitalised "Not yet" alone leaves it a deck summary.
    const struct
    {
        MessageKind kind;
        QStringList notes;
        ai::grounding::GroundingBadge grounding;
        QString label;
    } cases[] = {
        {MessageKind::practiceSet(), {}, ai::grounding::GroundingBadge::CourseMaterial, u"AI-generated practice"_qs},
        {MessageKind::flashcards(), {}, ai::grounding::GroundingBadge::CourseMaterial, u"AI-generated flashcards"_qs},
        {MessageKind::summary(job), {}, ai::grounding::GroundingBadge::CourseMaterial,
            u"Deck summary \u00b7 AI-generated"_qs},
        {MessageKind::summary(job), {u"Pages 1\u201340; 3 not yet summarised."_qs},
            ai::grounding::GroundingBadge::CourseMaterial, u"Partial summary \u00b7 AI-generated"_qs},
        {MessageKind::summary(job), {u"Pages 1\u201340; 2 failed."_qs}, ai::grounding::GroundingBadge::CourseMaterial,
            u"Partial summary \u00b7 AI-generated"_qs},
        {MessageKind::summary(job), {u"All 40 pages."_qs, u"2 failed"_qs},
            ai::grounding::GroundingBadge::CourseMaterial, u"Deck summary \u00b7 AI-generated"_qs},
        {MessageKind::summary(job), {u"Not yet"_qs}, ai::grounding::GroundingBadge::CourseMaterial,
            u"Deck summary \u00b7 AI-generated"_qs},
        {MessageKind::summary(), {}, ai::grounding::GroundingBadge::GeneralKnowledge, u"General model knowledge"_qs},
        {MessageKind::chat(), {}, ai::grounding::GroundingBadge::CourseMaterial, u"From your course material"_qs},
        {MessageKind::chat(), {}, ai::grounding::GroundingBadge::AttachedNoCitations,
            u"Course material attached \u00b7 no citations"_qs},
    };
    for (const auto &c : cases) {
        AIMessage message = answer(AIMessageState::Complete);
        message.kind = c.kind;
        message.adaptationNotes = c.notes;
        message.grounding = c.grounding;
        // Computed from the message alone, so the table needs no window.
        EXPECT_EQ(AssistantCard::kindLabel(message), c.label) << c.label.toStdString();
    }

    AIMessage message = answer(AIMessageState::Complete);
    EXPECT_EQ(AssistantCard::connectionLine(message), u"Course GPT \u00b7 gpt-4o-mini"_qs);
    // Once the server names its model, that name replaces the requested one in the line.
    message.serverModel = u"gpt-4o-mini-2024-07-18"_qs;
    EXPECT_EQ(AssistantCard::connectionLine(message), u"Course GPT \u00b7 gpt-4o-mini-2024-07-18"_qs);
    message.connectionName.reset();
    message.serverModel.reset();
    EXPECT_EQ(AssistantCard::connectionLine(message), u"gpt-4o-mini"_qs) << "no separator with one part";
    // With every part gone the result is an empty string, not a lone separator.
    message.requestedModel.reset();
    EXPECT_EQ(AssistantCard::connectionLine(message), QString());

    // The general-knowledge warning only once the answer has stopped.
    message = answer(AIMessageState::Streaming);
    // This grounding is the one that earns a warning, yet while streaming citations could still
    // arrive, so it is held back.
    message.grounding = ai::grounding::GroundingBadge::AttachedNoCitations;
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    EXPECT_FALSE(host.shows(u"ai-message-warning"_qs));
    message.state = AIMessageState::Complete;
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_TRUE(host.shows(u"ai-message-warning"_qs));
    EXPECT_EQ(clampedText(host, u"ai-message-warning"_qs), u"This answer may rely on general model knowledge."_qs);
    // The accessible name joins label, warning and connection line with a comma and a space. The
    // warning keeps its own full stop, which is why the expected text has a stop followed by a
    // comma.
    EXPECT_EQ(host.find(u"ai-message-header"_qs)->accessibleName(),
        u"Course material attached \u00b7 no citations, This answer may rely on general model knowledge., Course "
        "GPT \u00b7 gpt-4o-mini"_qs);
}

TEST(MessageView, NotesListAdaptationsThenRemovedReferences)
{
    AIMessage message = answer(AIMessageState::Complete);
    // The second note holds markup that has to come back letter for letter.
    message.adaptationNotes = {u"Sent without images: the model takes text only."_qs, u"**kept** <b>literal</b>"_qs};
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    EXPECT_EQ(noteTexts(host), message.adaptationNotes) << "a count of 0 adds no note";
    // Three removed references make one further note that gives the number, placed after the
    // adaptation notes.
    message.removedCitationCount = 3;
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_EQ(noteTexts(host),
        message.adaptationNotes
            + QStringList {u"3 reference(s) could not be matched to the attached material and were removed."_qs});
    // With neither notes nor removed references the whole section goes, not only its rows.
    message.adaptationNotes.clear();
    message.removedCitationCount = 0;
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    EXPECT_FALSE(host.shows(u"ai-notes"_qs));
}

TEST(MessageView, CitationChipsOpenTheirSourceAndWarnWhenWeak)
{
    using S = ai::grounding::CitationStrength;
    AIMessage message = answer(AIMessageState::Complete);
    // The four chips pair both strengths with and without a snippet: p4 supported with one, p5
    // weak without, p6 supported without, p7 weak with one.
    message.citations = {citation(u"p4"_qs, 4, S::Supported, u"Variance is the mean squared deviation."_qs),
        citation(u"p5"_qs, 5, S::Weak), citation(u"p6"_qs, 6, S::Supported),
        citation(u"p7"_qs, 7, S::Weak, u"A & B"_qs)};
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    QList<ai::grounding::Citation> opened;
    QObject::connect(host.view(), &AIMessageView::citationOpenRequested,
        [&](const ai::grounding::Citation &c) { opened.append(c); });

    // Looks the chip up by its marker on each call and yields null if the card drew none.
    const auto chip
        = [&](const QString &marker) { return host.find<ai::panel::CitationChip>(u"ai-citation-"_qs + marker); };
    ASSERT_NE(chip(u"p5"_qs), nullptr);
    EXPECT_EQ(chip(u"p4"_qs)->accessibleName(), u"Open source p. 4"_qs);
    EXPECT_EQ(chip(u"p4"_qs)->accessibleDescription(), QString());
    // The weakness is also told in words, so it does not rest on the border's look alone.
    EXPECT_EQ(chip(u"p5"_qs)->accessibleDescription(), u"Weak match \u2014 check the slide"_qs);
    EXPECT_GE(chip(u"p4"_qs)->height(), 44);
    const QString weak
        = u"This page was attached, but the app could not match this statement to its text. Check the slide."_qs;
    // The menu lists the snippet first and the warning after it, each only when it applies. A
    // supported chip without a snippet therefore has no entries.
    EXPECT_EQ(chip(u"p4"_qs)->menuTexts(), QStringList {*message.citations[0].snippet});
    EXPECT_EQ(chip(u"p5"_qs)->menuTexts(), QStringList {weak}) << "weak without a snippet: the warning only";
    EXPECT_TRUE(chip(u"p6"_qs)->menuTexts().isEmpty());
    // Qt menus take a single ampersand as the mark of a shortcut letter, so the snippet's own one
    // has to survive.
    EXPECT_EQ(chip(u"p7"_qs)->menuTexts(), (QStringList {u"A & B"_qs, weak}));

    // Mouse and keyboard both open a source: the click on p5 and Return on p6 report the second
    // and third citations, in that order.
    QTest::mouseClick(chip(u"p5"_qs), Qt::LeftButton);
    QTest::keyClick(chip(u"p6"_qs), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], message.citations[1]);
    EXPECT_EQ(opened[1], message.citations[2]);

    // The dashed border: a weak chip's edge holds the warning colour, a supported one's does not.
    const QColor warning = ui::VarnelTheme::color(ui::NamedColor::VWarningText);
    // Searches the whole drawn chip for a pixel close to the warning colour. The channel
    // differences are added and must stay below 40, which allows for smoothed edges: a pixel off
    // by 10 in each channel sums to 30 and matches, one off by 15 sums to 45 and does not.
    const auto hasWarningEdge = [&](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - warning.red()) + std::abs(pixel.green() - warning.green())
                        + std::abs(pixel.blue() - warning.blue())
                    < 40)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasWarningEdge(chip(u"p5"_qs)));
    EXPECT_FALSE(hasWarningEdge(chip(u"p4"_qs)));
}

TEST(MessageView, OpenMarkerPrefersTheCitationsThenThePack)
{
    using S = ai::grounding::CitationStrength;
    AIMessage message = answer(AIMessageState::Complete);
    message.citations = {citation(u"p4"_qs, 4, S::Weak)};
    // Needs no window, since opening a marker only emits a signal. The marker p4 is in both the
    // citations and the pack, p9 in the pack alone.
    AIMessageView view(message, packWith({u"p4"_qs, u"p9"_qs}), std::nullopt);
    QList<ai::grounding::Citation> opened;
    QObject::connect(
        &view, &AIMessageView::citationOpenRequested, [&](const ai::grounding::Citation &c) { opened.append(c); });
    view.openMarker(u"p4"_qs);
    view.openMarker(u"p9"_qs);
    // In neither the citations nor the pack, so it must not be turned into a page reference from
    // its digits.
    view.openMarker(u"p1000000000000"_qs);
    // Markers are matched with their case, so P9 does not find p9. Of the four calls only the
    // first two emit.
    view.openMarker(u"P9"_qs);
    ASSERT_EQ(opened.size(), 2);
    // The whole citation of the message comes back, with its weak strength, and not one made up
    // from the pack.
    EXPECT_EQ(opened[0], message.citations[0]);
    EXPECT_EQ(opened[1].marker, u"p9"_qs);
    // A citation made from a pack chunk claims no more than is known: its strength is unchecked,
    // it has the chunk's page but no snippet, and it is not marked native.
    EXPECT_EQ(opened[1].strength, S::Unchecked);
    EXPECT_EQ(opened[1].ref.locator, ai::grounding::SourceLocator::page(9));
    EXPECT_FALSE(opened[1].snippet.has_value());
    EXPECT_FALSE(opened[1].native);

    // Adds to the same list as the first view, so a size still at two means that nothing was
    // emitted here.
    AIMessageView bare(message, std::nullopt, std::nullopt);
    QObject::connect(
        &bare, &AIMessageView::citationOpenRequested, [&](const ai::grounding::Citation &c) { opened.append(c); });
    bare.openMarker(u"p9"_qs);
    EXPECT_EQ(opened.size(), 2) << "without a pack an unknown marker opens nothing";
}

TEST(MessageView, EditConnectionOnlyForTheNineKinds)
{
    // The kinds for which the card offers to edit the connection. A kind added to that offer has
    // to be added here.
    const QStringList offering {u"invalidCredentials"_qs, u"missingCredential"_qs, u"credentialUnavailable"_qs,
        u"modelNotFound"_qs, u"permissionDenied"_qs, u"unsupportedParameter"_qs, u"outputLimitRejected"_qs,
        u"malformedResponse"_qs, u"redirectRefused"_qs};
    // The last entry is an empty kind. Every string contains the empty one, which is why the
    // search through the shown texts below excuses it.
    const QStringList others {u"insufficientBalance"_qs, u"rateLimited"_qs, u"network"_qs, u"timeout"_qs, u"offline"_qs,
        u"insecureEndpoint"_qs, u"invalidEndpoint"_qs, u"contentBlocked"_qs, u"cancelled"_qs, {}};
    for (const QString &kind : offering + others) {
        AIMessage message = answer(AIMessageState::Failed, {});
        message.error = ai::AIErrorSummary {kind, u"Something went wrong."_qs, std::nullopt};
        Host host(new AIMessageView(message, std::nullopt, std::nullopt));
        EXPECT_EQ(host.shows(u"ai-edit-connection"_qs), offering.contains(kind)) << kind.toStdString();
        EXPECT_FALSE(host.shows(u"ai-error-detail"_qs)) << "no detail, no Provider's message";
        // The kind itself never shows.
        for (ui::ClampedText *text : host.window()->findChildren<ui::ClampedText *>())
            EXPECT_TRUE(kind.isEmpty() || !text->text().contains(kind)) << kind.toStdString();
        // A failed answer without text offers Retry alone.
        EXPECT_TRUE(host.shows(u"ai-retry"_qs));
        // Copy and Save need an answer to work on, and this message has none.
        EXPECT_FALSE(host.shows(u"ai-copy"_qs));
        EXPECT_FALSE(host.shows(u"ai-save-to-notes"_qs));
    }
}

TEST(MessageView, ErrorCardHandsOverTheConnectionAndHidesTheDetailAtFirst)
{
    AIMessage message = answer(AIMessageState::Failed, {});
    // The detail is a raw provider reply, so the card keeps it folded behind a disclosure.
    message.error = ai::AIErrorSummary {
        u"modelNotFound"_qs, u"The model gpt-9 was not found."_qs, u"{\"error\":\"model_not_found\"}"_qs};
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    // Holds optional ids, since a request without a connection has to be told apart from no
    // request.
    std::vector<std::optional<QUuid>> asked;
    QObject::connect(host.view(), &AIMessageView::editConnectionRequested,
        [&](const std::optional<QUuid> &id) { asked.push_back(id); });
    ASSERT_TRUE(host.shows(u"ai-error-detail"_qs));
    EXPECT_FALSE(host.shows(u"ai-error-detail-text"_qs)) << "closed at first";
    // The group's header is a widget of its own, and the click has to go there and not to the
    // group.
    QTest::mouseClick(host.find<ai::panel::DisclosureGroup>(u"ai-error-detail"_qs)->toggle(), Qt::LeftButton);
    EXPECT_TRUE(host.shows(u"ai-error-detail-text"_qs));
    EXPECT_EQ(host.find<QLabel>(u"ai-error-detail-text"_qs)->text(), *message.error->detail);
    // Plain text keeps a label from reading tags in the provider's reply as formatting.
    EXPECT_EQ(host.find<QLabel>(u"ai-error-detail-text"_qs)->textFormat(), Qt::PlainText);

    QTest::mouseClick(host.find(u"ai-edit-connection"_qs), Qt::LeftButton);
    // Kept aside because the same message loses its id on the next line.
    const std::optional<QUuid> connection = message.connectionID;
    message.connectionID.reset();
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    QTest::mouseClick(host.find(u"ai-edit-connection"_qs), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], connection);
    EXPECT_FALSE(asked[1].has_value()) << "a message naming no connection still asks, with no id";
}

TEST(MessageView, CopyPutsTheNoteTextOnTheClipboardAndStaysCopied)
{
    // Mixes heading, emphasis, code, a citation marker and a fence, so the copied form is checked
    // on each of them against noteText().
    const QString text = u"## Mean\n\n**Bold** and `code` [p3]\n\n```python\nprint(1)\n```"_qs;
    AIMessage message = answer(AIMessageState::Complete, text);
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    // The same pointer serves until the end of the test, so setMessage() has to keep the button
    // and not build another.
    auto *copy = host.find<ai::panel::MessageButton>(u"ai-copy"_qs);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), u"Copy"_qs);
    EXPECT_EQ(copy->symbol(), u"doc.on.doc"_qs);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), notes::StudyNoteAppender::noteText(text));
    EXPECT_EQ(copy->text(), u"Copied"_qs);
    EXPECT_EQ(copy->symbol(), u"checkmark"_qs);
    EXPECT_TRUE(host.view()->copied());

    // Overwrites the clipboard first; otherwise the text of the first copy would still be there
    // and a dead second click would pass.
    QGuiApplication::clipboard()->setText(u"something else"_qs);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), notes::StudyNoteAppender::noteText(text)) << "copies again";
    // From the keyboard too: Return presses the focused button.
    QGuiApplication::clipboard()->setText(u"something else"_qs);
    // The key press has to reach a focused button, as it does for someone moving through the card
    // with Tab.
    copy->setFocus(Qt::TabFocusReason);
    QTest::keyClick(copy, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), notes::StudyNoteAppender::noteText(text));
    EXPECT_EQ(copy->text(), u"Copied"_qs);
    // Later deltas of the store keep the view's state.
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    // The message came in again unchanged, and the button must not fall back to its first wording.
    EXPECT_EQ(copy->text(), u"Copied"_qs);
}

TEST(MessageView, ActionsHandTheMessageToThePanel)
{
    AIMessage stopped = answer(AIMessageState::StoppedByUser, u"Half an answer"_qs);
    stopped.usage = ai::AIUsage {1234, 567, std::nullopt, std::nullopt, 0.00421, ai::AIUsage::Source::reported, 1};
    Host host(new AIMessageView(stopped, std::nullopt, std::nullopt));
    // Retry and Continue report only an id, while Save reports the whole message.
    QList<QUuid> retried, continued;
    QList<AIMessage> saved;
    QObject::connect(host.view(), &AIMessageView::retryRequested, [&](const QUuid &id) { retried.append(id); });
    QObject::connect(host.view(), &AIMessageView::continueRequested, [&](const QUuid &id) { continued.append(id); });
    QObject::connect(
        host.view(), &AIMessageView::saveToNotesRequested, [&](const AIMessage &message) { saved.append(message); });
    // The hint tells the learner before the press that a retry may cost again.
    EXPECT_EQ(host.find(u"ai-retry"_qs)->accessibleDescription(),
        u"Sends the same sources to the same connection again; it may be charged again."_qs);
    QTest::mouseClick(host.find(u"ai-retry"_qs), Qt::LeftButton);
    QTest::mouseClick(host.find(u"ai-save-to-notes"_qs), Qt::LeftButton);
    EXPECT_TRUE(host.shows(u"ai-usage"_qs));

    // A new message with its own id goes into the same view, so the buttons pressed from here on
    // must report this one.
    AIMessage truncated = answer(AIMessageState::Truncated, u"Cut"_qs);
    host.view()->setMessage(truncated, std::nullopt, std::nullopt);
    // This message has no usage figures, so the line left from the one before has to go.
    EXPECT_FALSE(host.shows(u"ai-usage"_qs));
    QTest::mouseClick(host.find(u"ai-continue"_qs), Qt::LeftButton);
    EXPECT_EQ(retried, QList<QUuid> {stopped.id});
    EXPECT_EQ(continued, QList<QUuid> {truncated.id});
    ASSERT_EQ(saved.size(), 1);
    // Equal in all fields to the message shown when Save was pressed, not to the truncated one
    // that replaced it.
    EXPECT_EQ(saved[0], stopped);
}

TEST(MessageView, ActionRowFallsBackToAColumnWhenNarrow)
{
    AIMessage message = answer(AIMessageState::Failed, u"Some text"_qs);
    // Large figures make a long usage line, so the row needs clearly more width than the narrow
    // window has.
    message.usage = ai::AIUsage {123456, 7890, std::nullopt, std::nullopt, 0.5, ai::AIUsage::Source::estimated, 1};
    Host wide(new AIMessageView(message, std::nullopt, std::nullopt), 900);
    auto *row = wide.find<ai::panel::MessageActionRow>(u"ai-actions"_qs);
    // The row is asked about the width it was really given, so the answer matches the layout it
    // chose.
    EXPECT_TRUE(row->fitsInRow(row->width()));
    const QList<QWidget *> items = row->items();
    // A failed answer with text shows Copy, Save and Retry, and the usage line makes four.
    ASSERT_EQ(items.size(), 4);
    // Items differ in height, so their vertical centres are compared and not their tops.
    for (QWidget *item : items)
        EXPECT_EQ(item->y() + item->height() / 2, items[0]->y() + items[0]->height() / 2) << "one row";
    Host narrow(new AIMessageView(message, std::nullopt, std::nullopt), 280);
    row = narrow.find<ai::panel::MessageActionRow>(u"ai-actions"_qs);
    EXPECT_FALSE(row->fitsInRow(row->width()));
    const QList<QWidget *> column = row->items();
    // Starts at the second item, as each is compared with the one before: its top may not lie
    // above the other's bottom.
    for (qsizetype i = 1; i < column.size(); ++i)
        EXPECT_GE(column[i]->y(), column[i - 1]->y() + column[i - 1]->height()) << "a column, in order";
    // In the column no item may reach past the row's right edge.
    for (QWidget *item : column)
        EXPECT_LE(item->x() + item->width(), row->width());
}

TEST(MessageView, LinksLeaveOnlyForWebAddressesWithAHost)
{
    const struct
    {
        const char *url;
        bool opens;
    } cases[] = {{"https://example.org/a", true}, {"http://example.org", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"https:///nohost", false},
        {"mailto:a@example.org", false}, {"ftp://example.org", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(AssistantCard::isOpenableLink(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;

    // A click on a link of the answer reaches the desktop's opener.
    QList<QUrl> opened;
    // Returns the opener that was in place, which is kept so that it can be put back. Until then
    // links land in the list and no browser starts.
    const ui::ExternalUrlOpener previous = ui::setExternalUrlOpener([&](const QUrl &url) { opened.append(url); });
    Host host(
        new AIMessageView(answer(AIMessageState::Complete, u"See [the notes](https://example.org/notes) for more."_qs),
            std::nullopt, std::nullopt));
    auto *paragraph = host.find<rendering::MathTextView>(u"answer-paragraph"_qs);
    ASSERT_NE(paragraph, nullptr);
    // Where the link lies depends on fonts and wrapping, so the paragraph is searched in steps of
    // two pixels for a point with an anchor.
    std::optional<QPoint> onLink;
    for (int y = 0; y < paragraph->height() && !onLink; y += 2) {
        for (int x = 0; x < paragraph->width() && !onLink; x += 2) {
            if (!paragraph->anchorAt(QPointF(x, y)).isEmpty())
                onLink = QPoint(x, y);
        }
    }
    ASSERT_TRUE(onLink.has_value());
    QTest::mouseClick(paragraph, Qt::LeftButton, {}, *onLink);
    // Put back right after the click, because the lambda refers to a list that ends with this
    // test.
    ui::setExternalUrlOpener(previous);
    EXPECT_EQ(opened, QList<QUrl> {QUrl(u"https://example.org/notes"_qs)});
}

TEST(MessageView, StreamingUpdatesInPlace)
{
    // The blank line closes the first paragraph, so the words added later form a block of their
    // own and leave this one untouched.
    AIMessage message = answer(AIMessageState::Streaming, u"First paragraph with $x^2$.\n\n"_qs);
    Host host(new AIMessageView(message, std::nullopt, u"Thinking about it"_qs));
    AssistantCard *card = host.view()->card();
    rendering::AIMarkdownView *markdown = card->markdown();
    ASSERT_NE(markdown, nullptr);
    // value(0) yields null for an empty list where indexing would be out of range, and the check
    // below catches it.
    QWidget *firstBlock = markdown->blockViews().value(0);
    ASSERT_NE(firstBlock, nullptr);
    EXPECT_TRUE(
        card->reasoning()->toggle()->accessibleDescription().startsWith(u"The model's reasoning. It is not saved."_qs));
    EXPECT_EQ(card->reasoning()->toggle()->text(), u"Thinking\u2026"_qs);
    // Opened before the deltas arrive, so the loop also shows whether updates fold it again.
    QTest::mouseClick(card->reasoning()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(host.view()->showsThinking());
    EXPECT_EQ(clampedText(host, u"ai-reasoning-text"_qs), u"Thinking about it"_qs);

    // Adds 200 times five characters, each with new reasoning, so the last step shown is number
    // 199.
    for (int delta = 0; delta < 200; ++delta) {
        message.text += u"word "_qs;
        host.view()->setMessage(message, std::nullopt, u"Thinking about it, step "_qs + QString::number(delta));
    }
    // Compares addresses: a card built anew could look the same but would lose the open disclosure
    // and the kept blocks.
    EXPECT_EQ(host.view()->card(), card) << "the card stays";
    EXPECT_EQ(card->markdown(), markdown) << "the answer view stays";
    EXPECT_EQ(markdown->blockViews().value(0), firstBlock) << "an unchanged block keeps its view";
    EXPECT_EQ(markdown->text(), message.text);
    EXPECT_TRUE(host.view()->showsThinking()) << "the open disclosure stays open";
    EXPECT_EQ(clampedText(host, u"ai-reasoning-text"_qs), u"Thinking about it, step 199"_qs);

    message.state = AIMessageState::Complete;
    // Reasoning is still passed in, so its absence follows from the state and not from missing
    // text.
    host.view()->setMessage(message, std::nullopt, u"still handed in"_qs);
    EXPECT_FALSE(host.shows(u"ai-reasoning"_qs)) << "the reasoning leaves with the in-flight states";
}

TEST(MessageView, HostileAnswersAndNamesAreShownWithoutHarm)
{
    QString huge;
    // Room for about a million UTF-16 units (1,048,576) is set aside at once, so the string does
    // not grow step by step.
    huge.reserve(1 << 20);
    // The fence is never closed, so everything that follows belongs to it and the reader of the
    // text has to cope with its end.
    huge += u"```python\nunclosed fence\n"_qs;
    // Characters that override and isolate the writing direction, which could reorder the text
    // around them if it were drawn without care.
    huge += QString(u"\u202Eevil\u202C \u2066x\u2069 "_qs);
    // A null character in the middle: QString keeps its length apart, so the text goes on after
    // it.
    huge += QChar(u'\0');
    while (huge.size() < (1 << 20))
        huge += u"Text $ with $$ dollars and \\( maths \\) "_qs;
    // Ten thousand dollar signs are all maths delimiters with nothing between them, a hard case
    // for a search for pairs.
    const QString dollars(10'000, u'$');

    AIMessage message = answer(AIMessageState::Complete, huge);
    message.connectionName = u"**Lab** <b>*x*</b>"_qs;
    message.serverModel = u"<i>model</i> **m**"_qs;
    message.adaptationNotes = {u"<b>not bold</b>"_qs};
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    // Both halves of the line come from outside, the connection's name and the server's model, and
    // neither may be read as markup.
    EXPECT_EQ(clampedText(host, u"ai-message-connection"_qs), u"**Lab** <b>*x*</b> \u00b7 <i>model</i> **m**"_qs);
    EXPECT_EQ(noteTexts(host), message.adaptationNotes);
    ASSERT_NE(host.view()->card()->markdown(), nullptr);

    // Goes into the same view, so the huge answer also has to be replaced in place.
    message.text = dollars;
    host.view()->setMessage(message, std::nullopt, std::nullopt);
    // The text is kept whole, without dropping or pairing off a sign.
    EXPECT_EQ(host.view()->card()->markdown()->text(), dollars);
    // Copying runs the same text through the conversion to a note, so that step has to cope with
    // it too.
    QTest::mouseClick(host.find(u"ai-copy"_qs), Qt::LeftButton);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
}

} // namespace
