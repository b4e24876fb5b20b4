/*
 * Builds the next catalogue list from a fetch in linear time, using a hash of the shown Lernits by
 * id and a set of the received ids.
 */
#include "CatalogMerge.h"

#include <QHash>
#include <QSet>

namespace catalogue {

QList<Lernit> mergeFetchedCatalog(
    const QList<Lernit> &shown, const QList<Lernit> &received, CatalogCompleteness completeness)
{
    // Points into `shown`, which must stay unchanged during the call.
    QHash<qint64, const Lernit *> shownByID;
    shownByID.reserve(shown.size());
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        shownByID.insert(it->id(), &*it); // walking backwards leaves the first copy of an id

    QList<Lernit> merged;
    merged.reserve(received.size() + (completeness == CatalogCompleteness::Partial ? shown.size() : 0));
    QSet<qint64> receivedIDs;
    receivedIDs.reserve(received.size());
    for (const Lernit &lernit : received) {
        // An id not shown before passes null to merged().
        merged.push_back(lernit.merged(shownByID.value(lernit.id(), nullptr)));
        receivedIDs.insert(lernit.id());
    }
    if (completeness == CatalogCompleteness::Partial) {
        for (const Lernit &lernit : shown) {
            // With 1, 2, 3 shown and 2, 4 received, a partial merge gives 2, 4, 1, 3.
            if (!receivedIDs.contains(lernit.id()))
                merged.push_back(lernit);
        }
    }
    return merged;
}

} // namespace catalogue
