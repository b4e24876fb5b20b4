/*
 * Offers the listed choices as rows, with the optional typed choice in front of them as row 0.
 * Positions in m_listed and m_listedRows never count the typed row; the shift by one is added when
 * reading, so a change of the typed choice leaves both untouched.
 */
#include "ModelChoiceList.h"

#include <utility>

namespace ai::screens {

ModelChoiceList::ModelChoiceList(QObject *parent) : QAbstractListModel(parent) {}

void ModelChoiceList::setListed(QList<ModelChoice> listed)
{
    // An equal list causes no reset, so views keep their selection and scroll position.
    if (listed == m_listed)
        return;
    beginResetModel();
    m_listed = std::move(listed);
    m_listedRows.clear();
    m_listedRows.reserve(m_listed.size());
    for (int i = 0; i < int(m_listed.size()); ++i)
        m_listedRows.insert(m_listed[i].value, i);
    endResetModel();
}

void ModelChoiceList::setTyped(std::optional<ModelChoice> typed)
{
    if (typed == m_typed)
        return;
    // Replacing one typed choice with another keeps the row count, so only row 0 is reported as
    // changed. In the other branches m_typed must change between the begin and end calls, because
    // rowCount() depends on it.
    if (m_typed && typed) {
        m_typed = std::move(typed);
        Q_EMIT dataChanged(index(0), index(0));
    } else if (typed) {
        beginInsertRows({}, 0, 0);
        m_typed = std::move(typed);
        endInsertRows();
    } else {
        beginRemoveRows({}, 0, 0);
        m_typed.reset();
        endRemoveRows();
    }
}

int ModelChoiceList::rowOf(const QString &value) const
{
    if (m_typed && m_typed->value == value)
        return 0;
    const auto found = m_listedRows.constFind(value);
    if (found == m_listedRows.cend())
        return -1;
    // Listed position 2 is row 3 while a typed choice exists, else row 2.
    return *found + (m_typed ? 1 : 0);
}

int ModelChoiceList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_listed.size()) + (m_typed ? 1 : 0);
}

QVariant ModelChoiceList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ModelChoice &row = choice(index.row());
    if (role == Qt::DisplayRole)
        return row.label;
    if (role == Qt::UserRole)
        return row.value;
    return {};
}

// Does no range check of its own: the row must be below rowCount(), as data() makes sure first.
const ModelChoiceList::ModelChoice &ModelChoiceList::choice(int row) const
{
    if (m_typed)
        return row == 0 ? *m_typed : m_listed[row - 1];
    return m_listed[row];
}

} // namespace ai::screens
