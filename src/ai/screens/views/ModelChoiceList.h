#pragma once

// ModelChoiceList: the rows of the connection form's model picker, the typed id first when it is
// not listed, then every listed model. A provider can list tens of thousands of models, so the
// listed rows are replaced in one reset and the typed row changes alone, and a model id finds its
// row without a walk. The display role is the row's label, Qt::UserRole its model id (as
// QComboBox::itemData reads it).
// Thread: GUI thread.

#include "ai/screens/ConnectionFormModel.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>

namespace ai::screens {

class ModelChoiceList : public QAbstractListModel
{
    Q_OBJECT
public:
    using ModelChoice = ConnectionFormModel::ModelChoice;

    explicit ModelChoiceList(QObject *parent = nullptr);

    void setListed(QList<ModelChoice> listed);
    void setTyped(std::optional<ModelChoice> typed);
    // The row that stands for `value`, or -1.
    int rowOf(const QString &value) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const ModelChoice &choice(int row) const;

    std::optional<ModelChoice> m_typed;
    QList<ModelChoice> m_listed;
    QHash<QString, int> m_listedRows; // model id -> index in m_listed
};

} // namespace ai::screens
