#pragma once

// The search rule of the list screens: an item matches when its search text (folded once when the
// item was read) contains the settled query (trimmed and folded the same way) as a plain
// substring. Matches keep the store's order; an empty query matches everything. No ranking, no
// further options.
// Thread: any; plain functions over values.

#include <QList>
#include <QString>

namespace screens {

// The positions in `items` of the matching items, in order. `Item` has searchIndex().
template <typename Item> QList<qsizetype> matchingPositions(const QList<Item> &items, const QString &foldedQuery)
{
    QList<qsizetype> positions;
    if (foldedQuery.isEmpty()) {
        positions.resize(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            positions[i] = i;
        return positions;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].searchIndex().contains(foldedQuery, Qt::CaseSensitive))
            positions.append(i);
    }
    return positions;
}

// The matching items themselves, in order.
template <typename Item> QList<Item> matchingItems(const QList<Item> &items, const QString &foldedQuery)
{
    if (foldedQuery.isEmpty())
        return items;
    QList<Item> matches;
    for (const Item &item : items) {
        if (item.searchIndex().contains(foldedQuery, Qt::CaseSensitive))
            matches.append(item);
    }
    return matches;
}

} // namespace screens
