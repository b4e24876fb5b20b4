#include "PracticeParser.h"

namespace ai::practice {

std::optional<PracticeParser::Result> PracticeParser::parse(
    const QString &answer, ExpectedPractice expected, const QSet<QString> &allowedMarkers)
{
    Q_UNUSED(answer);
    Q_UNUSED(expected);
    Q_UNUSED(allowedMarkers);
    return std::nullopt;
}

} // namespace ai::practice
