// Screenshots of the message view in every state, light and dark, saved as PNG files under
// $VARNEL_TEST_OUTPUT/screenshots for a reviewer, with the contrast of each drawn text measured on
// the window's own image against the fill it stands on.

#include "MessageViewFixture.h"
#include "ai/panel/AssistantCard.h"
#include "ai/panel/DisclosureGroup.h"
#include "ai/panel/MessageButton.h"
#include "ai/panel/SentInspector.h"
#include "ui/views/ClampedText.h"

#include <QLabel>

#include <gtest/gtest.h>

using ai::panel::AIMessageView;
using namespace msgview;

namespace {

// Renders sample messages to images and measures the drawn text on them. shots() builds the
// messages, shotsAtWidths() pairs them with window widths, and the first test opens one window for
// each pair and scheme, saves its image and then looks up the widgets named in kTexts, passing
// over those that a message does not show. An identifier in kTexts therefore has to match the
// widget's object name exactly. The other tests do the same for the sheet of sent material and
// compare theme colours without drawing. The colour scheme is state of the whole application, so
// tests that apply one end by applying Light.
struct Shot
{
    // Becomes part of the PNG's file name, and shotsAtWidths() picks the narrow shots by it, so it
    // must be unique and change in both places.
    QString name;
    AIMessage message;
    std::optional<ai::grounding::SourcePack> pack;
    std::optional<QString> reasoning;
    // Expands every disclosure before the image is taken, so text that starts out folded away is
    // drawn and measured too.
    bool openDisclosures = false;
};

// Each shot starts from answer() and overrides only what its picture needs. The messages are built
// anew on each call, with fresh ids.
QList<Shot> shots()
{
    using S = ai::grounding::CitationStrength;
    QList<Shot> list;

    // The text breaks off in its second paragraph, as a stream does between two deltas.
    AIMessage streaming = answer(AIMessageState::Streaming,
        u"The variance measures how far values spread from their mean [p4].\n\nFor a sample"_qs);
    list.append({u"streaming-reasoning"_qs, streaming, std::nullopt,
        u"The learner asks about variance; slide 4 defines it as the mean squared deviation."_qs, true});

    // Heading, inline and display maths, list and code fence share one answer, so one picture
    // covers them together. Adjacent literals join before the suffix applies, so the u and _qs
    // cover the pieces without them.
    AIMessage complete = answer(AIMessageState::Complete,
        u"## Variance\n\nThe sample variance is $s^2 = \\frac{1}{n-1}\\sum_{i=1}^{n}(x_i - \\bar x)^2$ [p4].\n\n"
        "$$\\sigma = \\sqrt{\\operatorname{Var}(X)}$$\n\n- It is never negative [p5]\n- Units are squared\n\n"
        "```python\nimport statistics\nprint(statistics.variance([1, 2, 4]))\n```"_qs);
    // One chip for each of three strengths. kTexts measures the p4 chip, so that marker has to
    // stay in this shot.
    complete.citations = {citation(u"p4"_qs, 4, S::Supported, u"Variance is the mean squared deviation."_qs),
        citation(u"p5"_qs, 5, S::Weak), citation(u"p6-7"_qs, 6, S::Unchecked)};
    // Differs from the requested model, so the connection line shows the name the server gave.
    complete.serverModel = u"gpt-4o-mini-2024-07-18"_qs;
    complete.adaptationNotes = {u"Sent without page images: this model reads text only."_qs};
    // A count above zero adds a note after the adaptation note, so this shot draws two notes for
    // the loop over ai-note.
    complete.removedCitationCount = 2;
    complete.usage = ai::AIUsage {1234, 567, std::nullopt, std::nullopt, 0.00421, ai::AIUsage::Source::reported, 1};
    list.append({u"complete-citations"_qs, complete, std::nullopt, std::nullopt});

    AIMessage truncated = answer(AIMessageState::Truncated, u"The proof continues by induction on $n$ and"_qs);
    // This grounding brings up the warning line under the kind label, which a course material
    // badge does not.
    truncated.grounding = ai::grounding::GroundingBadge::AttachedNoCitations;
    truncated.usage
        = ai::AIUsage {900, 300, std::nullopt, std::nullopt, std::nullopt, ai::AIUsage::Source::estimated, 1};
    list.append({u"truncated"_qs, truncated, std::nullopt, std::nullopt});

    AIMessage stopped = answer(AIMessageState::StoppedByUser, u"Standard deviation is the square root of"_qs);
    stopped.grounding = ai::grounding::GroundingBadge::GeneralKnowledge;
    list.append({u"stopped"_qs, stopped, std::nullopt, std::nullopt});

    // The braces pass an empty text in place of the helper's default, so the error card stands
    // without an answer above it.
    AIMessage failed = answer(AIMessageState::Failed, {});
    // This kind is one that offers the edit button, and the third value fills the folded detail.
    // Without them two of the names in kTexts would not be drawn here.
    failed.error = ai::AIErrorSummary {u"modelNotFound"_qs,
        u"The model \u201cgpt-9\u201d was not found at this connection. Check the model ID."_qs,
        u"{\"error\": {\"code\": \"model_not_found\", \"message\": \"The model gpt-9 does not exist\"}}"_qs};
    list.append({u"failed-error-card"_qs, failed, std::nullopt, std::nullopt, true});

    AIMessage system = answer(AIMessageState::Complete, u"Answers in this conversation follow the course's rules."_qs);
    system.role = ai::AIRole::system;
    // With the connection name and both model names absent, the connection line has nothing to say
    // and is empty.
    system.connectionName.reset();
    system.requestedModel.reset();
    system.grounding = ai::grounding::GroundingBadge::GeneralKnowledge;
    list.append({u"system-card"_qs, system, std::nullopt, std::nullopt});

    // Unfinished JSON of a practice set: the card shows its preparing line in place of this text.
    AIMessage practice = answer(AIMessageState::Streaming, u"{\"schema\": \"practice_set\", \"items\": [{"_qs);
    practice.kind = MessageKind::practiceSet();
    list.append({u"practice-preparing"_qs, practice, std::nullopt, std::nullopt});

    AIMessage sending = answer(AIMessageState::Sending, {});
    // Markup in a connection name has to appear as typed, which the picture lets a reader see.
    sending.connectionName = u"**Lab** <b>server</b>"_qs;
    list.append({u"sending"_qs, sending, std::nullopt, std::nullopt});

    AIMessage question = answer(AIMessageState::Complete, u"Why is the sample variance divided by n \u2212 1?"_qs);
    question.role = ai::AIRole::user;
    // The sources control appears only for a pack that holds chunks, so this shot hands in three.
    list.append({u"question-sources"_qs, question, packWith({u"p4"_qs, u"p5"_qs, u"p6"_qs}), std::nullopt});

    AIMessage notice
        = answer(AIMessageState::Complete, u"Sent to \u201cCourse GPT\u201d (api.example.org) from here."_qs);
    notice.role = ai::AIRole::notice;
    notice.kind = MessageKind::notice();
    list.append({u"notice"_qs, notice, std::nullopt, std::nullopt});
    return list;
}

// Every state at the side panel's narrowest and widest; the narrow one only where width matters.
QList<std::pair<Shot, int>> shotsAtWidths()
{
    // Ten shots at 440 and four of them again at 360 make 14 pairs, so a run over both schemes
    // saves 28 images.
    QList<std::pair<Shot, int>> list;
    for (const Shot &shot : shots()) {
        list.append({shot, 440});
        if (shot.name == u"complete-citations"_qs || shot.name == u"failed-error-card"_qs
            || shot.name == u"question-sources"_qs || shot.name == u"truncated"_qs)
            list.append({shot, 360});
    }
    return list;
}

// The texts to measure, each with the fill behind it.
const struct
{
    // The widget's object name, as Host::find() looks it up.
    const char *name;
    // The fill behind the text, kept as a name and resolved for the scheme being drawn.
    ui::NamedColor background;
} kTexts[] = {
    {"ai-message-kind", ui::NamedColor::VSurface},
    {"ai-message-warning", ui::NamedColor::VSurface},
    {"ai-message-connection", ui::NamedColor::VSurface},
    {"ai-reasoning-text", ui::NamedColor::VSurface},
    {"ai-preparing", ui::NamedColor::VSurface},
    {"ai-usage", ui::NamedColor::VSurface},
    {"ai-copy", ui::NamedColor::VSurface},
    {"ai-retry", ui::NamedColor::VSurface},
    {"ai-continue", ui::NamedColor::VSurface},
    {"ai-citation-p4", ui::NamedColor::VAccentSoft},
    {"ai-error-message", ui::NamedColor::VWarningSoft},
    {"ai-error-detail-text", ui::NamedColor::VWarningSoft},
    {"ai-edit-connection", ui::NamedColor::VWarningSoft},
    {"ai-user-text", ui::NamedColor::VAccentSoft},
    {"ai-sources", ui::NamedColor::VCanvas},
    {"ai-notice-text", ui::NamedColor::VCanvas},
};

TEST(MessageViewScreenshots, EveryStateInBothAppearancesReadsAtFourAndAHalfToOne)
{
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        // Applied before the window is built, so the widgets are created under the scheme they are
        // measured in.
        applyScheme(scheme);
        for (const auto &[shot, width] : shotsAtWidths()) {
            // The window's layout takes the view as a child, so both go at the end of each round.
            Host host(new AIMessageView(shot.message, shot.pack, shot.reasoning), width);
            if (shot.openDisclosures) {
                for (auto *group : host.window()->findChildren<ai::panel::DisclosureGroup *>())
                    group->setExpanded(true);
                // The opened groups need more height. Without a second settling the window would
                // keep its old size and cut them off.
                host.settle();
            }
            const QImage image = host.window()->grab().toImage();
            // For example ai-message-truncated-360-dark.png. Width and scheme are in the name so
            // that the variants do not overwrite each other.
            const QString path = screenshotFolder() + QStringLiteral("/ai-message-") + shot.name + u'-'
                + QString::number(width) + u'-' + schemeName(scheme) + QStringLiteral(".png");
            EXPECT_TRUE(image.save(path)) << path.toStdString();

            for (const auto &text : kTexts) {
                QWidget *widget = host.find(QString::fromLatin1(text.name));
                // A given state shows only some of the named texts. A widget of no width has no
                // pixels to measure.
                if (!widget || !widget->isVisibleTo(host.window()) || widget->width() == 0)
                    continue;
                // An empty clamped text can be visible, yet it draws no glyphs whose contrast
                // could be measured.
                if (auto *clamped = qobject_cast<ui::ClampedText *>(widget); clamped && clamped->text().isEmpty())
                    continue;
                // Symbol notes and buttons are measured on their whole area: text and symbol share a colour.
                const QColor background = ui::VarnelTheme::color(text.background, scheme);
                EXPECT_GE(contrastIn(image, host.window(), widget, background), 4.5)
                    << shot.name.toStdString() << " " << width << " " << text.name << " "
                    << schemeName(scheme).toStdString();
            }
            // Notes share one identifier, so they are collected with findChildren(); the lookup by
            // name above would yield a single one.
            for (QWidget *note : host.window()->findChildren<QWidget *>(u"ai-note"_qs)) {
                EXPECT_GE(
                    contrastIn(image, host.window(), note, ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme)),
                    4.5)
                    << shot.name.toStdString();
            }
        }
    }
    applyScheme(ui::ColorScheme::Light);
}

TEST(MessageViewScreenshots, WhatWasSentInBothAppearances)
{
    AIMessage question = answer(AIMessageState::Complete, u"Why divide by n \u2212 1?"_qs);
    question.role = ai::AIRole::user;
    ai::grounding::SourcePack pack = packWith({u"p4"_qs, u"p5"_qs});
    // Marks the second chunk, p5, as sent with an image; the index relies on the two markers
    // above.
    pack.chunks[1].imageSent = ai::grounding::ImageDescriptor {1600, 1200, 180000};
    pack.notices = {u"Page 6 had no text; it was read on this device."_qs};
    // Parent of both sheets, so it is declared outside the loop and outlives them.
    QWidget presenter;
    presenter.resize(600, 700);
    presenter.show();
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        auto *sheet = new ai::panel::SentInspector(question, pack, &presenter);
        // Returns at once, unlike exec(), so the test can go on to draw the sheet.
        sheet->open();
        // Handling one event can post others, such as layout after showing, so the loop runs
        // several times before the image is taken.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QImage image = sheet->grab().toImage();
        EXPECT_TRUE(image.save(screenshotFolder() + QStringLiteral("/ai-sent-") + schemeName(scheme) + u".png"_qs));
        for (const char *name : {"ai-sent-message", "ai-sent-chunk-title", "ai-sent-chunk-provenance"}) {
            QWidget *text = sheet->findChild<QWidget *>(QString::fromLatin1(name));
            // Leaves the test here, since the next check uses the pointer.
            ASSERT_NE(text, nullptr) << name;
            EXPECT_GE(contrastIn(image, sheet, text, ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme)), 4.5)
                << name << " " << schemeName(scheme).toStdString();
        }
        // The footer stands on the canvas colour and not on the surface, hence a loop of its own.
        for (const char *name : {"ai-sent-footer"}) {
            QWidget *text = sheet->findChild<QWidget *>(QString::fromLatin1(name));
            EXPECT_GE(contrastIn(image, sheet, text, ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme)), 4.5)
                << name << " " << schemeName(scheme).toStdString();
        }
        // Closes this sheet before the next scheme opens a new one over the same presenter.
        sheet->accept();
        QApplication::processEvents();
    }
    applyScheme(ui::ColorScheme::Light);
}

TEST(MessageViewScreenshots, SmallPrintUsesTheLiftedTertiaryInk)
{
    // The connection line, the reasoning and the usage line are small print, drawn in the text
    // role of the tertiary ink, which reads at 4.5:1 where the plain one does not.
    AIMessage message = answer(AIMessageState::Complete, u"Done."_qs);
    // Without usage figures the card has no usage line to look up below.
    message.usage = ai::AIUsage {10, 20, std::nullopt, std::nullopt, std::nullopt, ai::AIUsage::Source::reported, 1};
    Host host(new AIMessageView(message, std::nullopt, std::nullopt));
    // Compares the colour's name and not its value, so the result does not depend on the scheme in
    // force.
    for (const char *name : {"ai-message-connection", "ai-usage"})
        EXPECT_EQ(host.find<ui::ClampedText>(QString::fromLatin1(name))->color(), ui::NamedColor::VInkTertiaryText)
            << name;
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        // Two schemes by two fills give four pairs, computed from theme values. The scheme is
        // passed in and not applied, so nothing needs putting back.
        for (const ui::NamedColor fill : {ui::NamedColor::VSurface, ui::NamedColor::VCanvas}) {
            EXPECT_GE(test::contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VInkTertiaryText, scheme),
                          ui::VarnelTheme::color(fill, scheme)),
                4.5);
        }
    }
}

} // namespace
