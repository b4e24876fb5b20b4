#pragma once

// Filling the placeholders of a learner-facing format after its translation is looked up: "%lld"
// for an integer and "%@" for a text, the forms the app's message keys use.
// Thread: any. Pure functions.

#include <QString>

#include <initializer_list>

namespace core {

// Fills the "%lld" placeholders in order. The scan moves past each inserted number, so a
// translation can never make a value be read as a placeholder; extra numbers are ignored.
QString withIntegers(QString format, std::initializer_list<qint64> numbers);
// Fills the first "%@".
QString withText(QString format, const QString &text);

} // namespace core
