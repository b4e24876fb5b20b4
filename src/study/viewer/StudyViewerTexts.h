#pragma once

// The study viewer's own texts, in one place so that each is written once and tested by code
// point. Each function returns the localised text.

#include <QString>

namespace study::texts {

QString done();
QString bookmarkThisPlace();
QString removeBookmark();
QString askAI();
QString askAIOpen();
QString askAIClosed();
QString searchThisDocument();
QString previous();
QString next();
QString previousComponent();
QString nextComponent();
QString completed();
QString markComplete();
QString notCompleted();
// "3 of 5".
QString positionOf(qsizetype position, qsizetype count);
// "Course · Lernit", or the Lernit title alone.
QString headerTitle(const QString &lernitTitle, const QString &courseTitle);
QString openingDocument();
QString documentUnavailable();
QString tryAgain();
QString notSupported();
// “Varnel describes this component as “Notebook”, which this version …”.
QString notSupportedDescription(const QString &kindLabel, const QString &webHost);
QString openingBookmark();
QString couldNotOpenBookmark();
QString signIn();
QString signInToOpen();
QString noLongerAvailable();
QString backToLernits();
QString openedInBrowser();
QString openInBrowserAgain();

} // namespace study::texts
