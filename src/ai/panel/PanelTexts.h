#pragma once

// Every learner-facing text of the Ask-AI panel's bottom area (composer, source tray, paste-code
// sheet, quick actions), of the page-range sheet, of reading a page on the device and of the
// consent and deck-summary cards, in one place. Each is looked up in the
// translations under its English wording ("%lld" for an integer, "%@" for a text) and shown in
// English when there is none. The ellipses are U+2026, the curly quotes U+201C and U+201D, the
// dashes U+2014. Consent texts keep their "**" and "*" emphasis marks: the card draws them, and the
// values put between them stay literal (see EmphasisText).
// Thread: GUI thread (translators are installed there).

#include <QString>
#include <QStringList>

namespace ai::panel::panelTexts {

// Composer.
QString offlineBanner();
QString placeholder(bool componentIsPDF);
QString stop();
// "Send to " + the connection's name; "Send to " alone without one.
QString sendTo(const QString &connectionName);
QString modelPicker();
QString everydayOption(const QString &model);
QString complexOption(const QString &model);

// Source tray.
QString using_();
QString trayEmpty();
QString aboutTokens(qint64 tokens);
QString pinPage();
QString unpinPage();
QString removeSource(const QString &label);

// Paste-code sheet.
QString pasteTitle();
QString language();
QStringList pasteLanguages();
QString isErrorToggle();
QString pasteFootnote();
QString cancel();
QString attach();
QString explainError();

// Quick actions: chip titles and display texts.
QString summariseSlide();
QString summariseSlideDisplay();
QString explainSelection();
QString explainSelectionDisplay(const QString &start);
QString explainSlide();
QString explainSlideDisplay();
QString explainFigure();
QString explainFigureDisplay(qint64 page);
QString figureRefusal(const QString &model);
QString practice();
QString mixedQuestions(qint64 count);
QString practiceDisplay(qint64 count);
QString multipleChoice();
QString multipleChoiceDisplay();
QString flashcards();
QString flashcardsDisplay();
QString summarisePages();
QString summariseDeck();
QString translate();
QStringList translateLanguages();
QString translateDisplay(const QString &language);
QString workedExample();
QString workedExampleDisplay();

// Page-range sheet. The ranges are joined by an en dash (U+2013).
QString rangeTitle();
QString fromPage(qint64 page);
QString toPage(qint64 page);
QString rangeFootnote();
QString summarisePagesRange(qint64 first, qint64 last);
QString attachPagesRange(qint64 first, qint64 last);

// Reading a page on the device.
QString pageReadOnDevice(qint64 page);
QString noTextOnPage(qint64 page);

// Deck-summary card.
QString deckSummary();
QString retryFailedPages();
QString retryFailedPagesHint();
QString resume();
QString resumeHint();
QString cancelMayBeCharged();

// Consent card; templates with "%@" and "%lld" and emphasis marks.
QString destinationText();
QString unencryptedWarning();
QString dataPolicy();
QString continue_();
QString notNow();
QString destinationChangeText();
QString continueHere(const QString &name);
QString startNew(const QString &name);
QString imagesText();
QString sendImages();
QString noteText();
QString sendNote();

} // namespace ai::panel::panelTexts
