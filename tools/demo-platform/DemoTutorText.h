#pragma once

// The text tools the demo tutor's replies share: the words of a question, the statements of a
// page, how a page is named and quoted. Internal to the demo platform.

#include "DemoTutor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace demo::tutortext {

// Lower-case words of three or more letters or digits, without the common words of a question.
QStringList wordsOf(const QString &text);
// The page's lines (long lines cut at sentence ends), simplified; none for a page without text.
QStringList statements(const DemoTutor::Source &source);
// The page number of a "p12" marker.
std::optional<int> pageOf(const QString &marker);
// "page 12" for a page marker, else the source's title.
QString placeOf(const DemoTutor::Source &source);
// `text` cut at a word boundary to at most `limit` characters, with an ellipsis when cut.
QString shortened(const QString &text, qsizetype limit);
// `text` in typographic double quotes.
QString quoted(const QString &text);
QString capitalised(QString text);
// How often the words of `question` occur in `text`, and how many of them occur at all.
int occurrences(const QStringList &question, const QStringList &text);
int distinctHits(const QStringList &question, const QStringList &text);

// The study task replies (DemoTutorTasks.cpp).
QString practiceReply(const DemoTutor::Request &request);
QString flashcardsReply(const DemoTutor::Request &request);
QString mapReply(const DemoTutor::Request &request);
QString reduceReply(const QString &prompt);
QString markingReply(const QString &prompt);

} // namespace demo::tutortext
