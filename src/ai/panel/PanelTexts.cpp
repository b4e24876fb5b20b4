/*
 * Supplies the panel's wording, looked up at each call, so a text already set on a widget keeps
 * its old language until it is fetched again. localised looks up the constant English text;
 * functions with arguments fill the placeholders afterwards through core::withText or
 * core::withIntegers, which keeps names and numbers out of the lookup key. Some consent texts are
 * returned with their placeholders still open.
 */
#include "ai/panel/PanelTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>

namespace ai::panel::panelTexts {

namespace {

// The context "ai::panel" and the exact English text together form the key, so changing even one
// character of a text detaches it from its existing translations.
QString localised(const char *english)
{
    return QCoreApplication::translate("ai::panel", english);
}

} // namespace

QString offlineBanner()
{
    return localised("You're offline. Saved conversations are still readable.");
}

QString placeholder(bool componentIsPDF)
{
    return componentIsPDF ? localised("Ask about this slide\u2026") : localised("Ask a question\u2026");
}

QString stop()
{
    return localised("Stop");
}

QString sendTo(const QString &connectionName)
{
    return core::withText(localised("Send to %@"), connectionName);
}

QString modelPicker()
{
    return localised("Model");
}

// The model is joined on after the lookup, so just the word before the middle dot is translated.
// complexOption works the same way.
QString everydayOption(const QString &model)
{
    return localised("Everyday") + QStringLiteral(" \u00b7 ") + model;
}

QString complexOption(const QString &model)
{
    return localised("Complex") + QStringLiteral(" \u00b7 ") + model;
}

// The trailing underscore is there because `using` is a C++ keyword; continue_ has it for the same
// reason.
QString using_()
{
    return localised("Using:");
}

QString trayEmpty()
{
    return localised("No course material attached \u2014 answers use general model knowledge.");
}

QString aboutTokens(qint64 tokens)
{
    // A whole number in plain digits: a screen reader reads "1000", not "1,000" split in two.
    return core::withIntegers(localised("About %lld tokens"), {tokens});
}

QString pinPage()
{
    return localised("Pin this page");
}

QString unpinPage()
{
    return localised("Unpin page");
}

QString removeSource(const QString &label)
{
    return core::withText(localised("Remove %@"), label);
}

// PasteCodeSheet uses this text as the window title, the bar title and the editor's accessible
// name, so a new wording has to suit all three.
QString pasteTitle()
{
    return localised("Code or error");
}

QString language()
{
    return localised("Language");
}

// PasteCodeSheet fills its picker from this list and later maps the chosen index back through a
// second call, so the order must be the same on each call. It falls back on the first entry, so
// the list must not be empty.
QStringList pasteLanguages()
{
    // The chosen text itself goes with the snippet, so these are not translated.
    return {QStringLiteral("R"), QStringLiteral("Python"), QStringLiteral("Other")};
}

QString isErrorToggle()
{
    return localised("This is an error message");
}

QString pasteFootnote()
{
    return localised("Only what you paste here is sent. Brevix links are not fetched.");
}

QString cancel()
{
    return localised("Cancel");
}

QString attach()
{
    return localised("Attach");
}

QString explainError()
{
    return localised("Explain error");
}

QString summariseSlide()
{
    return localised("Summarise slide");
}

QString summariseSlideDisplay()
{
    return localised("Summarise this slide");
}

QString explainSelection()
{
    return localised("Explain selection");
}

// The curly quotes are part of the template, so a translation can use its own quotation marks.
QString explainSelectionDisplay(const QString &start)
{
    return core::withText(localised("Explain: \u201c%@\u201d"), start);
}

QString explainSlide()
{
    return localised("Explain slide");
}

QString explainSlideDisplay()
{
    return localised("Explain this slide");
}

QString explainFigure()
{
    return localised("Explain figure");
}

QString explainFigureDisplay(qint64 page)
{
    return core::withIntegers(localised("Explain the figure on page %lld"), {page});
}

// The adjacent literals are joined into one before the lookup, so the key is the whole text,
// including the space at the join.
QString figureRefusal(const QString &model)
{
    return core::withText(localised("\u201c%@\u201d cannot see images. Choose a model that accepts images, or use "
                                    "\u201cRead page on this device\u201d and ask about the text."),
        model);
}

QString practice()
{
    return localised("Practice");
}

QString mixedQuestions(qint64 count)
{
    return core::withIntegers(localised("%lld mixed questions"), {count});
}

QString practiceDisplay(qint64 count)
{
    return core::withIntegers(localised("Practice: %lld questions"), {count});
}

// The 5 is part of the wording, not a placeholder. Another number needs a new English text and new
// translations, here and in multipleChoiceDisplay.
QString multipleChoice()
{
    return localised("5 multiple-choice");
}

QString multipleChoiceDisplay()
{
    return localised("Practice: 5 multiple-choice");
}

QString flashcards()
{
    return localised("5 flashcards");
}

// Has the same English text as flashcards, and so shares its translation: the two cannot be worded
// differently in another language unless their English differs.
QString flashcardsDisplay()
{
    return localised("5 flashcards");
}

QString summarisePages()
{
    return localised("Summarise pages\u2026");
}

QString summariseDeck()
{
    return localised("Summarise deck\u2026");
}

QString translate()
{
    return localised("Translate");
}

// This list is separate from PanelHeader::languageChoices, which also offers Română and the
// language of the question; a change to one does not reach the other.
QStringList translateLanguages()
{
    // Sent to the model as shown: names, never language codes.
    return {QStringLiteral("English"), QStringLiteral("\u4e2d\u6587"), QStringLiteral("Deutsch"),
        QStringLiteral("Fran\u00e7ais"), QStringLiteral("Espa\u00f1ol")};
}

// The sentence is translated but the language name is inserted as given: "Deutsch" gives
// "Translate this slide into Deutsch" in English.
QString translateDisplay(const QString &language)
{
    return core::withText(localised("Translate this slide into %@"), language);
}

QString workedExample()
{
    return localised("Worked example");
}

QString workedExampleDisplay()
{
    return localised("Give a worked example");
}

QString rangeTitle()
{
    return localised("Pages");
}

QString fromPage(qint64 page)
{
    return core::withIntegers(localised("From page %lld"), {page});
}

QString toPage(qint64 page)
{
    return core::withIntegers(localised("To page %lld"), {page});
}

// Names the "Summarise deck" action in running text, so renaming summariseDeck means changing this
// text and its translations as well.
QString rangeFootnote()
{
    return localised("These pages are attached to your next message. For a summary of many pages, use Summarise "
                     "deck, which accounts for every page.");
}

// Pages 3 and 8 give "Summarise pages 3–8". The numbers go in as passed; nothing here puts them in
// order or limits them to the document.
QString summarisePagesRange(qint64 first, qint64 last)
{
    return core::withIntegers(localised("Summarise pages %lld\u2013%lld"), {first, last});
}

QString attachPagesRange(qint64 first, qint64 last)
{
    return core::withIntegers(localised("Attach pages %lld\u2013%lld"), {first, last});
}

QString pageReadOnDevice(qint64 page)
{
    return core::withIntegers(
        localised("Page %lld was read on this device. Formulas and charts may be missing from OCR text."), {page});
}

QString noTextOnPage(qint64 page)
{
    return core::withIntegers(localised("No text could be read from page %lld."), {page});
}

QString deckSummary()
{
    return localised("Deck summary");
}

QString retryFailedPages()
{
    return localised("Retry failed pages");
}

QString retryFailedPagesHint()
{
    return localised("Sends only the failed pages again; this may be charged");
}

QString resume()
{
    return localised("Resume");
}

QString resumeHint()
{
    return localised("Runs only the batches that were not finished");
}

QString cancelMayBeCharged()
{
    return localised("Requests already sent may still be charged if you cancel.");
}

// Returned with both "%@" still open, unlike continueHere, which takes its value as an argument.
// The values belong in the order of the sentence: who receives the messages, then where.
QString destinationText()
{
    return localised("Messages and the course material you attach are sent to **%@** at **%@**, using your own "
                     "account there. The provider handles them under its own terms and may charge you. Varnel does "
                     "not receive them. Sources are listed under *Using:* before you send.");
}

QString unencryptedWarning()
{
    return localised("Requests to this server are not encrypted. Use only on a network you trust.");
}

QString dataPolicy()
{
    return localised("Provider's data policy");
}

QString continue_()
{
    return localised("Continue");
}

QString notNow()
{
    return localised("Not now");
}

// Mixes both kinds of placeholder, two texts followed by two integers, all left for the caller to
// fill. With 4 messages and 2 sources it ends "This conversation has 4 messages and 2 attached
// sources."
QString destinationChangeText()
{
    return localised("Switch to \u201c%@\u201d (%@)? This conversation has %lld messages and %lld attached sources.");
}

QString continueHere(const QString &name)
{
    return core::withText(localised("Continue here \u2014 send this conversation to %@"), name);
}

QString startNew(const QString &name)
{
    return core::withText(localised("Start a new conversation with %@"), name);
}

// The single "%@" is left open, as it is in noteText.
QString imagesText()
{
    return localised("Page images will be sent to %@, because this page has little readable text.");
}

QString sendImages()
{
    return localised("Send page images");
}

QString noteText()
{
    return localised("Your note for this Lernit will be sent to %@.");
}

QString sendNote()
{
    return localised("Send my note");
}

} // namespace ai::panel::panelTexts
