#pragma once

// The catalogue to show after a successful fetch: each received Lernit, in order, merged with the
// shown copy of the same id (the first one, when shown twice), so details learnt earlier survive;
// after a partial fetch the shown Lernits that were not received follow in their order, after a
// complete one they are gone. Linear in both lengths. Pure; any thread.

#include "CatalogCompleteness.h"
#include "Lernit.h"

#include <QList>

namespace catalogue {

QList<Lernit> mergeFetchedCatalog(
    const QList<Lernit> &shown, const QList<Lernit> &received, CatalogCompleteness completeness);

} // namespace catalogue
