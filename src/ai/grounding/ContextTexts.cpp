/*
 * Looks texts up under the translation context "ai::grounding", which the translation files must
 * use too, and joins numbers, so that 3 and 7 give "3, 7".
 */
#include "ContextTexts.h"

#include <QCoreApplication>
#include <QStringList>

namespace ai::grounding::contextText {

QString localised(const char *english)
{
    return QCoreApplication::translate("ai::grounding", english);
}

QString joinedNumbers(const QList<int> &numbers)
{
    QStringList digits;
    digits.reserve(numbers.size());
    for (const int number : numbers)
        digits << QString::number(number);
    return digits.join(QStringLiteral(", "));
}

} // namespace ai::grounding::contextText
