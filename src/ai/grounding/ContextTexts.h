#pragma once

// The learner-facing texts of context building (labels, notices, titles): each is looked up in the
// translations under its English wording, with "%lld" for an integer and "%@" for a text, and shown
// in English when there is none. Page titles, markers and SOURCE blocks are never localised.
// Thread: any thread once the application's translators are installed.

#include "core/FormatPlaceholders.h"

#include <QList>
#include <QString>

namespace ai::grounding::contextText {

QString localised(const char *english);
// "%lld" and "%@" are filled as every learner-facing format of the app is.
using core::withIntegers;
using core::withText;
// The numbers in decimal, joined with ", ".
QString joinedNumbers(const QList<int> &numbers);

} // namespace ai::grounding::contextText
