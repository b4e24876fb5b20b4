#pragma once

// AIMath: the formulas of AI answers. segments() finds inline formulas (between single dollar
// signs under the currency-safe rule, or "\(" and "\)") and display formulas (between "$$" or
// "\[" and "\]") in a run of text; code spans and escaped characters never start one. The walk is
// linear in the length of the text: every closer search is answered from tables built once per
// text, so a text full of unclosed openers costs no more than one without.
//
// Thread: any. Pure functions.

#include "rendering/AIMathSegment.h"

#include <QList>
#include <QString>

namespace rendering::AIMath {

QList<Segment> segments(const QString &text);
bool containsMath(const QString &text);

// A display source with row breaks but no environment, wrapped in one: aligned when it holds "&",
// gathered otherwise. Anything else comes back unchanged.
QString wrappedDisplay(const QString &source);

} // namespace rendering::AIMath
