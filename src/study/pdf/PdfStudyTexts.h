#pragma once

// Every sentence and label of the PDF study loader and page view, in one place (tests compare them
// by code point). Pure functions, any thread.

#include <QString>

namespace study::pdf_texts {

QString noURL();
QString insecureURL();
QString invalidResponse();
QString notAPdf();
QString noPages();
QString passwordProtected();
QString tooLarge();
QString timedOut();
QString transportFailed();
QString notStored();
QString sessionExpired(); // 401
QString notIncluded(); // 403
QString noLongerThere(); // 404
QString otherStatus(int status);

QString pageIndicator(int page, int pageCount); // "Page 3 of 12"
QString matchPosition(int match, int matchCount); // "3 of 5"
QString previousPage();
QString nextPage();
QString thumbnailsName();
QString pageViewName();
QString zoomIn();
QString zoomOut();
QString zoomLevel(int percent); // "125%"
QString fitPage();

} // namespace study::pdf_texts
