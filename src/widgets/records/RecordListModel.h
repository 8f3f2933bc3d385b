#pragma once

#include <QAbstractListModel>
#include <QList>

#include <functional>

// The records a record tab shows, one row each, for its table and its cards.
// `displayText` names a row for accessibility and keyboard search.
//
//   auto *model = new RecordListModel<TableModel>([](const TableModel &t) { return t.tableName(); }, this);
//   model->setRecords(visible);
template <typename Record>
class RecordListModel : public QAbstractListModel
{
public:
    using DisplayText = std::function<QString(const Record &)>;

    explicit RecordListModel(DisplayText displayText, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_displayText(std::move(displayText))
    {}

    void setRecords(QList<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    // One row changed, came or went: the view repaints or moves only that row
    // instead of starting over, which on a long list is what keeps it quick.
    void replaceRecord(int row, Record record)
    {
        m_records[row] = std::move(record);
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
    void insertRecord(int row, Record record)
    {
        beginInsertRows({}, row, row);
        m_records.insert(row, std::move(record));
        endInsertRows();
    }
    void removeRecord(int row)
    {
        beginRemoveRows({}, row, row);
        m_records.removeAt(row);
        endRemoveRows();
    }
    const QList<Record> &records() const { return m_records; }
    const Record &record(int row) const { return m_records[row]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_records.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_records.size())
            return {};
        if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && m_displayText)
            return m_displayText(m_records[index.row()]);
        return {};
    }

    // The record behind a row index of a view over this model, or nullptr.
    static const Record *at(const QModelIndex &index)
    {
        const auto *model = dynamic_cast<const RecordListModel *>(index.model());
        if (!model || index.row() < 0 || index.row() >= model->rowCount())
            return nullptr;
        return &model->record(index.row());
    }

private:
    DisplayText m_displayText;
    QList<Record> m_records;
};
