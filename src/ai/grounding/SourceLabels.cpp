/*
 * Turns grounding values into short display texts. Each function switches on a kind and either
 * looks up a fixed key or fills a translated pattern with the value's own numbers or text. No
 * switch has a default, so a kind without a case ends at the empty text behind the switch.
 */
#include "SourceLabels.h"

#include "ContextTexts.h"
#include "ai/grounding/SourceAttachment.h"
#include "ai/grounding/SourceLocator.h"
#include "learning/PlaybackTime.h"

namespace ai::grounding {

// The dashes and dots of the label keys below are U+2013 (en dash) and U+00B7 (middle dot); the
// keys must keep them.

QString attachmentLabel(const SourceAttachment &attachment)
{
    using Kind = SourceAttachment::Kind;
    switch (attachment.kind()) {
    case Kind::CurrentPage:
        return contextText::withIntegers(contextText::localised("Page %lld"), {attachment.page()});
    case Kind::PageRange:
        // The pattern takes its numbers in list order, so the first page must come before the
        // last: 3 and 7 read "Pages 3–7" in English.
        return contextText::withIntegers(
            contextText::localised("Pages %lld\u2013%lld"), {attachment.firstPage(), attachment.lastPage()});
    case Kind::Selection:
        return contextText::withIntegers(contextText::localised("Selection \u00b7 p. %lld"), {attachment.page()});
    case Kind::Code:
        // Only the pattern is looked up; the language goes in as the attachment holds it.
        return contextText::withText(contextText::localised("%@ snippet"), attachment.language());
    case Kind::PageImage:
        return contextText::withIntegers(contextText::localised("Page %lld \u00b7 image"), {attachment.page()});
    case Kind::WholeDeck:
        return contextText::localised("Whole deck");
    case Kind::LernitDescription:
        return contextText::localised("Lernit description");
    case Kind::Note:
        return contextText::localised("Your note");
    case Kind::AutoSelectPages:
        return contextText::localised("Auto-selected pages");
    }
    return {};
}

QString citationLocationLabel(const SourceLocator &locator)
{
    using Kind = SourceLocator::Kind;
    switch (locator.kind()) {
    case Kind::Page:
    case Kind::Selection:
        // page() holds the number for both kinds, so a selection on page 3 reads "p. 3", just like
        // the page itself.
        return contextText::withIntegers(contextText::localised("p. %lld"), {locator.page()});
    case Kind::PageRange:
        return contextText::withIntegers(
            contextText::localised("pp. %lld\u2013%lld"), {locator.firstPage(), locator.lastPage()});
    // Only the start is shown; the end of the stretch does not appear.
    case Kind::TimeRange:
        // NaN shows "0:00" and a start beyond a 64-bit count of seconds "--:--": both harmless.
        return learning::formatPlaybackTime(locator.start());
    case Kind::Code:
        return contextText::localised("Code");
    case Kind::Note:
        return contextText::localised("Note");
    case Kind::LernitText:
        return contextText::localised("Lernit");
    }
    // Reached only by a kind outside the cases above.
    return {};
}

QString groundingBadgeLabel(GroundingBadge badge)
{
    switch (badge) {
    case GroundingBadge::CourseMaterial:
        return contextText::localised("From your course material");
    case GroundingBadge::AttachedNoCitations:
        return contextText::localised("Course material attached \u00b7 no citations");
    case GroundingBadge::GeneralKnowledge:
        return contextText::localised("General model knowledge");
    }
    return {};
}

} // namespace ai::grounding
