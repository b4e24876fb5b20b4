/*
 * Flattens the parts of a turn into one string by visiting each variant alternative with PartText
 * and joining the results.
 */
#include "AIContentPart.h"

#include <QStringList>

namespace ai {

namespace {

struct PartText
{
    QString operator()(const AIContentPart::Text &part) const { return part.text; }
    QString operator()(const AIContentPart::Image &) const { return QStringLiteral("[image]"); }
    QString operator()(const AIContentPart::Pdf &part) const { return QStringLiteral("[pdf: ") + part.title + u']'; }
    QString operator()(const AIContentPart::SourceDocument &part) const
    {
        // Built by concatenation, so a percent sign in the title or text stays literal. Marker
        // "S1" and title "Cells" open the block as "SOURCE [S1] — Cells".
        return QStringLiteral("SOURCE [") + part.marker + QStringLiteral("] \u2014 ") + part.title
            + QStringLiteral("\n<<<\n") + part.text + QStringLiteral("\n>>>");
    }
};

} // namespace

QString plainText(const QList<AIContentPart> &parts)
{
    QStringList texts;
    texts.reserve(parts.size());
    for (const AIContentPart &part : parts)
        texts << std::visit(PartText {}, part.value);
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace ai
