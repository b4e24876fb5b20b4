#include "SourceLabels.h"

#include "ai/grounding/SourceAttachment.h"
#include "ai/grounding/SourceLocator.h"
#include "learning/PlaybackTime.h"

#include <QCoreApplication>

#include <initializer_list>

namespace ai::grounding {

namespace {

// The dashes and dots below are U+2013 (en dash) and U+00B7 (middle dot); the keys must keep them.
QString labelText(const char *english)
{
    return QCoreApplication::translate("ai::grounding", english);
}

// Fills "%lld" placeholders in order. The scan moves past each inserted number, so a translation
// can never make a value be read as a placeholder.
QString labelWithIntegers(QString format, std::initializer_list<qint64> numbers)
{
    static const QString placeholder = QStringLiteral("%lld");
    qsizetype from = 0;
    for (const qint64 number : numbers) {
        const qsizetype at = format.indexOf(placeholder, from);
        if (at < 0)
            break;
        const QString digits = QString::number(number);
        format.replace(at, placeholder.size(), digits);
        from = at + digits.size();
    }
    return format;
}

QString labelWithText(QString format, const QString &text)
{
    static const QString placeholder = QStringLiteral("%@");
    const qsizetype at = format.indexOf(placeholder);
    if (at >= 0)
        format.replace(at, placeholder.size(), text);
    return format;
}

} // namespace

QString attachmentLabel(const SourceAttachment &attachment)
{
    using Kind = SourceAttachment::Kind;
    switch (attachment.kind()) {
    case Kind::CurrentPage:
        return labelWithIntegers(labelText("Page %lld"), {attachment.page()});
    case Kind::PageRange:
        return labelWithIntegers(labelText("Pages %lld\u2013%lld"), {attachment.firstPage(), attachment.lastPage()});
    case Kind::Selection:
        return labelWithIntegers(labelText("Selection \u00b7 p. %lld"), {attachment.page()});
    case Kind::Code:
        return labelWithText(labelText("%@ snippet"), attachment.language());
    case Kind::PageImage:
        return labelWithIntegers(labelText("Page %lld \u00b7 image"), {attachment.page()});
    case Kind::WholeDeck:
        return labelText("Whole deck");
    case Kind::LernitDescription:
        return labelText("Lernit description");
    case Kind::Note:
        return labelText("Your note");
    case Kind::AutoSelectPages:
        return labelText("Auto-selected pages");
    }
    return {};
}

QString citationLocationLabel(const SourceLocator &locator)
{
    using Kind = SourceLocator::Kind;
    switch (locator.kind()) {
    case Kind::Page:
    case Kind::Selection:
        return labelWithIntegers(labelText("p. %lld"), {locator.page()});
    case Kind::PageRange:
        return labelWithIntegers(labelText("pp. %lld\u2013%lld"), {locator.firstPage(), locator.lastPage()});
    case Kind::TimeRange:
        // NaN shows "0:00" and a start beyond a 64-bit count of seconds "--:--": both harmless.
        return learning::formatPlaybackTime(locator.start());
    case Kind::Code:
        return labelText("Code");
    case Kind::Note:
        return labelText("Note");
    case Kind::LernitText:
        return labelText("Lernit");
    }
    return {};
}

QString groundingBadgeLabel(GroundingBadge badge)
{
    switch (badge) {
    case GroundingBadge::CourseMaterial:
        return labelText("From your course material");
    case GroundingBadge::AttachedNoCitations:
        return labelText("Course material attached \u00b7 no citations");
    case GroundingBadge::GeneralKnowledge:
        return labelText("General model knowledge");
    }
    return {};
}

} // namespace ai::grounding
