/*
 * Supplies the wording the Ask-AI panel shows, each text through a small function that looks up
 * its translation when called. The lookups share one helper and thus one translation context.
 * Texts with a name, page number or error in them are either joined from translated pieces or
 * filled in through the placeholder helpers of core. Nothing is stored between calls, so a caller
 * that keeps a text has to ask again after a language change.
 */
#include "ai/panel/AskAIPanelTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>

namespace ai::panel::panelTexts {

namespace {

// QCoreApplication::translate returns the English source text when no translation is found, so a
// missing entry shows English rather than a blank.
QString localised(const char *english)
{
    return QCoreApplication::translate("ai::panel", english);
}

} // namespace

QString askAI()
{
    return localised("Ask AI");
}

QString choose()
{
    return localised("Choose");
}

QString none()
{
    return localised("none");
}

// The pieces are separate keys, and their spaces and punctuation belong to them. A connection
// "Work" with model "M1" gives "Connection: Work. Model M1"; trimming a piece would run the words
// together and lose its translation.
QString connectionLabel(const QString &name, const QString &model)
{
    return localised("Connection: ") + name + localised(". Model ") + model;
}

QString scopeLabel(const QString &scope)
{
    return localised("Scope: ") + scope;
}

QString aiConnections()
{
    return localised("AI Connections\u2026");
}

QString newConversation()
{
    return localised("New conversation");
}

QString historyForLernit()
{
    return localised("History for this Lernit");
}

// An empty stored value means no language was chosen and reads "Reply language: automatic". A
// stored value is shown as it is, without translation.
QString replyLanguage(const QString &stored)
{
    return localised("Reply language: ") + (stored.isEmpty() ? localised("automatic") : stored);
}

QString sameAsQuestion()
{
    return localised("Same as my question");
}

QString deleteConversation()
{
    return localised("Delete this conversation");
}

QString more()
{
    return localised("More");
}

QString closeAskAI()
{
    return localised("Close Ask AI");
}

QString useYourOwnAccount()
{
    return localised("Use your own AI account");
}

// The adjacent literals form one string and one key, so the line break can move freely, but a
// changed word needs a new translation entry.
QString connectProvider()
{
    return localised("Connect an AI provider you already use, such as DeepSeek, OpenAI, Claude or Gemini. Varnel "
                     "does not charge for this feature; the provider bills your account for what you use.");
}

QString nothingSentUntil()
{
    return localised("Nothing is sent until you ask a question, and you always see what is attached.");
}

QString addConnection()
{
    return localised("Add an AI connection");
}

// A component that is not a PDF gets the text that promises no page citations and still invites
// general questions.
QString hint(bool componentIsPDF)
{
    return componentIsPDF ? localised("Ask about this slide, or use a quick action below. Answers that use your "
                                      "slides cite the pages they came from.")
                          : localised("This item has no readable text for the assistant. You can still ask general "
                                      "questions.");
}

QString documentChanged()
{
    return localised("The document has changed since this answer, so page numbers may no longer match.");
}

QString otherComponent()
{
    return localised("This citation is in another item of the Lernit. Open that item to see the page.");
}

// The full stop is added here, outside the key: the title "Sorting" gives "Added to your note for
// Sorting."
QString addedToNote(const QString &lernitTitle)
{
    return localised("Added to your note for ") + lernitTitle + u'.';
}

QString removedFromNote()
{
    return localised("Removed from your note.");
}

QString noteChangedSince()
{
    return localised("Your note has changed since, so the answer was left in it.");
}

QString undo()
{
    return localised("Undo");
}

QString hideNotice()
{
    return localised("Hide");
}

// The error replaces %@, so a translation may place it anywhere in the sentence but must keep the
// placeholder.
QString unsavedConversations(const QString &error)
{
    return core::withText(localised("Conversations are not being saved: %@"), error);
}

QString aiSummary()
{
    return localised("AI summary");
}

QString aiAnswer()
{
    return localised("AI answer");
}

QString aiPractice()
{
    return localised("AI practice");
}

QString aiFlashcards()
{
    return localised("AI flashcards");
}

QString addSource()
{
    return localised("Add source");
}

QString currentPage()
{
    return localised("Current page");
}

QString pageRangeItem()
{
    return localised("Page range\u2026");
}

QString autoPages()
{
    return localised("Let the app pick relevant pages");
}

// The %lld placeholder takes the 64-bit page number: 7 gives "Page 7 as an image".
QString pageAsImage(qint64 page)
{
    return core::withIntegers(localised("Page %lld as an image"), {page});
}

QString readPageOnDevice(qint64 page)
{
    return core::withIntegers(localised("Read page %lld on this device (OCR)"), {page});
}

QString lernitDescription()
{
    return localised("Lernit description");
}

QString yourNote()
{
    return localised("Your note for this Lernit");
}

QString pasteCode()
{
    return localised("Paste code or an error\u2026");
}

QString attachNothing()
{
    return localised("Attach nothing (general question)");
}

QString brevixNotAttached()
{
    return localised("Brevix links are not attached. Paste the code you want explained.");
}

QString readingPage(qint64 page)
{
    return core::withIntegers(localised("Reading page %lld on this device\u2026"), {page});
}

// Shown in place of a typed question when a pasted error is submitted; "Python" gives "Explain
// this Python error".
QString explainErrorDisplay(const QString &language)
{
    return core::withText(localised("Explain this %@ error"), language);
}

} // namespace ai::panel::panelTexts
