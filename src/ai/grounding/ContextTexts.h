#pragma once

// The learner-facing texts of context building (labels, notices, titles): each is looked up in the
// translations under its English wording, with "%lld" for an integer and "%@" for a text, and shown
// in English when there is none. Page titles, markers and SOURCE blocks are never localised.
// Thread: any thread once the application's translators are installed.

#include <QList>
#include <QString>

#include <initializer_list>

namespace ai::grounding::contextText {

QString localised(const char *english);
// Fills the "%lld" placeholders in order; a value is never read as a placeholder itself.
QString withIntegers(QString format, std::initializer_list<qint64> numbers);
// Fills the first "%@".
QString withText(QString format, const QString &text);
// The numbers in decimal, joined with ", ".
QString joinedNumbers(const QList<int> &numbers);

} // namespace ai::grounding::contextText
