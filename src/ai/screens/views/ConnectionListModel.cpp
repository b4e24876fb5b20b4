/*
 * Keeps a snapshot of the store's connections as finished rows and hands them to views by role.
 * Either store signal leads to reload(), which makes a complete new list and swaps it in under a
 * model reset. A reset invalidates indexes and drops a view's selection, so a row has to be found
 * again by its id through rowOf().
 */
#include "ConnectionListModel.h"

#include "ConnectionRowText.h"
#include "ai/foundation/AIConnectionStore.h"

namespace ai::screens {

ConnectionListModel::ConnectionListModel(const AIConnectionStore &store, QObject *parent)
    : QAbstractListModel(parent), m_store(store)
{
    connect(&m_store, &AIConnectionStore::connectionsChanged, this, &ConnectionListModel::reload);
    connect(&m_store, &AIConnectionStore::defaultConnectionIDChanged, this, &ConnectionListModel::reload);
    reload();
}

int ConnectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConnectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::AccessibleTextRole:
        // The default mark is otherwise only a drawn symbol, so the spoken text carries it in
        // words: "Default, Work" for a connection named Work.
        return row.isDefault ? QString(tr("Default") + QStringLiteral(", ") + row.name) : row.name;
    case Qt::AccessibleDescriptionRole:
        return QString(row.modelLabel + QStringLiteral(", ") + row.status);
    case IdentifierRole:
        return QString(QStringLiteral("ai-connection-row-") + row.name);
    case ModelLabelRole:
        return row.modelLabel;
    case StatusRole:
        return row.status;
    case IsDefaultRole:
        return row.isDefault;
    case ConnectionIDRole:
        return row.id;
    default:
        return {};
    }
}

int ConnectionListModel::rowOf(const QUuid &id) const
{
    for (int at = 0; at < m_rows.size(); ++at) {
        if (m_rows.at(at).id == id)
            return at;
    }
    return -1;
}

void ConnectionListModel::reload()
{
    // Read once before the loop; when it is empty, no row is marked.
    const std::optional<AIConnection> defaultConnection = m_store.defaultConnection();
    QList<Row> rows;
    rows.reserve(m_store.connections().size());
    for (const AIConnection &connection : m_store.connections()) {
        rows.append({connection.id, connection.name, ConnectionRowText::modelLabel(connection),
            ConnectionRowText::statusLine(connection), defaultConnection && defaultConnection->id == connection.id});
    }
    // The new rows are complete before the reset begins, so between these calls only the
    // assignment happens.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

} // namespace ai::screens
