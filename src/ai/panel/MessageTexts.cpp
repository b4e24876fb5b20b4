/*
 * Supplies the wording of the message views, each function looking up one English source text in
 * the "ai::panel" translation context at the time of the call. Texts with values are translated
 * first and filled afterwards, so a translation can put the value where its grammar needs it.
 * Numbers go in through withLocaleIntegers at "%lld", and ready-made strings through
 * core::withText at "%@".
 */
#include "ai/panel/MessageTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>
#include <QLocale>

namespace ai::panel::texts {

namespace {

// The English text is both the lookup key and the fallback: with no translation found, Qt returns
// it unchanged. Rewording a text therefore also detaches its existing translations.
QString localised(const char *english)
{
    return QCoreApplication::translate("ai::panel", english);
}

} // namespace

// Fills the placeholders from left to right, so a translation has to keep several numbers in their
// original order. In an English locale "page image %lld×%lld" with 1280 and 720 becomes "page
// image 1,280×720": the first number is written at position 11 and the search goes on from 16.
QString withLocaleIntegers(QString format, std::initializer_list<qint64> numbers)
{
    static const QString placeholder = QStringLiteral("%lld");
    qsizetype from = 0;
    for (const qint64 number : numbers) {
        const qsizetype at = format.indexOf(placeholder, from);
        // Numbers beyond the last placeholder are dropped; placeholders beyond the last number
        // stay in the text.
        if (at < 0)
            break;
        const QString written = QLocale().toString(number);
        format.replace(at, placeholder.size(), written);
        // Past the number, so a translation can never make a value read as a placeholder.
        from = at + written.size();
    }
    return format;
}

QString preparingQuestions()
{
    return localised("Preparing the questions\u2026");
}

QString thinking()
{
    return localised("Thinking\u2026");
}

QString reasoningHint()
{
    return localised("The model's reasoning. It is not saved.");
}

QString waitingFor(const std::optional<QString> &connectionName)
{
    // A blank name would read "Waiting for …": say who is meant instead.
    const QString name
        = connectionName && !connectionName->trimmed().isEmpty() ? *connectionName : localised("the provider");
    return core::withText(localised("Waiting for %@\u2026"), name);
}

// One wording serves every count, one included, as the lookup does not choose plural forms.
QString removedReferences(qint64 count)
{
    return withLocaleIntegers(
        localised("%lld reference(s) could not be matched to the attached material and were removed."), {count});
}

QString outputLimitReached()
{
    return localised("The answer reached the output limit.");
}

QString stopped()
{
    return localised("Stopped. Requests already sent may still be charged by the provider.");
}

QString practiceLabel()
{
    return localised("AI-generated practice");
}

QString flashcardsLabel()
{
    return localised("AI-generated flashcards");
}

QString partialSummaryLabel()
{
    return localised("Partial summary \u00b7 AI-generated");
}

QString deckSummaryLabel()
{
    return localised("Deck summary \u00b7 AI-generated");
}

QString generalKnowledgeWarning()
{
    return localised("This answer may rely on general model knowledge.");
}

QString openSource(const QString &location)
{
    return core::withText(localised("Open source %@"), location);
}

QString weakCitationHint()
{
    return localised("Weak match \u2014 check the slide");
}

QString weakCitationExplanation()
{
    return localised(
        "This page was attached, but the app could not match this statement to its text. Check the slide.");
}

QString providersMessage()
{
    return localised("Provider's message");
}

QString editConnection()
{
    return localised("Edit connection");
}

QString copy()
{
    return localised("Copy");
}

QString copied()
{
    return localised("Copied");
}

QString saveToNotes()
{
    return localised("Save to notes");
}

QString retry()
{
    return localised("Retry");
}

QString retryHint()
{
    return localised("Sends the same sources to the same connection again; it may be charged again.");
}

QString continueAnswer()
{
    return localised("Continue");
}

QString sourcesHint()
{
    return localised("Shows what was sent with this message");
}

QString whatWasSent()
{
    return localised("What was sent");
}

QString yourMessage()
{
    return localised("Your message");
}

QString attachedMaterial()
{
    return localised("Attached material");
}

QString attachedMaterialFooter(const QString &estimate)
{
    // The two adjacent literals join into a single source text, which is the key as a whole.
    return core::withText(localised("%@ tokens estimated. Only these sources and your question were sent, with "
                                    "earlier turns of this conversation that fitted."),
        estimate);
}

QString notes()
{
    return localised("Notes");
}

QString characters(qint64 count)
{
    return withLocaleIntegers(localised("%lld characters"), {count});
}

QString extraction(grounding::ExtractionMethod method)
{
    using grounding::ExtractionMethod;
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added method.
    switch (method) {
    case ExtractionMethod::Catalogue:
        return localised("public catalogue text");
    case ExtractionMethod::UserProvided:
        return localised("provided by you");
    case ExtractionMethod::Ocr:
        return localised("read on this device (OCR)");
    case ExtractionMethod::TextLayer:
    case ExtractionMethod::Image:
        // A page sent as an image still had its text layer read for the pack.
        return localised("text layer");
    }
    // Reached only by a value that matches none of the cases above.
    return localised("text layer");
}

QString pageImage(qint64 width, qint64 height)
{
    // Width comes before height, matching the order in which the placeholders are filled.
    return withLocaleIntegers(localised("page image %lld\u00d7%lld"), {width, height});
}

QString inputTokens(const QString &count)
{
    return core::withText(localised("%@ in"), count);
}

QString outputTokens(const QString &count)
{
    return core::withText(localised("%@ out"), count);
}

QString estimatedSuffix()
{
    // The leading space belongs to the text, so it can be appended directly to a count; a
    // translation has to keep the space.
    return localised(" (estimated)");
}

// Takes parts that are already worded and joined, and only puts the label in front of them.
QString tokensSpoken(const QString &parts)
{
    return core::withText(localised("Tokens: %@"), parts);
}

} // namespace ai::panel::texts
