/*
 * Builds a card's accessibility strings; the spoken ones are translated, while the identifier
 * depends on the number alone and is the same in every language.
 */
#include "LernitCardText.h"

#include <QCoreApplication>
#include <QStringList>

namespace ui {

QString lernitCardAccessibleLabel(const catalogue::Lernit &lernit, SavedOnDevice saved)
{
    // Absent parts are never added, so the join leaves no stray separator: a saved "Algebra" with
    // nothing else reads "Algebra. Details saved on this device".
    QStringList parts {lernit.displayTitle()};
    if (lernit.hasInstructorName())
        parts << QCoreApplication::translate("LernitCard", "by %1").arg(lernit.instructorDisplayName());
    if (!lernit.displaySummary().isEmpty())
        parts << lernit.displaySummary();
    if (saved == SavedOnDevice::Yes)
        parts << QCoreApplication::translate("LernitCard", "Details saved on this device");
    return parts.join(QStringLiteral(". "));
}

QString lernitCardAccessibleHint()
{
    return QCoreApplication::translate("LernitCard", "Opens Lernit details");
}

QString lernitCardIdentifier(qint64 lernitID)
{
    return QStringLiteral("lernit-card-") + QString::number(lernitID);
}

} // namespace ui
