#pragma once

#include "core/models/HistoryEntry.h"
#include "widgets/records/RecordRowDelegate.h"

#include <QAbstractListModel>

// A member's ledger lines in the order the service sent them.
class LedgerEntriesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(QList<HistoryEntry> entries);
    const HistoryEntry &entry(int row) const { return m_entries[row]; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<HistoryEntry> m_entries;
};

// One ledger line: date, description, amount (green "-" for a payment, red "+"
// for a charge) and the balance after it.
class LedgerEntryDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit LedgerEntryDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};
