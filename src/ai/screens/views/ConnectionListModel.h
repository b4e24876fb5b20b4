#pragma once

// ConnectionListModel: the rows of the connections list, one per connection of the store in store
// order, keyed by the connection's id. The texts of every row (model label, status line) are made
// once per change of the store, so painting reads memory only: no file and no keyring call.
// The default mark goes to the store's default connection (the first row when the default id
// names nothing).
//
// Thread: GUI thread. Ownership: the store is borrowed and outlives the model. Resets itself on
// each change of the store's connections or default id.

#include "ai/foundation/AIConnection.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

#include <optional>

namespace ai {
class AIConnectionStore;
}

namespace ai::screens {

class ConnectionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdentifierRole = Qt::UserRole + 1, // "ai-connection-row-<name>"
        ModelLabelRole,
        StatusRole,
        IsDefaultRole,
        ConnectionIDRole,
    };

    struct Row
    {
        QUuid id;
        QString name;
        QString modelLabel;
        QString status;
        bool isDefault = false;
    };

    explicit ConnectionListModel(const AIConnectionStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const Row &row(int at) const { return m_rows.at(at); }
    // The row of a connection id, or -1.
    int rowOf(const QUuid &id) const;

private:
    void reload();

    const AIConnectionStore &m_store;
    QList<Row> m_rows;
};

} // namespace ai::screens
